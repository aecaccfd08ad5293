/*
 * Empties the strings of a JSON tree using an explicit stack of pointers.
 */
#include "platform/wipe_json.h"

#include <vector>

#include "platform/secret.h"

namespace mirvak {

void wipe_json_strings(Json& root) {
  std::vector<Json*> pending{&root};
  while (!pending.empty()) {
    Json& value = *pending.back();
    pending.pop_back();
    if (value.is_string()) {
      wipe(value.get_ref<std::string&>());
    } else if (value.is_structured()) {
      // These pointers stay valid because wiping never adds or removes elements.
      for (auto& item : value) pending.push_back(&item);
    }
  }
}

}  // namespace mirvak
