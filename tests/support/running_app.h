#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/json.h"
#include "support/driven_process.h"

namespace mirvak::testing {

// One start of the real application, driven like a person would through its page: wait for a
// text or an element, click a button by its label, type into a field, tick a box, take a
// screenshot. Made by AppWorld::start(). Every wait gives up after a generous limit (a hang, not
// a slow machine) and then reports the page's visible text.
//
// Buttons are found by what a person reads on them: their text, or their accessible label.
// Actions answer an AssertionResult so a test writes ASSERT_TRUE(app->click("Kasayı aç")).
class RunningApp {
 public:
  explicit RunningApp(const DrivenProcess::Options& options);

  // Runs `script` (the body of an async function) in the page; {"value": ...} or {"error": ...}.
  Json evaluate(const std::string& script);
  // Calls a command of the core as the page does: {"value": answer} or {"error": the core's text}.
  Json invoke(const std::string& command, const Json& arguments = Json::object());

  // Waits until the page shows `text` (white space runs count as one space).
  ::testing::AssertionResult wait_for_text(const std::string& text);
  // Waits until the page no longer shows `text`.
  ::testing::AssertionResult wait_for_text_gone(const std::string& text);
  // Waits until an element matching the CSS selector is in the page and visible.
  ::testing::AssertionResult wait_for(const std::string& selector);
  // Waits until the core's answer to `command` holds `expected` under `key` (compared as
  // compact JSON): for what the page stores after it already shows it.
  ::testing::AssertionResult wait_for_answer(const std::string& command, const std::string& key,
                                             const Json& expected,
                                             const Json& arguments = Json::object());
  // True when the page shows `text` now.
  bool shows_text(const std::string& text);

  // "enabled", "disabled" or "absent": the visible button with this text or accessible label.
  std::string button_state(const std::string& label);
  // Waits until the visible button with this text or accessible label is there, enabled or not.
  ::testing::AssertionResult wait_for_button(const std::string& label);
  // Waits for the enabled button with this text or accessible label and clicks it.
  ::testing::AssertionResult click(const std::string& label);
  // Waits for the element matching `selector` and clicks it.
  ::testing::AssertionResult click_element(const std::string& selector);
  // Waits for the field matching `selector` and replaces its text as typing would.
  ::testing::AssertionResult type(const std::string& selector, const std::string& text);
  // Presses `key` ("Enter", "Escape", ...) in the element matching `selector` (default: the
  // focused element).
  ::testing::AssertionResult press(const std::string& key, const std::string& selector = "");

  // Presses and releases the keyboard's key `name` (a GDK key name: "Tab", "Return", ...), with
  // Shift held when `shift`, as a person would on the real window, and waits until the page has
  // seen the key go up.
  ::testing::AssertionResult press_key(const std::string& name, bool shift = false);

  // Sets the page's clock (Date and Date.now) to `instant`, from where it runs on: a test that
  // depends on the day does not depend on when it runs. The page keeps it until it reloads.
  ::testing::AssertionResult set_page_clock(std::chrono::sys_seconds instant);

  // The page's visible text, white space runs as one space.
  std::string visible_text();
  // Every breach of the security policy the page has reported since it loaded, as
  // "directive blocked-address" lines.
  std::vector<std::string> policy_violations();

  // Resizes the window until the page's own area is `width` × `height` CSS pixels.
  ::testing::AssertionResult resize(int width, int height);

  // Writes the visible window to <build folder>/screenshots/<name>.png once transitions end.
  ::testing::AssertionResult screenshot(const std::string& name);

  DrivenProcess& process() { return process_; }
  // Closes the automation channel, which ends the application; its exit status.
  int finish() { return process_.finish(); }
  std::string stderr_text() const { return process_.stderr_text(); }

 private:
  // Runs `body` after the page helpers; its value, or a failure naming `what`.
  ::testing::AssertionResult run_step(const std::string& what, const std::string& body);

  DrivenProcess process_;
};

// Fails the test when the page reported a breach of its security policy.
void expect_no_policy_breach(RunningApp& app);

// The value `command` answered; fails the test when it was refused.
Json value_of(RunningApp& app, const std::string& command, const Json& arguments = Json::object());

// The text of the first element matching `selector`, or null.
Json text_of(RunningApp& app, const std::string& selector);

}  // namespace mirvak::testing
