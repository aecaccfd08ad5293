/*
 * Serves an update manifest and a package over loopback HTTP, and makes the keys, signatures and
 * manifest text that go with them. Handlers run off the test's thread, so the manifest, its status
 * and the package are shared under one mutex and can be replaced while the server runs. Both
 * package routes send their bytes through send_piece and differ in whether the length is known
 * beforehand.
 */
#include "support/update_server.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>

#include "base/app_identity.h"
#include "base/json.h"
#include "support/child_process.h"
#include "support/loopback_server.h"

namespace mirvak::testing {
namespace {

// The pause stands for the network, not for a wait: without it the client would read the whole
// package at once, and the progress of a download in pieces would go untested.
bool send_piece(const std::string& body, std::size_t offset, httplib::DataSink& sink) {
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  // The last piece is what remains: a body of 40000 bytes goes out as 16384, 16384 and 7232.
  return sink.write(body.data() + offset, std::min<std::size_t>(16384, body.size() - offset));
}

}  // namespace

std::string base64(const std::string& bytes) {
  // Four characters for each started group of three bytes, plus one for the NUL that
  // EVP_EncodeBlock writes: 5 bytes need 4 * 2 + 1 = 9. The resize below drops the NUL, leaving 8.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int size = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                   reinterpret_cast<const unsigned char*>(bytes.data()),
                                   static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(size));
  return out;
}

KeyPair::KeyPair(const std::filesystem::path& folder, const std::string& name)
    : public_file(folder / (name + ".pub")), secret_file(folder / (name + ".key")) {
  const auto made = run_program(
      {"minisign", "-G", "-W", "-p", public_file.string(), "-s", secret_file.string()}, folder);
  EXPECT_EQ(made.exit_code, 0) << made.err;
}

std::string KeyPair::config_text() const { return base64(read_file_text(public_file)); }

std::string KeyPair::sign(const std::filesystem::path& file,
                          const std::string& trusted_comment) const {
  const auto signature = file.string() + ".minisig";
  const auto run = run_program({"minisign", "-S", "-s", secret_file.string(), "-m", file.string(),
                                "-x", signature, "-t", trusted_comment},
                               file.parent_path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return read_file_text(signature);
}

UpdateServer::UpdateServer() {
  server_.Get("/desktop/update.json", [this](const httplib::Request&, httplib::Response& out) {
    std::lock_guard lock(mutex_);
    // A status other than 200 is sent without the manifest text.
    out.status = manifest_status_;
    if (manifest_status_ == 200) out.set_content(manifest_, "application/json");
  });
  server_.Get("/packages/app.update", [this](const httplib::Request&, httplib::Response& out) {
    // The provider runs after this handler has returned, so it keeps its own copy. A set_package
    // during a download then changes neither the bytes nor the announced length.
    const std::string body = package();
    out.set_content_provider(body.size(), "application/octet-stream",
                             [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               return send_piece(body, offset, sink);
                             });
  });
  server_.Get("/packages/streamed.update", [this](const httplib::Request&, httplib::Response& out) {
    out.set_chunked_content_provider(
        "application/octet-stream",
        [body = package()](std::size_t offset, httplib::DataSink& sink) {
          // With no announced length, done() is what ends the response; an empty package ends on
          // the first call.
          if (offset >= body.size()) {
            sink.done();
            return true;
          }
          return send_piece(body, offset, sink);
        });
  });
  port_ = serve_on_loopback(server_, thread_);
}

UpdateServer::~UpdateServer() {
  // stop() must come before join(), which otherwise waits for a server that keeps listening. The
  // join in turn must finish before the members the handlers use are destroyed.
  server_.stop();
  thread_.join();
}

std::string UpdateServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void UpdateServer::set_manifest(std::string text, int status) {
  std::lock_guard lock(mutex_);
  manifest_ = std::move(text);
  manifest_status_ = status;
}

void UpdateServer::set_package(std::string bytes) {
  std::lock_guard lock(mutex_);
  package_ = std::move(bytes);
}

std::string UpdateServer::package() {
  std::lock_guard lock(mutex_);
  return package_;
}

std::string version_above_app() {
  const std::string_view version = MIRVAK_APP_VERSION;
  // Only the number before the first dot counts: "1.4.2" gives "2.0.0".
  return std::to_string(std::stoull(std::string(version.substr(0, version.find('.')))) + 1) +
         ".0.0";
}

std::string update_manifest(const std::string& version, const std::string& url,
                            const std::string& signature_file, const std::string& platform) {
  return Json{{"version", version},
              {"notes", "Yenilikler"},
              {"pub_date", "2026-12-01T10:00:00Z"},
              {"platforms", {{platform, {{"signature", base64(signature_file)}, {"url", url}}}}}}
      .dump();
}

}  // namespace mirvak::testing
