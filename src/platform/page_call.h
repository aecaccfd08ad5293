#pragma once

#include <memory>
#include <string>

#include "base/app_error.h"
#include "base/json.h"

namespace mirvak {

// The shell's one-shot reply channel of a call. The dispatcher answers each call once,
// possibly from a worker thread; implementations must be safe to answer from any thread.
class Responder {
 public:
  virtual ~Responder() = default;
  // Resolves the page's call with a JSON text.
  virtual void resolve(std::string json_text) = 0;
  // Rejects the page's call with `error`: the page receives its message and its kind.
  virtual void reject(const AppError& error) = 0;
};

// One command call of the page.
struct CommandCall {
  std::string name;
  Json arguments;
  std::shared_ptr<Responder> responder;
};

}  // namespace mirvak
