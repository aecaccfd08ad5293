#pragma once

#include <httplib.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "support/file_text.h"

namespace mirvak::testing {

// Standard Base64 with padding.
std::string base64(const std::string& bytes);

// A minisign key pair made by Debian's minisign in `folder`, without a password.
struct KeyPair {
  std::filesystem::path public_file;
  std::filesystem::path secret_file;

  KeyPair(const std::filesystem::path& folder, const std::string& name);

  // The configured form of the public key: the Base64 of the whole key file.
  std::string config_text() const;
  // The signature file's text for `file`, as minisign writes it.
  std::string sign(const std::filesystem::path& file, const std::string& trusted_comment) const;
};

// An update host on 127.0.0.1: the manifest at "/desktop/update.json" and the package at
// "/packages/app.update" (length announced) and "/packages/streamed.update" (chunked), sent in
// pieces with a short pause between them, as over a real network.
class UpdateServer {
 public:
  UpdateServer();
  ~UpdateServer();
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  std::string url(const std::string& path) const;
  void set_manifest(std::string text, int status = 200);
  void set_package(std::string bytes);

 private:
  std::string package();

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::string manifest_;
  int manifest_status_ = 200;
  std::string package_;
};

// A version above the application's own (its next major release), for a manifest to offer.
std::string version_above_app();

// A manifest offering `version` for `platform`, its package at `url` signed by `signature_file`.
std::string update_manifest(const std::string& version, const std::string& url,
                            const std::string& signature_file,
                            const std::string& platform = "linux-x86_64");

}  // namespace mirvak::testing
