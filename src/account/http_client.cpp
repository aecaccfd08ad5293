/*
 * Runs HTTP transfers on libcurl's multi interface without a thread of its own. HttpClient::start
 * configures an easy handle and queues it; data moves only while wait_head or read_piece waits,
 * since both go through Transfer::wait_until into Shared::drive. There the callbacks fill the
 * Transfer with status and body bytes, which the waiting call then hands out. Every transfer of
 * one client shares its multi handle, so driving one also advances the others, and libcurl does
 * not allow that handle to be used from two threads at once.
 */
#include "account/http_client.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "account/builtin_roots.h"
#include "account/http_status.h"
#include "platform/environment.h"

namespace mirvak {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// A long, because curl_easy_setopt is variadic and reads this option as one.
constexpr long kMaxRedirects = 10;
// How often a wait looks at its cancellation and idle limit while nothing arrives.
constexpr milliseconds kPollInterval{25};

// Guarded because libcurl's global set-up is not thread-safe in every build, while clients may be
// built from several threads.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Only `text` is lower-cased, so `prefix` must be given in lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// An absolute http or https URL, as the client would send it.
bool is_sendable_url(const std::string& url) {
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return false;
  bool sendable = false;
  // Without a flag to guess the scheme, libcurl refuses "example.org/x", so relative and
  // scheme-less texts end here.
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

}  // namespace

AppError client_error(std::string_view kind, std::string_view url) {
  std::string text(kind);
  text.append(" for url (").append(url).append(")");
  return AppError::network(std::move(text));
}

// Meant for error statuses: everything below 500 is worded as a client error, 500 and above as a
// server error.
AppError client_status_error(int status, std::string_view url) {
  std::string text = status < 500 ? "HTTP status client error (" : "HTTP status server error (";
  text.append(http_status_text(status)).append(") for url (").append(url).append(")");
  return AppError::network(std::move(text));
}

ClientSettings api_client_settings() {
  ClientSettings settings;
  settings.total_timeout = milliseconds(30'000);
  return settings;
}

ClientSettings chat_client_settings() {
  ClientSettings settings;
  settings.connect_timeout = milliseconds(15'000);
  settings.read_timeout = milliseconds(120'000);
  return settings;
}

// The multi handle that drives every transfer of one client.
struct HttpClient::Shared {
  CURLM* multi = nullptr;
  ~Shared() {
    if (multi != nullptr) curl_multi_cleanup(multi);
  }
  void drive(milliseconds wait);
};

// The state of one transfer. libcurl keeps raw pointers to it for the callbacks, so it lives on
// the heap and stays at one address while the HttpExchange that owns it is moved.
struct HttpExchange::Transfer {
  // Keeps the multi handle alive until this transfer has left it, even when the HttpClient is gone
  // first.
  std::shared_ptr<HttpClient::Shared> client;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string url;
  // libcurl reads the body from here without copying it, so it must not change before the transfer
  // ends.
  std::string request_body;
  std::optional<milliseconds> read_timeout;

  // What has arrived, filled by the callbacks during drive().
  bool location_seen = false;
  // Set once the final head is complete; heads of interim answers and followed redirects do not
  // count.
  bool head_done = false;
  int status = 0;
  // Body bytes that have arrived and that read_piece has not yet handed out.
  std::string pending;
  SteadyClock::time_point last_activity = SteadyClock::now();
  bool done = false;
  CURLcode result = CURLE_OK;
  // Stays set, so each later wait fails too once `pending` is used up.
  bool timed_out = false;

  ~Transfer() {
    if (easy != nullptr) {
      // The easy handle leaves the multi handle before it is freed, and the header list goes last
      // because the easy handle refers to it.
      curl_multi_remove_handle(client->multi, easy);
      curl_easy_cleanup(easy);
    }
    free_wiped(headers);
    // The sign-in sends the PKCE verifier and receives the session token in bodies.
    wipe(request_body);
    wipe(pending);
  }

  // libcurl calls this once for each header line, for every answer in a chain. With a 302 that has
  // a Location and then a 200, the blank line after the 302 leaves head_done false, the next
  // "HTTP/" line clears location_seen, and the blank line after the 200 stores 200. A 302 without
  // a Location is not followed, so it is itself the final head.
  static size_t on_header(char* data, size_t size, size_t count, void* self_pointer) {
    auto* self = static_cast<Transfer*>(self_pointer);
    const std::string_view line(data, size * count);
    self->last_activity = SteadyClock::now();
    if (self->head_done) return line.size();  // trailers
    if (line.starts_with("HTTP/")) {
      self->location_seen = false;
    } else if (line == "\r\n" || line == "\n") {
      long code = 0;
      curl_easy_getinfo(self->easy, CURLINFO_RESPONSE_CODE, &code);
      const bool interim = code >= 100 && code < 200;
      const bool followed = is_followed_redirect(code) && self->location_seen;
      if (!interim && !followed) {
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
    self->last_activity = SteadyClock::now();
    self->pending.append(data, size * count);
    // Returning any other count would make libcurl abort the transfer.
    return size * count;
  }

  enum class WaitEnd { Ready, Finished, Cancelled, TimedOut };

  // Drives the client until `ready()`, the end of this transfer, the cancellation, or the
  // idle limit.
  template <class Ready>
  WaitEnd wait_until(Ready ready, const CancelCheck& cancelled) {
    for (;;) {
      // Asked first, so bytes that have already arrived are delivered before an end, a
      // cancellation or a time-out is reported.
      if (ready()) return WaitEnd::Ready;
      if (timed_out) return WaitEnd::TimedOut;
      if (done) return WaitEnd::Finished;
      if (cancelled && cancelled()) return WaitEnd::Cancelled;
      milliseconds wait = kPollInterval;
      if (read_timeout) {
        const auto idle =
            std::chrono::duration_cast<milliseconds>(SteadyClock::now() - last_activity);
        if (idle >= *read_timeout) {
          timed_out = true;
          continue;
        }
        // Shortened near the limit: with 120000 ms allowed and 119990 ms idle, the wait is 10 ms
        // instead of 25.
        wait = std::min(wait, *read_timeout - idle);
      }
      client->drive(wait);
    }
  }

  // For a wait that ended without what it wanted. An error after the final head concerns the body;
  // too many redirects show up before it, because no followed redirect sets head_done.
  AppError failure() const {
    using namespace client_error_kind;
    if (head_done) return client_error(kBody, url);
    if (result == CURLE_TOO_MANY_REDIRECTS) return client_error(kRedirect, url);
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
      // The finished handle may belong to another exchange than the waiting one, so its Transfer
      // is fetched from the pointer that start stored.
      HttpExchange::Transfer* transfer = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
      if (transfer != nullptr) {
        transfer->done = true;
        transfer->result = message->data.result;
      }
    }
  };
  // The first pass starts newly queued handles and gives the poll sockets to watch; the second
  // handles what arrived during the poll.
  perform();
  curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
  perform();
}

Result<HttpClient> HttpClient::build(const ClientSettings& settings) {
  init_curl_once();
  auto shared = std::make_shared<Shared>();
  shared->multi = curl_multi_init();
  if (shared->multi == nullptr) return AppError::network(std::string(client_error_kind::kBuilder));
  return HttpClient(std::move(shared), settings);
}

// Returns before anything is sent. On each early return the Transfer's destructor releases what
// was set up so far.
Result<HttpExchange> HttpClient::start(const HttpRequest& request) {
  if (!is_sendable_url(request.url)) {
    return AppError::network(std::string(client_error_kind::kBuilder));
  }
  auto transfer = std::make_unique<HttpExchange::Transfer>();
  transfer->client = shared_;
  transfer->url = request.url;
  transfer->read_timeout = settings_.read_timeout;
  transfer->easy = curl_easy_init();
  CURL* easy = transfer->easy;
  if (easy == nullptr) return client_error(client_error_kind::kBuilder, request.url);

  curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
  curl_easy_setopt(easy, CURLOPT_URL, transfer->url.c_str());
  // Limited for redirects as well, so an answer cannot lead the client to another protocol such as
  // file.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  // libcurl follows without limit unless told; it drops the Authorization header when a
  // redirect leaves the host, port or scheme of the request.
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  // libcurl copies string options, so the temporary may die after this call; CURLOPT_POSTFIELDS
  // below is the exception.
  curl_easy_setopt(easy, CURLOPT_USERAGENT, std::string(kUserAgent).c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Otherwise a proxy's reply to CONNECT would reach on_header, and its 200 would be taken for the
  // server's head.
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpExchange::Transfer::on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpExchange::Transfer::on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());

  // The request's own limit wins over the client's; with neither set, the transfer as a whole has
  // no limit.
  const auto total = request.total_timeout ? request.total_timeout : settings_.total_timeout;
  if (total) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(total->count()));
  if (settings_.connect_timeout) {
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(settings_.connect_timeout->count()));
  }

  if (settings_.roots == TrustedRoots::BuiltIn) {
    const std::string_view roots = builtin_root_certificates();
    // NOCOPY makes libcurl read the certificates in place, so the bytes behind `roots` must
    // outlive the transfer.
    curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_NOCOPY};
    // Clears the default file and folder, leaving the built-in certificates as the only roots.
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
  } else {
    // The system's store, with OpenSSL's own variables that point it elsewhere.
    if (auto file = environment_variable("SSL_CERT_FILE")) {
      curl_easy_setopt(easy, CURLOPT_CAINFO, file->c_str());
    }
    if (auto folder = environment_variable("SSL_CERT_DIR")) {
      curl_easy_setopt(easy, CURLOPT_CAPATH, folder->c_str());
    }
  }

  // The header lines are copied by libcurl; the list is wiped when the transfer ends.
  curl_slist* headers = nullptr;
  auto add_header = [&](std::string_view line) {
    std::string copy(line);
    curl_slist* grown = curl_slist_append(headers, copy.c_str());
    wipe(copy);
    // A failed append returns null and leaves the old list intact, so `headers` is kept and can
    // still be freed.
    if (grown != nullptr) headers = grown;
    return grown != nullptr;
  };
  // A name without a value removes the header: libcurl would otherwise announce larger bodies with
  // "Expect: 100-continue" and wait for the go-ahead.
  bool added = add_header("Expect:");
  if (request.bearer_token != nullptr) {
    constexpr std::string_view kPrefix = "Authorization: Bearer ";
    const std::string_view token = request.bearer_token->expose_text();
    // The prefix has 22 bytes, so a 3-byte token needs 26 with the terminator. That last byte is
    // not written below and has to be zero from the start.
    Secret line(kPrefix.size() + token.size() + 1);  // with the terminator libcurl copies to
    std::memcpy(line.expose().data(), kPrefix.data(), kPrefix.size());
    std::memcpy(line.expose().data() + kPrefix.size(), token.data(), token.size());
    curl_slist* grown =
        curl_slist_append(headers, reinterpret_cast<const char*>(line.expose().data()));
    if (grown != nullptr) headers = grown;
    added = added && grown != nullptr;
  }
  if (request.json_body) added = added && add_header("Content-Type: application/json");
  // Handed over before the check, so a partly built list is wiped and freed too.
  transfer->headers = headers;
  if (!added) return client_error(client_error_kind::kBuilder, request.url);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

  if (request.json_body) {
    // Copied into the Transfer first, because the pointer set next must stay valid after `request`
    // is gone. The explicit size keeps libcurl from measuring the text with strlen.
    transfer->request_body = *request.json_body;
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->request_body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(transfer->request_body.size()));
  }
  // Gives a POST without a body an explicit length of 0.
  if (request.method == "POST" && !request.json_body) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
  }
  // NOBODY tells libcurl that no body follows; with the method name alone it would wait for one.
  if (request.method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (request.method != "GET" || request.json_body) {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  if (curl_multi_add_handle(shared_->multi, easy) != CURLM_OK) {
    return client_error(client_error_kind::kSending, request.url);
  }
  // The idle time counts from the queueing, not from the construction of the Transfer.
  transfer->last_activity = SteadyClock::now();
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
      // The empty optional stands for a cancelled wait; the transfer itself is left as it is and
      // can be waited on again.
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
      BodyPiece piece{BodyPiece::Kind::Data, std::move(transfer.pending)};
      // A moved-from string has no guaranteed content; left unclear, it could count as new data in
      // the next call.
      transfer.pending.clear();
      return piece;
    }
    case Transfer::WaitEnd::Cancelled:
      return BodyPiece{BodyPiece::Kind::Cancelled, {}};
    case Transfer::WaitEnd::Finished:
      // Reached only with `pending` empty, so End comes after the last byte. A transfer that broke
      // off is an error instead of a short body.
      if (transfer.result == CURLE_OK) return BodyPiece{BodyPiece::Kind::End, {}};
      break;
    case Transfer::WaitEnd::TimedOut:
      break;
  }
  return transfer.failure();
}

std::optional<std::uint64_t> HttpExchange::content_length() const {
  curl_off_t length = -1;
  // libcurl reports -1 when the length is not known, as with a chunked answer.
  if (curl_easy_getinfo(transfer_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
      length < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(length);
}

Result<std::string> HttpExchange::read_body() {
  std::string body;
  for (;;) {
    auto piece = read_piece();
    if (!piece) return piece.error();
    // No cancellation is passed, so a piece that is not Data is the End and the body is complete.
    if (piece->kind != BodyPiece::Kind::Data) return body;
    body += piece->bytes;
  }
}

}  // namespace mirvak
