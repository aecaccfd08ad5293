#pragma once

#include <filesystem>

#include "support/fake_cloud.h"

namespace mirvak::testing {

// A certificate authority of the test's own and a server certificate it signed for 127.0.0.1,
// made with the openssl program in `folder`. Throws std::runtime_error when openssl fails.
struct TestCertificates {
  std::filesystem::path authority;  // PEM of the authority's certificate
  CloudTls server;                  // the server's certificate and key

  static TestCertificates make(const std::filesystem::path& folder);
};

}  // namespace mirvak::testing
