#pragma once

#include <map>
#include <string>
#include <vector>

#include "account/chat_records.h"
#include "account/chat_stream.h"

namespace mirvak {

// The documents the assistant writes during one reply, gathered from the stream's artifact
// events in the order their ids first appeared.
class ArtifactAccumulator {
 public:
  // Folds one event in: an open adds or retitles the artifact; a delta adds it (titled "Belge")
  // when new, empties it first when `replace`, then appends. Other events change nothing, a
  // close included: a later delta still appends.
  void apply(const ChatStreamEvent& event);

  // The artifacts whose content is not blank (content kept untrimmed), in first-appearance
  // order. Leaves the accumulator empty.
  std::vector<Artifact> finish();

 private:
  Artifact& artifact_for(const std::string& id, const char* title);

  std::vector<std::string> order_;
  std::map<std::string, Artifact> artifacts_;
};

}  // namespace mirvak
