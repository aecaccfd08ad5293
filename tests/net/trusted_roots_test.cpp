/*
 * Runs real TLS handshakes against local servers whose certificate comes from an authority made
 * for the test, to show which clients accept it and where they let a redirect lead. Trust is
 * switched on by pointing `SSL_CERT_FILE` at that authority's file for the rest of a test, and a
 * client is built after that wherever the trust is needed. The servers' request logs then prove
 * that a refused connection or redirect never arrived as a request. The last test needs no server:
 * it counts the certificates in the built-in list.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "account/cloud_api.h"
#include "net/builtin_roots.h"
#include "net/http_client.h"
#include "support/fake_cloud.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"
#include "support/vault_test_support.h"

namespace mirvak {
namespace {

using testing::ScopedVariable;

using testing::CloudAnswer;
using testing::FakeCloud;
using testing::TestCertificates;

// Builds a new client for each call, so a change of the environment between two calls can take
// effect. A failure to build, to start or to get the head comes out as the same kind of error; the
// inner optional is empty only for a cancelled wait, and no cancellation is passed here.
Result<std::optional<int>> status_of(TrustedRoots roots, const std::string& url) {
  ClientSettings settings = api_client_settings();
  settings.roots = roots;
  auto client = HttpClient::build(settings);
  if (!client) return client.error();
  auto exchange = client->start(HttpRequest::to(url));
  if (!exchange) return exchange.error();
  return exchange->wait_head();
}

// The order matters: both clients are tried before the variable is set, which shows that the later
// success comes from the store and not from the server's certificate alone.
TEST(TrustedRoots, CloudClientTrustsOnlyItsBuiltInListAndTheUpdaterTheSystemStore) {
  testing::TempDir folder;
  const TestCertificates certificates = TestCertificates::make(folder.path());
  FakeCloud cloud(certificates.server);
  cloud.answer("GET", "/api/User", CloudAnswer::json(200, {{"id", 1}}));
  const std::string url = cloud.base_url() + "/api/User";
  // A failed handshake is reported as a failure to send, because no request has gone out yet.
  const AppError refused = AppError::network("error sending request for url (" + url + ")");

  // Not trusted anywhere: both refuse.
  for (const TrustedRoots roots : {TrustedRoots::BuiltIn, TrustedRoots::System}) {
    auto status = status_of(roots, url);
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error(), refused);
  }

  // The system store trusts the test authority: only the updater's client follows it.
  ScopedVariable system_store("SSL_CERT_FILE", certificates.authority.string());
  // Same server and same URL as before; only the environment has changed, and this client must not
  // notice it.
  auto cloud_client = status_of(TrustedRoots::BuiltIn, url);
  ASSERT_FALSE(cloud_client.has_value());
  EXPECT_EQ(cloud_client.error(), refused);
  auto updater_client = status_of(TrustedRoots::System, url);
  ASSERT_TRUE(updater_client.has_value()) << ::testing::PrintToString(updater_client.error());
  EXPECT_EQ(*updater_client, 200);
  // Four attempts were made in all; the three refused ones ended in the handshake, before the
  // server could log a request.
  EXPECT_EQ(cloud.requests().size(), 1u) << "only the trusting client got through";
}

TEST(HttpsRedirect, ToPlainHttpIsRefusedAndToHttpsFollowed) {
  // Followed to plain http, a request and its answer were open to anyone on the path.
  testing::TempDir folder;
  const TestCertificates certificates = TestCertificates::make(folder.path());
  FakeCloud secure(certificates.server);
  FakeCloud plain;
  // The plain server has an answer ready, so following the redirect would give a 200 and fail the
  // test, not an error that looks like a refusal.
  plain.answer("GET", "/hedef", CloudAnswer::json(200, {{"token", "sahte"}}));
  secure.answer("GET", "/guncelleme", CloudAnswer::redirect(302, plain.base_url() + "/hedef"));
  secure.answer("GET", "/guvenli", CloudAnswer::redirect(302, secure.base_url() + "/tamam"));
  secure.answer("GET", "/tamam", CloudAnswer::text(200, "tamam"));
  // The mirror shows the same certificate as the first server, so a refusal to go there can only
  // come from the origin rule.
  FakeCloud mirror(certificates.server);
  mirror.answer("GET", "/paket", CloudAnswer::text(200, "paket"));
  secure.answer("GET", "/aynaya", CloudAnswer::redirect(302, mirror.base_url() + "/paket"));
  ScopedVariable system_store("SSL_CERT_FILE", certificates.authority.string());
  // The updater's rule: its downloads may move on to another host.
  ClientSettings settings = api_client_settings();
  // The test authority is in the system store alone; with the built-in list even the first request
  // would fail.
  settings.roots = TrustedRoots::System;
  settings.redirects = RedirectScope::AnyOrigin;
  auto client = HttpClient::build(settings);
  ASSERT_TRUE(client.has_value());

  auto exchange = client->start(HttpRequest::to(secure.base_url() + "/guncelleme"));
  ASSERT_TRUE(exchange.has_value());
  auto head = exchange->wait_head();
  ASSERT_FALSE(head.has_value());
  // The error names the URL first asked for, not the target of the redirect.
  EXPECT_EQ(head.error(), AppError::network("error following redirect for url (" +
                                            secure.base_url() + "/guncelleme)"));
  EXPECT_TRUE(plain.requests().empty());

  // https to https goes on, to another host too.
  exchange = client->start(HttpRequest::to(secure.base_url() + "/guvenli"));
  ASSERT_TRUE(exchange.has_value());
  ASSERT_EQ(exchange->wait_head().value(), 200);
  EXPECT_EQ(exchange->read_body().value(), "tamam");
  exchange = client->start(HttpRequest::to(secure.base_url() + "/aynaya"));
  ASSERT_TRUE(exchange.has_value());
  ASSERT_EQ(exchange->wait_head().value(), 200);
  EXPECT_EQ(exchange->read_body().value(), "paket");

  // The cloud's clients stay on the origin they asked.
  settings.redirects = RedirectScope::SameOrigin;
  // The scope is fixed when a client is built, so a second one is needed. It keeps the system
  // roots, which leaves the scope as the only difference.
  client = HttpClient::build(settings);
  ASSERT_TRUE(client.has_value());
  exchange = client->start(HttpRequest::to(secure.base_url() + "/aynaya"));
  ASSERT_TRUE(exchange.has_value());
  auto refused = exchange->wait_head();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), AppError::network("error following redirect for url (" +
                                               secure.base_url() + "/aynaya)"));
  // The one request is the download followed above; the refused redirect adds none.
  EXPECT_EQ(mirror.requests().size(), 1u) << "only the updater's client went there";
}

TEST(TrustedRoots, BuiltInListHoldsTheMozillaRootSet) {
  const std::string_view roots = builtin_root_certificates();
  std::size_t count = 0;
  // Each search starts one character past the last match, or it would find the same header for
  // ever.
  for (auto at = roots.find("-----BEGIN CERTIFICATE-----"); at != std::string_view::npos;
       at = roots.find("-----BEGIN CERTIFICATE-----", at + 1)) {
    ++count;
  }
  // A lower bound, so the list may gain or lose roots without breaking the test, while a truncated
  // or empty one fails.
  EXPECT_GE(count, 100u);
  EXPECT_NE(roots.find("-----END CERTIFICATE-----"), std::string_view::npos);
}

}  // namespace
}  // namespace mirvak
