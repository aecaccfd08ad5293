/*
 * Finds, downloads and verifies an application update. check() asks the endpoints in order and
 * turns the first usable answer into an AvailableUpdate, or into nothing when no newer version is
 * offered. download_and_install() then streams the package into a partial file while hashing it,
 * verifies the signature, gives the file its final name and hands it over. The two steps share no
 * state but the settings: all the second one needs of the first is in the AvailableUpdate. Both
 * block the calling thread for the network.
 */
#include "shell/updater/updater.h"

#include <fstream>
#include <system_error>

#include "base/base64.h"
#include "base/json_reader.h"
#include "net/http_client.h"

namespace mirvak {
namespace {

// 1048576 bytes; a body of exactly this size still passes.
constexpr std::size_t kMaxManifestBytes = 1024 * 1024;

// The updater's client trusts the system's certificate store and follows its downloads to
// another host. A package may take long, so only a stall ends it.
ClientSettings updater_client_settings() {
  ClientSettings settings;
  settings.connect_timeout = std::chrono::seconds(30);
  settings.read_timeout = std::chrono::seconds(60);
  settings.roots = TrustedRoots::System;
  settings.redirects = RedirectScope::AnyOrigin;
  return settings;
}

// A GET of `url` by the updater's own client, once the answer's head is in. The exchange keeps
// what it needs of the client.
struct OpenAnswer {
  HttpExchange exchange;
  int status = 0;
};

Result<OpenAnswer> open_answer(const std::string& url) {
  auto client = HttpClient::build(updater_client_settings());
  if (!client) return client.error();
  auto exchange = client->start(HttpRequest::to(url));
  if (!exchange) return exchange.error();
  auto status = exchange->wait_head();
  if (!status) return status.error();
  // A missing status becomes 0, which is neither 200 nor 204, so both callers treat it as a failed
  // answer.
  return OpenAnswer{std::move(*exchange), status->value_or(0)};
}

// The manifest's text: the answer's status and at most kMaxManifestBytes of its body.
struct ManifestAnswer {
  int status = 0;
  std::string body;
};

// Gives back any status with its body, and leaves the judgement to check(). A failure midway drops
// what was read so far.
Result<ManifestAnswer> fetch_manifest(const std::string& url) {
  auto opened = open_answer(url);
  if (!opened) return opened.error();
  ManifestAnswer answer{opened->status, {}};
  for (;;) {
    auto piece = opened->exchange.read_piece();
    if (!piece) return piece.error();
    // Any piece that is not data ends the body.
    if (piece->kind != BodyPiece::Kind::Data) return answer;
    // Tested before appending, so an endless answer costs no more memory than the limit and one
    // piece.
    if (answer.body.size() + piece->bytes.size() > kMaxManifestBytes) {
      return AppError::network("update manifest larger than " + std::to_string(kMaxManifestBytes) +
                               " bytes for url (" + url + ")");
    }
    answer.body += piece->bytes;
  }
}

// Downloads `url`, reporting its start (with the announced length) and handing every piece to
// `on_piece`; stops at the first piece it refuses, whose failure the caller knows.
Result<void> download(const std::string& url,
                      const std::function<void(std::optional<std::uint64_t>)>& on_start,
                      const std::function<bool(std::span<const std::uint8_t>)>& on_piece) {
  auto opened = open_answer(url);
  if (!opened) return opened.error();
  // Tested before on_start, so a refused answer reports no start and passes on no body. An empty
  // body with 200 does report a start.
  if (opened->status != 200) return client_status_error(opened->status, url);
  on_start(opened->exchange.content_length());
  for (;;) {
    auto piece = opened->exchange.read_piece();
    if (!piece) return piece.error();
    if (piece->kind != BodyPiece::Kind::Data) return ok();
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(piece->bytes.data()), piece->bytes.size());
    // Only a marker that the transfer was stopped: download_and_install() returns its own recorded
    // write failure instead.
    if (!on_piece(bytes)) return AppError::io("write stopped");
  }
}

AppError unreadable_manifest(const std::string& reason) {
  return AppError::other("güncelleme bildirimi okunamadı: " + reason);
}

// A missing key and a value of another type look the same to the caller. Fields that must be there
// are therefore tested for empty text afterwards.
std::string text_or_empty(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

// Endpoints and key are required, and one endpoint that is not a string refuses the whole entry.
// An empty list is accepted here and makes check() fail later. The install mode is optional and
// stays empty when absent.
Result<UpdaterSettings> UpdaterSettings::from_json(const Json& entry) {
  const AppError invalid = AppError::other("güncelleme ayarları geçersiz");
  // The order matters: each key is known to exist before it is read, since reading a missing key
  // of a constant JSON object is undefined.
  if (!entry.is_object() || !entry.contains("endpoints") || !entry["endpoints"].is_array() ||
      !entry.contains("pubkey") || !entry["pubkey"].is_string()) {
    return invalid;
  }
  UpdaterSettings settings;
  for (const auto& endpoint : entry["endpoints"]) {
    if (!endpoint.is_string()) return invalid;
    settings.endpoints.push_back(endpoint.get<std::string>());
  }
  auto key = MinisignPublicKey::from_config(entry["pubkey"].get<std::string>());
  if (!key) return key.error();
  settings.public_key = *key;
  if (const auto windows = entry.find("windows"); windows != entry.end() && windows->is_object()) {
    settings.install_mode = text_or_empty(*windows, "installMode");
  }
  return settings;
}

// `hand_over` is kept by address, so it must outlive the updater; the other arguments are taken
// over by value.
Updater::Updater(UpdaterSettings settings, SemanticVersion current, std::string package_name,
                 std::string platform, std::filesystem::path package_folder,
                 const PackageHandOver& hand_over)
    : settings_(std::move(settings)),
      current_(std::move(current)),
      package_name_(std::move(package_name)),
      platform_(std::move(platform)),
      package_folder_(std::move(package_folder)),
      hand_over_(&hand_over) {}

// An endpoint that cannot be reached or answers another status than 200 or 204 passes the turn to
// the next one. If all of them fail, the last failure is returned. An empty optional means there
// is no update and is no error.
Result<std::optional<AvailableUpdate>> Updater::check() const {
  std::optional<AppError> last_failure;
  for (const auto& endpoint : settings_.endpoints) {
    auto answer = fetch_manifest(endpoint);
    if (!answer) {
      last_failure = answer.error();
      continue;
    }
    // "No Content": the server has nothing newer to offer.
    if (answer->status == 204) return std::optional<AvailableUpdate>();
    if (answer->status != 200) {
      last_failure = client_status_error(answer->status, endpoint);
      continue;
    }
    // The first 200 decides: a manifest that cannot be read is returned as an error, and later
    // endpoints are not asked.
    return read_manifest(answer->body);
  }
  if (last_failure) return *last_failure;
  return AppError::other("güncelleme adresi yok");
}

// Goes from the version to the package, so a manifest that offers nothing newer is answered with
// no update even when it has no package for this platform.
Result<std::optional<AvailableUpdate>> Updater::read_manifest(const std::string& text) const {
  auto document = read_json_document(text);
  if (!document || !document->value.is_object()) {
    return unreadable_manifest("JSON nesnesi değil");
  }
  const Json& manifest = document->value;
  const auto version_text = manifest.find("version");
  if (version_text == manifest.end() || !version_text->is_string()) {
    return unreadable_manifest("sürüm yok");
  }
  const auto version = SemanticVersion::parse(version_text->get<std::string>());
  if (!version) return unreadable_manifest("sürüm geçersiz: " + version_text->get<std::string>());
  // With 1.4.0 running, "1.4.0" and "1.4.0+7" are no update, as the build does not count;
  // "1.5.0-rc.1" is one.
  if (*version <= current_) return std::optional<AvailableUpdate>();

  const auto platforms = manifest.find("platforms");
  if (platforms == manifest.end() || !platforms->is_object() || !platforms->contains(platform_) ||
      !(*platforms)[platform_].is_object()) {
    return AppError::other("güncelleme bildiriminde bu platform için paket yok");
  }
  const Json& package = (*platforms)[platform_];
  AvailableUpdate update;
  update.version = *version;
  // Date and notes are for information and may be empty; the address and signature below may not.
  update.date = text_or_empty(manifest, "pub_date");
  update.notes = text_or_empty(manifest, "notes");
  update.url = text_or_empty(package, "url");
  const std::string signature = text_or_empty(package, "signature");
  if (update.url.empty() || signature.empty()) {
    return unreadable_manifest("paket adresi veya imzası yok");
  }
  // The manifest carries the signature file as Base64.
  const auto signature_file = decode_base64(signature);
  if (!signature_file) return AppError::other(kUnreadableSignature);
  // Kept as the decoded text of the signature file, which download_and_install() parses again.
  update.signature.assign(signature_file->begin(), signature_file->end());
  // Checks the form only, so that a malformed signature shows up before anything is downloaded.
  // Whether it fits the package can be told only once the package is there.
  if (auto parsed = MinisignSignature::parse(update.signature); !parsed) return parsed.error();
  return std::optional<AvailableUpdate>(std::move(update));
}

Result<std::filesystem::path> Updater::download_and_install(
    const AvailableUpdate& update, const DownloadProgress& progress) const {
  // Parsed before the folder is touched, so a bad signature leaves nothing on disk.
  auto signature = MinisignSignature::parse(update.signature);
  if (!signature) return signature.error();

  std::error_code error;
  std::filesystem::create_directories(package_folder_, error);
  if (error) return app_error_from_io(error);
  // Our own name, from the checked version: nothing the server sends picks the path.
  const std::filesystem::path target =
      package_folder_ / (package_name_ + "-" + update.version.text() + ".update");
  // For version 1.5.0 and a package named "app" this is "app-1.5.0.update.partial". It lies beside
  // the target, so the later rename stays within one folder.
  const std::filesystem::path partial = target.string() + ".partial";

  // Set inside the piece callback, because download() learns only that a piece was refused, not
  // why.
  std::optional<AppError> write_failure;
  Blake2b512 digest;
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    if (!file) return app_error_from_errno(errno);
    auto downloaded = download(
        update.url,
        [&](std::optional<std::uint64_t> length) {
          // Each progress callback may be left unset; calling an empty std::function would throw.
          if (progress.started) progress.started(length);
        },
        [&](std::span<const std::uint8_t> chunk) {
          file.write(reinterpret_cast<const char*>(chunk.data()),
                     static_cast<std::streamsize>(chunk.size()));
          if (!file) {
            write_failure = app_error_from_errno(errno);
            return false;
          }
          // Hashes the pieces in the order they are written, so the file need not be read again
          // for the signature check.
          digest.update(chunk);
          // Reports the size of this piece, not the total: three pieces of 1000 bytes report 1000
          // three times.
          if (progress.progress) progress.progress(chunk.size());
          return true;
        });
    // Closing writes out what the stream still buffers, so a full disk may show only here. It is
    // done by hand because the destructor would hide that failure.
    file.close();
    if (!write_failure && !file) write_failure = app_error_from_errno(errno);
    if (write_failure || !downloaded) {
      std::filesystem::remove(partial, error);  // best effort: the failure is what matters
      // The write failure goes first, as the download's own error would then be just "write
      // stopped".
      return write_failure ? *write_failure : downloaded.error();
    }
  }
  const auto file_digest = digest.finish();
  // Comes before the rename, so this download gets its final name only after its signature was
  // verified.
  if (auto verified = verify_minisign(settings_.public_key, *signature, file_digest); !verified) {
    std::filesystem::remove(partial, error);  // a refused package is not kept
    return verified.error();
  }
  // A code of its own: the clean-up below overwrites `error`, and the reason of the failed rename
  // must survive it.
  std::error_code renamed;
  std::filesystem::rename(partial, target, renamed);
  if (renamed) {
    std::filesystem::remove(partial, error);  // best effort, as above
    return app_error_from_io(renamed);
  }
  if (progress.finished) progress.finished();
  // Reached only with a verified package under its final name, after `finished` was reported; the
  // result of the hand-over is the result of the whole call.
  return hand_over_->hand_over(target, settings_.install_mode);
}

}  // namespace mirvak
