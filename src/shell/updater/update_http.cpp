/*
 * Performs the updater's blocking GETs with libcurl, either collecting a small body as text or
 * passing a large one on in pieces. Both ways share the settings of new_handle() and differ in the
 * write callback, which libcurl calls while curl_easy_perform() runs. A callback stops the
 * transfer by returning 0 and leaves the reason in its sink. The sink is therefore read before
 * libcurl's own code, which would name only a write error.
 */
#include "shell/updater/update_http.h"

#include <curl/curl.h>

#include <memory>

namespace mirvak {
namespace {

// Bounds the connection phase only. No limit is set for the whole transfer, so a long download
// that keeps moving is not cut off.
constexpr long kConnectSeconds = 30;
// A transfer slower than 1 byte a second for this long is given up.
constexpr long kStallSeconds = 60;
// A sixth redirect fails the transfer.
constexpr long kMaxRedirects = 5;

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

// A handle with the settings every updater request shares. Certificates are checked against
// the system's store (libcurl's default bundle); proxies come from the environment.
CurlHandle new_handle(const std::string& url, char* error_text) {
  CurlHandle handle(curl_easy_init());
  if (!handle) return handle;
  CURL* h = handle.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  // Keeps libcurl from using signals for its timeouts, which matters in a process with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects from an https address may lead only to https; one from http may go to either.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR,
                   url.starts_with("https://") ? "https" : "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 demands that the certificate names the host asked for.
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  return handle;
}

// The buffer holds the more detailed text but may stay empty, so the general text of the code
// stands in.
AppError transfer_error(CURLcode code, const char* error_text) {
  return AppError::network(error_text[0] != '\0' ? error_text : curl_easy_strerror(code));
}

struct TextSink {
  std::string body;
  std::size_t max_bytes;
  bool too_large = false;
};

std::size_t write_text(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<TextSink*>(user);
  const std::size_t length = size * count;
  // Checked before appending, so the body never grows past the limit. With max_bytes 10 and 8
  // bytes held, a piece of 2 fits and a piece of 3 stops the transfer.
  if (sink->body.size() + length > sink->max_bytes) {
    sink->too_large = true;
    return 0;
  }
  sink->body.append(data, length);
  return length;
}

// Lives for one transfer: the callbacks are held by reference and must outlast it.
// `refused_status` stays 0 unless an answer other than 200 was seen.
struct DownloadSink {
  CURL* handle;
  const std::function<void(std::optional<std::uint64_t>)>& on_start;
  const std::function<bool(std::span<const std::uint8_t>)>& on_chunk;
  bool started = false;
  long refused_status = 0;
};

// Reports the start once the final answer's headers are in: 200, with its length if known.
bool start(DownloadSink& sink) {
  // Runs for every piece, but on_start is called just once.
  if (sink.started) return true;
  long status = 0;
  curl_easy_getinfo(sink.handle, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) {
    sink.refused_status = status;
    return false;
  }
  // libcurl gives -1 when the server announced no length, which becomes nullopt.
  curl_off_t length = -1;
  curl_easy_getinfo(sink.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  sink.started = true;
  sink.on_start(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                            : std::nullopt);
  return true;
}

std::size_t write_download(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<DownloadSink*>(user);
  const std::size_t length = size * count;
  // The status is tested before the first piece is passed on, so the body of an error page never
  // reaches on_chunk.
  if (!start(*sink)) return 0;
  if (!sink->on_chunk({reinterpret_cast<const std::uint8_t*>(data), length})) return 0;
  return length;
}

}  // namespace

Result<UpdateHttpAnswer> update_http_get(const std::string& url, std::size_t max_bytes) {
  char error_text[CURL_ERROR_SIZE] = {};
  CurlHandle handle = new_handle(url, error_text);
  if (!handle) return AppError::network("HTTP client unavailable");
  TextSink sink{{}, max_bytes};
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, write_text);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &sink);
  const CURLcode code = curl_easy_perform(handle.get());
  if (sink.too_large) return AppError::network("the answer is larger than expected");
  if (code != CURLE_OK) return transfer_error(code, error_text);
  UpdateHttpAnswer answer;
  // Any status is a success here, also 404: the caller has to look at it.
  curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &answer.status);
  answer.body = std::move(sink.body);
  return answer;
}

Result<void> update_http_download(
    const std::string& url, const std::function<void(std::optional<std::uint64_t>)>& on_start,
    const std::function<bool(std::span<const std::uint8_t>)>& on_chunk) {
  char error_text[CURL_ERROR_SIZE] = {};
  CurlHandle handle = new_handle(url, error_text);
  if (!handle) return AppError::network("HTTP client unavailable");
  DownloadSink sink{handle.get(), on_start, on_chunk};
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, write_download);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &sink);
  const CURLcode code = curl_easy_perform(handle.get());
  // Comes first because the refusal also made libcurl report a failed write.
  if (sink.refused_status != 0) {
    return AppError::network("HTTP " + std::to_string(sink.refused_status));
  }
  if (code != CURLE_OK) return transfer_error(code, error_text);
  // An empty body calls no writer: the start is reported here.
  if (!start(sink)) return AppError::network("HTTP " + std::to_string(sink.refused_status));
  return ok();
}

}  // namespace mirvak
