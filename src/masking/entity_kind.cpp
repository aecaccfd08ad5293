/*
 * Maps each kind to its texts and back through one constant table. Writing indexes the table by
 * the kind's value; reading goes the other way and compares a name with each kind's in turn. The
 * JSON functions rest on these two, so the reader accepts whatever the writer produces, and its
 * error messages list the names from the same table.
 */
#include "masking/entity_kind.h"

#include <string>

#include "base/concat.h"

namespace mirvak {
namespace {

struct KindText {
  std::string_view name;
  std::string_view placeholder;
  std::string_view display;
};

// Indexed by the kind's order.
constexpr std::array<KindText, 7> kKindTexts = {{
    {"tckn", "TCKN", "T.C. KİMLİK NO"},
    {"vkn", "VKN", "VERGİ NO / IBAN"},
    {"tel", "TEL", "TELEFON / E-POSTA"},
    {"esas", "ESAS", "ESAS NO"},
    {"kisi", "KİŞİ", "KİŞİ ADI"},
    {"kurum", "KURUM", "KURUM"},
    {"adres", "ADRES", "ADRES"},
}};

// REQUIRES: `kind` is one of the seven enumerators, as the index is not checked. Rows must stay in
// enum order: Kisi has value 4 and so reads the fifth row.
const KindText& texts_of(EntityKind kind) { return kKindTexts[static_cast<std::size_t>(kind)]; }

}  // namespace

std::string_view entity_kind_name(EntityKind kind) { return texts_of(kind).name; }

std::optional<EntityKind> entity_kind_from_name(std::string_view name) {
  for (EntityKind kind : kAllEntityKinds) {
    if (texts_of(kind).name == name) return kind;
  }
  return std::nullopt;
}

std::string_view placeholder_label(EntityKind kind) { return texts_of(kind).placeholder; }

std::string_view kind_label(EntityKind kind) { return texts_of(kind).display; }

void to_json(Json& json, EntityKind kind) { json = std::string(entity_kind_name(kind)); }

std::string entity_kind_expectation() {
  std::string text = "one of ";
  for (std::size_t i = 0; i < kAllEntityKinds.size(); ++i) {
    if (i > 0) text += ", ";
    text += concat({"`", entity_kind_name(kAllEntityKinds[i]), "`"});
  }
  return text;
}

Result<EntityKind> entity_kind_from_json(const Json& json) {
  if (!json.is_string()) {
    return AppError::other(
        concat({"invalid type: ", json.type_name(), ", expected ", entity_kind_expectation()}));
  }
  const auto& name = json.get_ref<const std::string&>();
  if (auto kind = entity_kind_from_name(name)) return *kind;
  // dump quotes the text as JSON; its `replace` handler substitutes invalid UTF-8, where the
  // default one would throw.
  return AppError::other(
      concat({"unknown variant ", json.dump(-1, ' ', false, Json::error_handler_t::replace),
              ", expected ", entity_kind_expectation()}));
}

}  // namespace mirvak
