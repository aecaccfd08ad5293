#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace mirvak {

// The court-decision requests of the cloud and the reading of their answers.

inline constexpr std::string_view kDecisionSearchPath = "/api/AI/court-decisions/search";

// Searches return at most this many decisions.
inline constexpr int kDecisionSearchSize = 20;

// The answer bounds: a search holds twenty excerpts; a decision's full text as HTML runs to a few
// hundred KiB for the longest, and the bound leaves it far more room.
inline constexpr std::size_t kMaxDecisionSearchBytes = 8 * 1024 * 1024;
inline constexpr std::size_t kMaxDecisionDetailBytes = 16 * 1024 * 1024;

// The search request: {"soru", "size", "aramaTipi", ["kararTarihiBaslangic"],
// ["kararTarihiBitis"]}, the query trimmed of white space, a year range only for the years given
// ("2015-01-01" to "2020-12-31"). Other "arama en az 3 karakter olmalı" when the trimmed query has
// fewer than three characters.
Result<Json> decision_search_body(std::string_view query, std::optional<std::uint16_t> from_year,
                                  std::optional<std::uint16_t> to_year);

// Whether every character of `id` is an ASCII letter, digit, "-" or "_" (the empty id is).
bool is_decision_id(std::string_view id);

// "/api/AI/court-decisions/{id}/detail". Other "geçersiz karar kimliği" when `id` is not a
// decision id, so nothing that would need escaping reaches the path.
Result<std::string> decision_detail_path(std::string_view id);

// The texts among the decision's "daire", "esasNo", "kararNo" and "kararTarihi", in that order.
std::vector<std::string> decision_citation_parts(const Json& decision);

// One court decision as the page shows it.
struct DecisionDetail {
  std::string id;
  std::string citation;
  std::string text;  // plain text, lines separated by "\n"

  bool operator==(const DecisionDetail&) const = default;
};

// The decision `id` from the cloud's detail answer: the ready "citationFormat" of the answer, or
// of its "decisionDetail" only when the answer has none, else the citation parts joined with
// " · "; the text of the decision's "html". Missing or mistyped pieces give empty texts.
DecisionDetail decision_detail_from_answer(std::string_view id, const Json& answer);

}  // namespace mirvak
