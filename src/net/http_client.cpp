#include "net/http_client.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "net/builtin_roots.h"
#include "net/http_status.h"
#include "net/redirect_rule.h"
#include "net/wiped_bytes.h"
#include "platform/environment.h"

namespace mirvak {

using std::chrono::milliseconds;

namespace {

constexpr int kMaxRedirects = 10;
constexpr std::string_view kBearerLine = "Authorization: Bearer ";
constexpr std::string_view kJsonLine = "Content-Type: application/json";
// How often a wait looks at its cancellation and idle limit while nothing arrives.
constexpr milliseconds kPollInterval{25};

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// An absolute http or https URL, as the client would send it.
bool is_sendable_url(const std::string& url) {
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return false;
  bool sendable = false;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) {
      sendable = std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0;
      curl_free(scheme);
    }
  }
  curl_url_cleanup(parsed);
  return sendable;
}

// Frees a header list after overwriting each line: one of them holds the bearer token.
void free_wiped(curl_slist* list) {
  for (curl_slist* item = list; item != nullptr; item = item->next) {
    OPENSSL_cleanse(item->data, std::strlen(item->data));
  }
  curl_slist_free_all(list);
}

// A copy of `list` without the bearer line and/or the body's content type.
std::optional<curl_slist*> without_lines(const curl_slist* list, bool token, bool content_type) {
  curl_slist* kept = nullptr;
  for (const curl_slist* item = list; item != nullptr; item = item->next) {
    const std::string_view line(item->data);
    if ((token && line.starts_with(kBearerLine)) || (content_type && line == kJsonLine)) continue;
    curl_slist* grown = curl_slist_append(kept, item->data);
    if (grown == nullptr) {
      free_wiped(kept);
      return std::nullopt;
    }
    kept = grown;
  }
  return kept;
}

// The request's header lines: no "Expect:", the bearer token, the body's content type. libcurl
// copies the lines; the list is wiped when the transfer ends. Empty when a line cannot be added.
std::optional<curl_slist*> request_headers(const HttpRequest& request) {
  curl_slist* headers = nullptr;
  auto append = [&headers](const char* line) {
    curl_slist* grown = curl_slist_append(headers, line);
    if (grown != nullptr) headers = grown;
    return grown != nullptr;
  };
  auto add_line = [&append](std::string_view line) {
    std::string copy(line);
    const bool added = append(copy.c_str());
    wipe(copy);
    return added;
  };
  bool added = add_line("Expect:");
  if (request.bearer_token != nullptr) {
    const std::string_view token = request.bearer_token->expose_text();
    Secret line(kBearerLine.size() + token.size() + 1);  // with the terminator libcurl copies to
    std::memcpy(line.expose().data(), kBearerLine.data(), kBearerLine.size());
    std::memcpy(line.expose().data() + kBearerLine.size(), token.data(), token.size());
    added = append(reinterpret_cast<const char*>(line.expose().data())) && added;
  }
  if (request.json_body) added = added && add_line(kJsonLine);
  if (!added) {
    free_wiped(headers);
    return std::nullopt;
  }
  return headers;
}

}  // namespace

AppError client_error(std::string_view kind, std::string_view url) {
  std::string text(kind);
  text.append(" for url (").append(url).append(")");
  return AppError::network(std::move(text));
}

AppError client_status_error(int status, std::string_view url) {
  std::string text(status < 500 ? kClientStatusPrefix : kServerStatusPrefix);
  text.append(http_status_text(status)).append(") for url (").append(url).append(")");
  return AppError::network(std::move(text));
}

// The multi handle that drives every transfer of one client.
struct HttpClient::Shared {
  CURLM* multi = nullptr;
  ~Shared() {
    if (multi != nullptr) curl_multi_cleanup(multi);
  }
  void drive(milliseconds wait);
};

struct HttpExchange::Transfer {
  std::shared_ptr<HttpClient::Shared> client;
  ClientSettings settings;
  const Clock* clock = nullptr;        // of the total and idle limits
  std::optional<SteadyTime> deadline;  // of the total time-out
  std::string url;                     // as requested, for error texts
  RequestHop hop;                      // the request on the wire
  int redirects = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string request_body;

  // What has arrived, filled by the callbacks during drive().
  bool location_seen = false;
  bool redirecting = false;  // the answer on the wire is a redirect to follow once it ends
  bool head_done = false;
  int status = 0;
  WipedBytes pending;
  bool done = false;
  CURLcode result = CURLE_OK;
  bool timed_out = false;
  bool redirect_refused = false;
  bool too_large = false;  // the answer went past max_answer_bytes

  // The server's silence: runs only inside a wait, from the last byte that went out or came in.
  SteadyTime quiet_since;               // inside a wait
  SteadyTime::duration quiet_before{};  // carried from wait to wait
  curl_off_t uploaded = 0;

  ~Transfer() {
    close_easy();
    free_wiped(headers);
    // The sign-in sends the PKCE verifier and receives the session token in bodies.
    wipe(request_body);
  }

  void close_easy() {
    if (easy == nullptr) return;
    curl_multi_remove_handle(client->multi, easy);
    curl_easy_cleanup(easy);
    easy = nullptr;
  }

  void heard() {
    quiet_since = clock->steady_now();
    quiet_before = {};
  }

  static size_t on_header(char* data, size_t size, size_t count, void* self_pointer) {
    auto* self = static_cast<Transfer*>(self_pointer);
    const std::string_view line(data, size * count);
    self->heard();
    if (self->head_done) return line.size();  // trailers
    if (line.starts_with("HTTP/")) {
      self->location_seen = false;
    } else if (line == "\r\n" || line == "\n") {
      long code = 0;
      curl_easy_getinfo(self->easy, CURLINFO_RESPONSE_CODE, &code);
      const bool interim = code >= 100 && code < 200;
      self->redirecting = is_followed_redirect(code) && self->location_seen;
      if (!interim && !self->redirecting) {
        self->head_done = true;
        self->status = static_cast<int>(code);
      }
    } else if (starts_with_ignoring_case(line, "location:")) {
      self->location_seen = true;
    }
    return line.size();
  }

  static size_t on_body(char* data, size_t size, size_t count, void* self_pointer) {
    auto* self = static_cast<Transfer*>(self_pointer);
    const size_t length = size * count;
    self->heard();
    if (self->redirecting) return length;  // the body of a redirect followed
    WipedBytes& pending = self->pending;
    const std::size_t limit = self->settings.max_answer_bytes;
    if (length > limit - pending.size()) {
      self->too_large = true;
      return 0;  // libcurl ends the transfer
    }
    if (pending.size() + length > pending.capacity()) {
      // Grow as a vector would, but never past the limit.
      pending.reserve(std::min(std::max(pending.size() + length, 2 * pending.capacity()), limit));
    }
    pending.insert(pending.end(), data, data + length);
    return length;
  }

  static int on_progress(void* self_pointer, curl_off_t, curl_off_t, curl_off_t,
                         curl_off_t uploaded) {
    auto* self = static_cast<Transfer*>(self_pointer);
    // Request bytes going out on a slow link are no silence of the server.
    if (uploaded != self->uploaded) {
      self->uploaded = uploaded;
      self->heard();
    }
    return 0;
  }

  // Puts `hop` on the wire with a handle of its own. False when libcurl refuses it: the transfer
  // has then ended, so that no wait drives the client for a request that is not in flight.
  bool send() {
    location_seen = redirecting = head_done = false;
    done = true;
    result = CURLE_FAILED_INIT;
    easy = curl_easy_init();
    if (easy == nullptr) return false;
    set_transport();
    set_connect_timeout();
    set_trust();
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    set_method_and_body();
    if (curl_multi_add_handle(client->multi, easy) != CURLM_OK) return false;
    done = false;
    result = CURLE_OK;
    uploaded = 0;
    heard();
    return true;
  }

  // The URL, the protocols allowed and the callbacks that fill this transfer.
  void set_transport() {
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_URL, hop.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed here, one hop at a time, as follow_redirect allows.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, std::string(kUserAgent).c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  }

  // The total and idle limits are kept by the waits, on the client's clock.
  void set_connect_timeout() {
    if (settings.connect_timeout) {
      curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                       static_cast<long>(settings.connect_timeout->count()));
    }
  }

  // The certificates the server's chain must lead to.
  void set_trust() {
    if (settings.roots == TrustedRoots::BuiltIn) {
      const std::string_view roots = builtin_root_certificates();
      curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_NOCOPY};
      curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
      curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
      curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
      return;
    }
    // The system's store, with OpenSSL's own variables that point it elsewhere.
    if (auto file = environment_variable("SSL_CERT_FILE")) {
      curl_easy_setopt(easy, CURLOPT_CAINFO, file->c_str());
    }
    if (auto folder = environment_variable("SSL_CERT_DIR")) {
      curl_easy_setopt(easy, CURLOPT_CAPATH, folder->c_str());
    }
  }

  // The hop's method, with the body only while the hop still carries it.
  void set_method_and_body() {
    if (hop.sends_body) {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request_body.data());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request_body.size()));
    } else if (hop.method == "POST") {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    }
    if (hop.method == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (hop.method != "GET" || hop.sends_body) {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
    }
  }

  // Sends the request that the redirect answer just read leads to; false when it may not be
  // followed or cannot be sent, the transfer then ending with the redirect error.
  bool follow() {
    char* location = nullptr;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    std::optional<RequestHop> next;
    if (location != nullptr && ++redirects <= kMaxRedirects) {
      next = follow_redirect(hop, code, location, settings.redirects);
    }
    close_easy();
    if (!next) return false;
    if ((hop.sends_token && !next->sends_token) || (hop.sends_body && !next->sends_body)) {
      auto kept = without_lines(headers, !next->sends_token, !next->sends_body);
      if (!kept) return false;
      free_wiped(headers);
      headers = *kept;
    }
    hop = std::move(*next);
    return send();
  }

  enum class WaitEnd { Ready, Finished, Cancelled, TimedOut };

  // Drives the client until `ready()`, the end of this transfer, the cancellation, or the
  // idle limit.
  template <class Ready>
  WaitEnd wait_until(Ready ready, const CancelCheck& cancelled) {
    // The silence counts on from where the last wait left it: the caller's work in between
    // (waiting for a busy vault, say) leaves the answer's bytes waiting in the socket.
    quiet_since = clock->steady_now() - quiet_before;
    const WaitEnd end = wait_loop(ready, cancelled);
    quiet_before = clock->steady_now() - quiet_since;
    return end;
  }

  template <class Ready>
  WaitEnd wait_loop(Ready ready, const CancelCheck& cancelled) {
    for (;;) {
      if (ready()) return WaitEnd::Ready;
      if (timed_out) return WaitEnd::TimedOut;
      if (done && redirecting && result == CURLE_OK && !redirect_refused) {
        if (follow()) continue;
        redirect_refused = true;
      }
      if (done) return WaitEnd::Finished;
      if (cancelled && cancelled()) return WaitEnd::Cancelled;
      const SteadyTime now = clock->steady_now();
      milliseconds wait = kPollInterval;
      // One total time for the request and every redirect it takes.
      if (deadline) {
        if (now >= *deadline) {
          timed_out = true;
          continue;
        }
        wait = std::min(wait, std::chrono::ceil<milliseconds>(*deadline - now));
      }
      if (settings.read_timeout) {
        const auto quiet = std::chrono::duration_cast<milliseconds>(now - quiet_since);
        if (quiet >= *settings.read_timeout) {
          timed_out = true;
          continue;
        }
        wait = std::min(wait, *settings.read_timeout - quiet);
      }
      client->drive(wait);
    }
  }

  AppError failure() const {
    using namespace client_error_kind;
    if (redirect_refused) return client_error(kRedirect, url);
    if (too_large) return AppError::network(std::string(kAnswerTooLargeText));
    if (head_done) return client_error(kBody, url);
    return client_error(kSending, url);
  }
};

void HttpClient::Shared::drive(milliseconds wait) {
  auto perform = [this] {
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      HttpExchange::Transfer* transfer = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
      if (transfer != nullptr) {
        transfer->done = true;
        transfer->result = message->data.result;
      }
    }
  };
  perform();
  curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
  perform();
}

Result<HttpClient> HttpClient::build(const ClientSettings& settings, const Clock& clock) {
  init_curl_once();
  auto shared = std::make_shared<Shared>();
  shared->multi = curl_multi_init();
  if (shared->multi == nullptr) return AppError::network(std::string(client_error_kind::kBuilder));
  return HttpClient(std::move(shared), settings, clock);
}

Result<HttpExchange> HttpClient::start(const HttpRequest& request) {
  if (!is_sendable_url(request.url)) {
    return AppError::network(std::string(client_error_kind::kBuilder));
  }
  auto transfer = std::make_unique<HttpExchange::Transfer>();
  transfer->client = shared_;
  transfer->settings = settings_;
  if (request.max_answer_bytes) transfer->settings.max_answer_bytes = *request.max_answer_bytes;
  transfer->clock = clock_;
  const auto total = request.total_timeout ? request.total_timeout : settings_.total_timeout;
  if (total) transfer->deadline = clock_->steady_now() + *total;
  transfer->url = request.url;
  transfer->hop = RequestHop{request.url, request.method, request.json_body.has_value(),
                             request.bearer_token != nullptr};
  auto headers = request_headers(request);
  if (!headers) return client_error(client_error_kind::kBuilder, request.url);
  transfer->headers = *headers;
  if (request.json_body) transfer->request_body = *request.json_body;

  if (!transfer->send()) {
    return client_error(
        transfer->easy == nullptr ? client_error_kind::kBuilder : client_error_kind::kSending,
        request.url);
  }
  return HttpExchange(std::move(transfer));
}

HttpExchange::HttpExchange(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
HttpExchange::HttpExchange(HttpExchange&&) noexcept = default;
HttpExchange& HttpExchange::operator=(HttpExchange&&) noexcept = default;
HttpExchange::~HttpExchange() = default;

const std::string& HttpExchange::url() const { return transfer_->url; }

Result<std::optional<int>> HttpExchange::wait_head(const CancelCheck& cancelled) {
  Transfer& transfer = *transfer_;
  switch (transfer.wait_until([&] { return transfer.head_done; }, cancelled)) {
    case Transfer::WaitEnd::Ready:
      return std::optional<int>(transfer.status);
    case Transfer::WaitEnd::Cancelled:
      return std::optional<int>();
    case Transfer::WaitEnd::Finished:
    case Transfer::WaitEnd::TimedOut:
      break;
  }
  // A transfer that ended without a head of its own, such as an answer libcurl refused.
  return transfer.failure();
}

Result<BodyPiece> HttpExchange::read_piece(const CancelCheck& cancelled) {
  Transfer& transfer = *transfer_;
  switch (transfer.wait_until([&] { return !transfer.pending.empty(); }, cancelled)) {
    case Transfer::WaitEnd::Ready: {
      BodyPiece piece{BodyPiece::Kind::Data, {transfer.pending.begin(), transfer.pending.end()}};
      transfer.pending.clear();
      return piece;
    }
    case Transfer::WaitEnd::Cancelled:
      return BodyPiece{BodyPiece::Kind::Cancelled, {}};
    case Transfer::WaitEnd::Finished:
      if (transfer.result == CURLE_OK) return BodyPiece{BodyPiece::Kind::End, {}};
      break;
    case Transfer::WaitEnd::TimedOut:
      break;
  }
  return transfer.failure();
}

std::optional<std::uint64_t> HttpExchange::content_length() const {
  curl_off_t length = -1;
  if (curl_easy_getinfo(transfer_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
      length < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(length);
}

Result<std::string> HttpExchange::read_body() {
  Transfer& transfer = *transfer_;
  // The whole body gathers in the wiped buffer; the caller gets it in one allocation.
  if (transfer.wait_until([] { return false; }, {}) != Transfer::WaitEnd::Finished ||
      transfer.result != CURLE_OK) {
    return transfer.failure();
  }
  std::string body(transfer.pending.begin(), transfer.pending.end());
  transfer.pending.clear();
  return body;
}

}  // namespace mirvak
