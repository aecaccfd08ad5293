#include "support/loopback_server.h"

#include <future>
#include <memory>
#include <stdexcept>

namespace mirvak::testing {

int serve_on_loopback(httplib::Server& server, std::thread& thread) {
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) throw std::runtime_error("no free port on 127.0.0.1");
  // The loop makes its task queue once, right after it has marked itself running: that call
  // tells us it has begun.
  auto running = std::make_shared<std::promise<void>>();
  server.new_task_queue = [running, make_queue = server.new_task_queue] {
    httplib::TaskQueue* queue = make_queue();
    running->set_value();
    return queue;
  };
  auto begun = running->get_future();
  thread = std::thread([&server] { server.listen_after_bind(); });
  begun.wait();
  return port;
}

}  // namespace mirvak::testing
