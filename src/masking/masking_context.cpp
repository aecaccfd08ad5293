/*
 * Writes a dictionary entry as a fresh JSON object, dropping earlier content.
 */
#include "masking/masking_context.h"

namespace mirvak {

void to_json(Json& json, const DictionaryEntry& entry) {
  json = Json::object();
  json["value"] = entry.value;
  json["kind"] = entry.kind;
}

}  // namespace mirvak
