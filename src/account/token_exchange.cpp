/*
 * Trades a sign-in code and its verifier for the session token in one POST. The answer passes a
 * size check, then parsing, then acceptance, and the first failing stage decides the error. Plain
 * copies of the secrets are wiped along the way: the JSON tree of the request, its text, the raw
 * answer and the parsed document.
 */
#include "account/token_exchange.h"

#include "account/cloud_answer.h"
#include "account/cloud_api.h"
#include "base/concat.h"
#include "base/json.h"
#include "base/json_reader.h"
#include "net/http_status.h"
#include "platform/wipe_json.h"

namespace mirvak {
namespace {

constexpr std::string_view kTokenPath = "/api/auth/desktop/token";

}  // namespace

std::optional<TokenResponse> parse_token_response(std::string_view body) {
  auto document = read_json_document(body);
  if (!document) return std::nullopt;
  Json& object = document->value;
  // The token is among the document's strings.
  struct Wiper {
    Json& value;
    // Runs on the early returns too. Being declared after the document, it is destroyed first,
    // while the strings it refers to still exist.
    ~Wiper() { wipe_json_strings(value); }
  } wiper{object};
  if (!object.is_object()) return std::nullopt;
  // With two "token" keys it would be unclear which value counts, so a repeat rejects the whole
  // answer.
  for (const std::string_view key : {"success", "token", "message"}) {
    if (document->repeated_keys.contains(key)) return std::nullopt;
  }

  TokenResponse response;
  const auto success = object.find("success");
  if (success == object.end() || !success->is_boolean()) return std::nullopt;
  response.success = success->get<bool>();
  if (const auto token = object.find("token"); token != object.end() && !token->is_null()) {
    if (!token->is_string()) return std::nullopt;
    // get_ref gives access to the document's own string; get<std::string>() would make another
    // plain copy of the token.
    response.token = Secret::take(token->get_ref<std::string&>());
  }
  if (const auto message = object.find("message"); message != object.end() && !message->is_null()) {
    if (!message->is_string()) return std::nullopt;
    response.message = message->get<std::string>();
  }
  return response;
}

Result<Secret> accept_token_response(int status, TokenResponse response) {
  // An empty token would be stored as a session that every later request fails with.
  const bool has_token = response.token && !response.token->empty();
  // All three must hold: status 200 with "success" false still fails, even when a token is
  // present.
  if (has_token && response.success && status >= 200 && status <= 299) {
    return std::move(*response.token);
  }
  if (response.message) return AppError::sign_in(std::move(*response.message));
  return AppError::sign_in(concat({"sunucu ", http_status_text(status), " döndürdü"}));
}

Result<Secret> exchange_sign_in_code(std::string_view api_base, std::string_view code,
                                     const Secret& verifier, std::string_view redirect_uri) {
  auto client = build_api_client();
  if (!client) return client.error();

  HttpRequest request;
  request.method = "POST";
  request.url = concat({api_base, kTokenPath});
  request.max_answer_bytes = kMaxTokenAnswerBytes;
  {
    Json body = Json::object();
    body["code"] = code;
    body["codeVerifier"] = verifier.expose_text();
    body["redirectUri"] = redirect_uri;
    request.json_body = body.dump();
    wipe_json_strings(body);
  }
  // Declared after json_body is set, because the destructor dereferences it, and before the
  // exchange, which is therefore destroyed before the body is wiped.
  struct BodyWiper {
    HttpRequest& request;
    ~BodyWiper() { wipe(*request.json_body); }
  } body_wiper{request};

  auto exchange = client->start(request);
  if (!exchange) return exchange.error();
  auto status = exchange->wait_head();
  if (!status) return status.error();
  auto answer = exchange->read_body();
  if (!answer) return answer.error();
  // A failed size check skips the parsing but does not return yet, so that the raw answer is wiped
  // before either error leaves.
  auto size = check_cloud_answer_size(*answer);
  auto response = size ? parse_token_response(*answer) : std::nullopt;
  wipe(*answer);
  if (!size) return size.error();
  if (!response) return AppError::network(std::string(client_error_kind::kDecoding));
  // The status is judged after parsing, so a refusal with a readable body can bring its own
  // message.
  return accept_token_response(**status, std::move(*response));
}

}  // namespace mirvak
