#include "account/cloud_answer.h"

#include "base/json_depth.h"
#include "base/json_reader.h"
#include "net/http_client.h"

namespace mirvak {

Result<void> check_cloud_answer_size(std::string_view body) {
  if (json_values_within(body, kMaxCloudAnswerValues)) return ok();
  return AppError::network(std::string(kAnswerTooLargeText));
}

Result<Json> cloud_answer_json(std::string_view body) {
  if (auto size = check_cloud_answer_size(body); !size) return size.error();
  auto document = read_json_document(body);
  if (document) return std::move(document->value);
  // Only a refused answer is looked at again, to tell one nested too deep from one that is not
  // JSON at all.
  if (!json_nesting_within(body, kMaxJsonNesting)) {
    return AppError::network(std::string(client_error_kind::kDecoding));
  }
  return Json(nullptr);
}

}  // namespace mirvak
