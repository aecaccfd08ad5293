/*
 * Builds the requests for court decisions and reads a detail answer into a DecisionDetail; no
 * network access happens here. The request builders check their input and return an error before a
 * body or path exists. The reading side never fails: it looks up each field through member, which
 * gives null for a missing key or a non-object, and falls back to other fields or empty text.
 */
#include "account/court_decisions.h"

#include <string>

#include "account/html_to_text.h"
#include "base/concat.h"
#include "base/utf8.h"
#include "base/white_space.h"

namespace mirvak {
namespace {

constexpr std::size_t kMinQueryChars = 3;
constexpr std::string_view kCitationSeparator = " · ";

// The value under `key` when `value` is an object holding it, else null.
const Json* member(const Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  // Points into `value`, so it is valid only while that JSON lives unchanged.
  return found == value.end() ? nullptr : &*found;
}

}  // namespace

Result<Json> decision_search_body(std::string_view query, std::optional<std::uint16_t> from_year,
                                  std::optional<std::uint16_t> to_year) {
  // The check below asks whether the first two code points already make up the whole text. "çğ" is
  // 4 bytes and so are its first two code points, so it is refused; "çğü" has 6 bytes against 4
  // and passes.
  const std::string_view trimmed = trim_white_space(query);
  // Characters, not bytes: "çğü" is long enough.
  if (first_code_points(trimmed, kMinQueryChars - 1).size() == trimmed.size()) {
    return AppError::other(
        concat({"arama en az ", std::to_string(kMinQueryChars), " karakter olmalı"}));
  }
  Json body = Json::object();
  body["soru"] = std::string(trimmed);
  body["size"] = kDecisionSearchSize;
  body["aramaTipi"] = "karar_arama";
  if (from_year) body["kararTarihiBaslangic"] = concat({std::to_string(*from_year), "-01-01"});
  if (to_year) body["kararTarihiBitis"] = concat({std::to_string(*to_year), "-12-31"});
  return body;
}

bool is_decision_id(std::string_view id) {
  for (char c : id) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

Result<std::string> decision_detail_path(std::string_view id) {
  // Neither "/" nor "." nor "%" passes, so an id cannot add or climb path segments.
  if (!is_decision_id(id)) return AppError::other("geçersiz karar kimliği");
  return concat({"/api/AI/court-decisions/", id, "/detail"});
}

std::vector<std::string> decision_citation_parts(const Json& decision) {
  std::vector<std::string> parts;
  for (std::string_view key : {"daire", "esasNo", "kararNo", "kararTarihi"}) {
    const Json* value = member(decision, key);
    if (value && value->is_string()) parts.push_back(value->get<std::string>());
  }
  return parts;
}

DecisionDetail decision_detail_from_answer(std::string_view id, const Json& answer) {
  // A null JSON that stands in for a missing decision; being static, it can be bound to the
  // reference below, and member finds nothing in it.
  static const Json kNone;
  const Json* decision_value = member(answer, "decisionDetail");
  const Json& decision = decision_value ? *decision_value : kNone;

  // A top-level "citationFormat" of any type hides the decision's own.
  const Json* ready = member(answer, "citationFormat");
  if (!ready) ready = member(decision, "citationFormat");
  std::string citation;
  if (ready && ready->is_string()) {
    citation = ready->get<std::string>();
  } else {
    const auto parts = decision_citation_parts(decision);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      // Absent parts were left out of the list, so a decision with only "daire" and "kararNo" gets
      // one separator, not an empty gap.
      if (i > 0) citation.append(kCitationSeparator);
      citation.append(parts[i]);
    }
  }

  const Json* html = member(decision, "html");
  std::string text =
      html && html->is_string() ? html_to_text(html->get_ref<const std::string&>()) : std::string();
  return DecisionDetail{std::string(id), std::move(citation), std::move(text)};
}

}  // namespace mirvak
