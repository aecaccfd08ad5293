/*
 * Builds a short certificate chain with the openssl program: a self-signed authority, then a
 * server key and request, then the server certificate signed by that authority. Each command reads
 * files the earlier ones left in the folder, so their order is fixed, and the first that fails
 * throws with openssl's error output.
 */
#include "support/test_certificates.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace mirvak::testing {
namespace {

void run_openssl(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
  std::vector<std::string> command = {"openssl"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const ProgramRun run = run_program(command, folder);
  if (run.exit_code != 0) throw std::runtime_error("openssl failed: " + run.err);
}

}  // namespace

TestCertificates TestCertificates::make(const std::filesystem::path& folder) {
  const auto path = [&](const char* name) { return (folder / name).string(); };
  run_openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
               "-nodes", "-days", "2", "-subj", "/CN=Mirvak Test Authority", "-keyout",
               path("authority.key"), "-out", path("authority.pem")},
              folder);
  run_openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
               "-subj", "/CN=127.0.0.1", "-keyout", path("server.key"), "-out", path("server.csr")},
              folder);
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // openssl reads it. Clients check an IP address against subjectAltName, hence the IP entry
  // beside the CN.
  std::ofstream(folder / "server.ext") << "subjectAltName=IP:127.0.0.1\n"
                                       << "extendedKeyUsage=serverAuth\n";
  run_openssl({"x509", "-req", "-in", path("server.csr"), "-CA", path("authority.pem"), "-CAkey",
               path("authority.key"), "-CAcreateserial", "-days", "2", "-extfile",
               path("server.ext"), "-out", path("server.pem")},
              folder);
  return {folder / "authority.pem", CloudTls{path("server.pem"), path("server.key")}};
}

}  // namespace mirvak::testing
