#pragma once

#include <functional>

typedef struct _WebKitWebView WebKitWebView;

namespace mirvak {

// Test-only driving of the real window through standard input and output, one JSON object a
// line. Out: {"event":"ready"} once the first page has loaded. In, each answered with the same
// "id" and either "value" or "error":
//   {"id":1,"script":"return document.title"}   body of an async function run in the page
//   {"id":2,"snapshot":"/path/window.png"}       the visible page written as PNG
//   {"id":3,"dialog":{"accept":["/a/b.pdf"]}}   answers the file dialog that is open (or the
//                                                next one to open): the value is its title;
//   {"id":4,"dialog":{"cancel":true}}            "accept":[] or "cancel" dismisses it
//   {"id":5,"resize":{"width":1366,"height":768}} asks for a new size of the window
//   {"id":6,"key":{"name":"Tab","shift":true}}   presses and releases a key of the keyboard
// The end of standard input ends the application (`on_end`). The page's breaches of its
// security policy are kept in `window.__mirvakPolicyViolations` ("directive blocked-address").
// REQUIRES: made before the view loads its first page.
class Automation {
 public:
  Automation(WebKitWebView* view, std::function<void()> on_end);
  ~Automation();
  Automation(const Automation&) = delete;
  Automation& operator=(const Automation&) = delete;

  // Main thread: the page finished loading.
  void page_loaded();

  struct State;

 private:
  State* state_;  // shared with pending callbacks; freed when the last one is done
};

}  // namespace mirvak
