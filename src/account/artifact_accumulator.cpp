/*
 * Groups the pieces of streamed documents by id: apply files each piece under its artifact, and
 * finish hands the results over and starts afresh. order_ holds each id once and artifacts_ holds
 * its record; both grow together in artifact_for.
 */
#include "account/artifact_accumulator.h"

#include <utility>

#include "base/white_space.h"

namespace mirvak {

Artifact& ArtifactAccumulator::artifact_for(const std::string& id, const char* title) {
  auto found = artifacts_.find(id);
  if (found != artifacts_.end()) return found->second;
  order_.push_back(id);
  return artifacts_.emplace(id, Artifact{id, title, ""}).first->second;
}

void ArtifactAccumulator::apply(const ChatStreamEvent& event) {
  if (const auto* open = std::get_if<ArtifactOpen>(&event)) {
    artifact_for(open->id, "").title = open->title;
  } else if (const auto* delta = std::get_if<ArtifactDelta>(&event)) {
    Artifact& artifact = artifact_for(delta->id, "Belge");
    if (delta->replace) artifact.content.clear();
    artifact.content += delta->delta;
  }
}

std::vector<Artifact> ArtifactAccumulator::finish() {
  std::vector<Artifact> finished;
  for (const auto& id : order_) {
    // Every id in order_ has its map entry, so the node is not empty and mapped() may be read.
    auto node = artifacts_.extract(id);
    if (!trim_white_space(node.mapped().content).empty())
      finished.push_back(std::move(node.mapped()));
  }
  order_.clear();
  artifacts_.clear();
  return finished;
}

}  // namespace mirvak
