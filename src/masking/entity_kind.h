#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace mirvak {

// The seven kinds of personal data, in their fixed order. Outside memory a kind is only ever its
// name ("kisi"), never a number.
enum class EntityKind : std::uint8_t { Tckn, Vkn, Tel, Esas, Kisi, Kurum, Adres };

inline constexpr std::array<EntityKind, 7> kAllEntityKinds = {
    EntityKind::Tckn, EntityKind::Vkn,   EntityKind::Tel,  EntityKind::Esas,
    EntityKind::Kisi, EntityKind::Kurum, EntityKind::Adres};

// The kind's one external form: lower-case ASCII ("tckn", ..., "adres").
std::string_view entity_kind_name(EntityKind kind);

// The kind whose name equals `name` byte for byte; none for any other text (other letter case,
// surrounding blanks and the empty text included).
std::optional<EntityKind> entity_kind_from_name(std::string_view name);

// The kind's part of a placeholder: "TCKN", "VKN", "TEL", "ESAS", "KİŞİ", "KURUM", "ADRES".
std::string_view placeholder_label(EntityKind kind);

// The label the user interface shows for the kind ("T.C. KİMLİK NO", "KİŞİ ADI", ...).
std::string_view kind_label(EntityKind kind);

// A set of kinds; only membership matters.
class EntityKindSet {
 public:
  EntityKindSet() = default;
  EntityKindSet(std::initializer_list<EntityKind> kinds) {
    for (EntityKind kind : kinds) insert(kind);
  }
  static EntityKindSet all() {
    EntityKindSet set;
    for (EntityKind kind : kAllEntityKinds) set.insert(kind);
    return set;
  }

  void insert(EntityKind kind) { bits_ |= bit(kind); }
  void erase(EntityKind kind) { bits_ &= static_cast<std::uint8_t>(~bit(kind)); }
  bool contains(EntityKind kind) const { return (bits_ & bit(kind)) != 0; }
  bool empty() const { return bits_ == 0; }

  bool operator==(const EntityKindSet&) const = default;

 private:
  static std::uint8_t bit(EntityKind kind) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(kind));
  }
  std::uint8_t bits_ = 0;
};

// JSON form: the name as a JSON string.
void to_json(Json& json, EntityKind kind);

// Decodes a JSON string that is exactly one of the seven names. A failure is Other holding the
// reader's description of what was found and what was expected.
Result<EntityKind> entity_kind_from_json(const Json& json);

// The description of the expected names for decoding errors: "one of `tckn`, `vkn`, ...".
std::string entity_kind_expectation();

}  // namespace mirvak
