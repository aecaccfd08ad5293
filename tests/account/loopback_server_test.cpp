#include "account/loopback_server.h"

#include <arpa/inet.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/raw_tcp_client.h"
#include "support/test_clock.h"

namespace mirvak {
namespace {

using testing::body_of;
using testing::raw_get;
using testing::RawTcpClient;
using testing::status_line_of;

constexpr std::string_view kState = "the-attempts-state";
constexpr std::string_view kNotFoundPage =
    "<!doctype html><meta charset=utf-8><title>Mirvak AI Verovuzo</title><body "
    "style=\"font:15px "
    "system-ui;display:grid;place-items:center;height:90vh;color:#0f3433\"><p></p>";

// How a request sent as another user of the machine ended.
enum class ForeignRequest { ClosedUnanswered, Answered, NotSent };

// Sends `request` to the listener at `port` from a child process that runs as `uid`, and reads
// until the server closes. REQUIRES: root, to take on another user id.
ForeignRequest request_as_user(std::uint16_t port, std::string_view request, uid_t uid) {
  const pid_t child = ::fork();
  if (child == 0) {
    // Only system calls from here: the parent has other threads.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
        ::setresuid(uid, uid, uid) != 0) {
      ::_exit(static_cast<int>(ForeignRequest::NotSent));
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const timeval patience{60, 0};
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience) != 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size())) {
      ::_exit(static_cast<int>(ForeignRequest::NotSent));
    }
    char byte = 0;
    const ssize_t count = ::recv(fd, &byte, 1, 0);
    // Closed with the request unread, the connection ends in a reset.
    const bool closed = count == 0 || (count < 0 && errno == ECONNRESET);
    ::_exit(static_cast<int>(count > 0 ? ForeignRequest::Answered
                             : closed  ? ForeignRequest::ClosedUnanswered
                                       : ForeignRequest::NotSent));
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return ForeignRequest::NotSent;
  }
  return static_cast<ForeignRequest>(WEXITSTATUS(status));
}

// A clock whose two readings move apart: each read of either moves the UTC time by `wall_step`
// and the monotonic reading by `steady_step`, as when the system's clock is set meanwhile.
class SplitClock final : public Clock {
 public:
  SplitClock(std::chrono::seconds wall_step, std::chrono::seconds steady_step)
      : wall_step_(wall_step), steady_step_(steady_step) {}
  UtcTime now() const override {
    std::lock_guard lock(mutex_);
    ++reads_;
    wall_ += wall_step_;
    return wall_;
  }
  SteadyTime steady_now() const override {
    std::lock_guard lock(mutex_);
    ++reads_;
    steady_ += steady_step_;
    return steady_;
  }
  int reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
  }

 private:
  const std::chrono::seconds wall_step_;
  const std::chrono::seconds steady_step_;
  mutable std::mutex mutex_;
  mutable UtcTime wall_{std::chrono::seconds(1'700'000'000)};  // guarded by mutex_
  mutable SteadyTime steady_{};                                // guarded by mutex_
  mutable int reads_ = 0;                                      // guarded by mutex_
};

// One attempt's listener, served on a thread of its own as the sign-in wait does.
class LoopbackServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = LoopbackListener::open();
    ASSERT_TRUE(opened) << opened.error().text();
    listener_.emplace(std::move(*opened));
  }

  std::uint16_t port() const { return listener_->port(); }

  std::future<Result<LoopbackCallback>> serve(const Clock& clock) {
    return std::async(std::launch::async, [this, &clock] {
      return serve_loopback_callback(*listener_, cancel_, kState, clock);
    });
  }

  std::optional<LoopbackListener> listener_;
  CancelSignal cancel_;
  testing::TestClock still_clock_;
};

TEST_F(LoopbackServerTest, StrayRequestsGet404AndTheAttemptsCallbackEndsTheWait) {
  // Queued before the wait starts: served once it runs.
  RawTcpClient early(port());
  early.send("GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  auto outcome = serve(still_clock_);
  const std::string early_answer = early.read_all();
  EXPECT_EQ(status_line_of(early_answer), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(body_of(early_answer), kNotFoundPage);

  const char* strays[] = {
      "/callback?code=c1&state=another-attempt",      // a foreign state is no callback here
      "/callback?error=access_denied&state=another",  // nor is a foreign refusal
      "/callback?state=the-attempts-state",           // neither code nor error
      "/callback/?code=c1&state=the-attempts-state",
  };
  for (const char* target : strays) {
    SCOPED_TRACE(target);
    EXPECT_EQ(status_line_of(raw_get(port(), target)), "HTTP/1.1 404 Not Found");
  }
  {
    SCOPED_TRACE("POST");
    RawTcpClient post(port());
    post.send(
        "POST /callback?code=c1&state=the-attempts-state HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(status_line_of(post.read_all()), "HTTP/1.1 404 Not Found");
  }

  const std::string answer = raw_get(port(), "/callback?code=the%2Bcode&state=the-attempts-state");
  EXPECT_EQ(status_line_of(answer), "HTTP/1.1 200 OK");
  EXPECT_NE(body_of(answer).find("Giriş tamamlandı."), std::string::npos);
  auto callback = outcome.get();
  ASSERT_TRUE(callback) << callback.error().text();
  EXPECT_EQ(*callback,
            (LoopbackCallback{LoopbackCallback::Kind::Code, "the+code", std::string(kState)}));
  // The listener stays with its owner.
  EXPECT_TRUE(listener_->is_open());
}

TEST_F(LoopbackServerTest, RefusalInTheBrowserEndsTheWaitWithItsPage) {
  auto outcome = serve(still_clock_);
  const std::string answer =
      raw_get(port(), "/callback?error=access_denied&state=the-attempts-state");
  EXPECT_EQ(status_line_of(answer), "HTTP/1.1 200 OK");
  EXPECT_NE(body_of(answer).find("<p>Giriş iptal edildi. Bu sekmeyi kapatabilirsiniz.</p>"),
            std::string::npos);
  auto callback = outcome.get();
  ASSERT_TRUE(callback);
  EXPECT_EQ(*callback, (LoopbackCallback{LoopbackCallback::Kind::Denied, "", std::string(kState)}));
}

TEST_F(LoopbackServerTest, RequestsAreJudgedAtTheirEndOfInputOrFullBuffer) {
  struct Case {
    const char* label;
    std::string request;
    bool close_sending;
  };
  std::string long_request = "GET /callback?code=c&state=the-attempts-state HTTP/1.1\r\nX-Pad: ";
  long_request.resize(8192, 'a');  // no blank line: the first 8192 bytes are the request
  const Case cases[] = {
      {"peer closes after the request line",
       "GET /callback?code=c&state=the-attempts-state HTTP/1.1\r\n", true},
      {"8192 bytes without a blank line", long_request, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto outcome = serve(still_clock_);
    RawTcpClient browser(port());
    browser.send(c.request);
    if (c.close_sending) browser.close_sending();
    EXPECT_EQ(status_line_of(browser.read_all()), "HTTP/1.1 200 OK");
    auto callback = outcome.get();
    ASSERT_TRUE(callback) << callback.error().text();
    EXPECT_EQ(callback->code, "c");
  }
}

TEST_F(LoopbackServerTest, AConnectionThatResetsOrStaysSilentOnlyLosesItself) {
  // Each moment the server looks at the clock, a second passes: a silent connection runs out
  // of its request time long before the attempt runs out of its wait.
  testing::SteppingClock clock(std::chrono::seconds(1));
  auto outcome = serve(clock);

  RawTcpClient resetting(port());
  resetting.send("GET /callback?code=c&sta");
  resetting.reset();
  RawTcpClient silent(port());
  const std::string answer = raw_get(port(), "/callback?code=c&state=the-attempts-state");
  EXPECT_EQ(status_line_of(answer), "HTTP/1.1 200 OK");
  EXPECT_EQ(silent.read_all(), "");  // closed without an answer
  auto callback = outcome.get();
  ASSERT_TRUE(callback) << callback.error().text();
  EXPECT_EQ(callback->code, "c");
}

TEST_F(LoopbackServerTest, AnotherUsersCallbackIsClosedUnansweredAndTheWaitGoesOn) {
  // Another user who read the sign-in address off the process list brought back a code of
  // their own account, and the application stored their session.
  if (::geteuid() != 0) GTEST_SKIP() << "taking on another user id needs root";
  auto outcome = serve(still_clock_);
  EXPECT_EQ(request_as_user(port(),
                            "GET /callback?code=their-code&state=the-attempts-state HTTP/1.1\r\n"
                            "Host: 127.0.0.1\r\n\r\n",
                            65534),
            ForeignRequest::ClosedUnanswered);
  ASSERT_EQ(outcome.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  const std::string answer = raw_get(port(), "/callback?code=our-code&state=the-attempts-state");
  EXPECT_EQ(status_line_of(answer), "HTTP/1.1 200 OK");
  auto callback = outcome.get();
  ASSERT_TRUE(callback) << callback.error().text();
  EXPECT_EQ(callback->code, "our-code");
}

TEST_F(LoopbackServerTest, IdleConnectionsDoNotHoldBackTheCallback) {
  // Connections were read one after another: six silent ones held the callback for 30 s.
  // The clock stands still here, so no silent connection ever runs out of its time.
  std::vector<std::unique_ptr<RawTcpClient>> idle;
  for (int i = 0; i < 6; ++i) idle.push_back(std::make_unique<RawTcpClient>(port()));
  idle.front()->send("GET /callback?code=c&state=the-att");  // a request that never ends
  auto outcome = serve(still_clock_);
  for (int i = 0; i < 3; ++i) idle.push_back(std::make_unique<RawTcpClient>(port()));

  const std::string answer = raw_get(port(), "/callback?code=c&state=the-attempts-state");
  EXPECT_EQ(status_line_of(answer), "HTTP/1.1 200 OK");
  cancel_.signal();  // ends a wait that the callback did not end
  auto callback = outcome.get();
  ASSERT_TRUE(callback) << callback.error().text();
  EXPECT_EQ(callback->code, "c");
  for (const auto& connection : idle) EXPECT_EQ(connection->read_all(), "");
}

TEST_F(LoopbackServerTest, ConnectionsBeyondThoseReadAtOnceAreServedWhenRoomIsMade) {
  // More silent connections than the server reads side by side, all queued before the
  // callback: each moment the server looks at the clock a second passes, so the silent ones
  // run out of their request time and the queue moves on.
  testing::SteppingClock clock(std::chrono::seconds(1));
  std::vector<std::unique_ptr<RawTcpClient>> idle;
  for (int i = 0; i < 40; ++i) idle.push_back(std::make_unique<RawTcpClient>(port()));
  auto outcome = serve(clock);
  const std::string answer = raw_get(port(), "/callback?code=c&state=the-attempts-state");
  EXPECT_EQ(status_line_of(answer), "HTTP/1.1 200 OK");
  auto callback = outcome.get();
  ASSERT_TRUE(callback) << callback.error().text();
}

TEST_F(LoopbackServerTest, CancellationEndsTheWaitBeforeOrWhileItRuns) {
  cancel_.signal();
  auto before = serve(still_clock_).get();
  ASSERT_FALSE(before);
  EXPECT_EQ(before.error(), AppError::sign_in("giriş iptal edildi"));

  auto during = serve(still_clock_);
  EXPECT_EQ(status_line_of(raw_get(port(), "/favicon.ico")), "HTTP/1.1 404 Not Found");
  cancel_.signal();
  auto outcome = during.get();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), AppError::sign_in("giriş iptal edildi"));
}

TEST_F(LoopbackServerTest, TheWaitEndsWhenTheBrowserNeverComesBack) {
  testing::SteppingClock clock(std::chrono::seconds(100));
  RawTcpClient silent(port());  // holds the server, as a spare browser connection does
  auto outcome = serve(clock).get();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), AppError::sign_in("tarayıcıdan yanıt gelmedi, süre doldu"));
}

TEST_F(LoopbackServerTest, TheTimeLimitsRunOnTheMonotonicClockNotTheSystemsTime) {
  {
    // The system's time jumps an hour at every look, both ways: neither the wait nor a silent
    // connection runs out.
    for (const auto jump : {std::chrono::hours(1), -std::chrono::hours(1)}) {
      SCOPED_TRACE(jump.count());
      SplitClock clock(jump, std::chrono::seconds(0));
      RawTcpClient silent(port());
      auto outcome = serve(clock);
      while (clock.reads() < 50) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ASSERT_EQ(outcome.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
      silent.send("GET /callback?code=c&state=the-attempts-state HTTP/1.1\r\n\r\n");
      EXPECT_EQ(status_line_of(silent.read_all()), "HTTP/1.1 200 OK");
      auto callback = outcome.get();
      ASSERT_TRUE(callback) << callback.error().text();
      EXPECT_EQ(callback->code, "c");
    }
  }
  {
    // The monotonic reading runs while the system's time stands still: the wait ends.
    SplitClock clock(std::chrono::seconds(0), std::chrono::seconds(100));
    RawTcpClient silent(port());
    auto outcome = serve(clock).get();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), AppError::sign_in("tarayıcıdan yanıt gelmedi, süre doldu"));
  }
}

}  // namespace
}  // namespace mirvak
