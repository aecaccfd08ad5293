/*
 * Drives a page by sending it JavaScript and judging the JSON that comes back. The waits and most
 * actions build a small script body, which run_step() puts behind the shared page helpers and
 * whose {ok, why} it turns into an assertion; quick looks such as shows_text() ask once. Waiting
 * happens inside the page, where until() asks again after a change, so one script covers a whole
 * wait. Real keys, resizing and snapshots go through the driven process instead, with page scripts
 * around them to confirm the effect or let the page settle.
 */
#include "support/running_app.h"

#include <stdexcept>

namespace mirvak::testing {
namespace {

// Page-side helpers put before every step. A step's body returns {ok: true, value} or
// {ok: false, why}. A wait asks its probe (which may be async) again whenever something it could
// depend on happened: the page's content or attributes changed, a transition or animation ended,
// the window was resized, or one of the page's own calls to the core came back. It gives up
// after 30 s with `what` (a text or a function giving it) and the page's text.
constexpr char kHelpers[] = R"(
const squash = (text) => (text || '').replace(/\s+/g, ' ').trim();
const pageText = () => squash(document.body ? document.body.innerText : '');
const visible = (el) => !!el && el.getClientRects().length > 0 &&
    getComputedStyle(el).visibility !== 'hidden';
const shows = (text) => {
  if (pageText().includes(text)) return true;
  // innerText applies text-transform: look at the written text of visible elements too.
  return [...document.querySelectorAll('body *')].some(
      (el) => visible(el) && squash(el.textContent).includes(text));
};
const controls = () => [...document.querySelectorAll(
    'button, [role=button], [role=menuitem], [role=tab], a, input[type=checkbox], label')];
const byLabel = (label) => controls().find((el) => visible(el) &&
    (squash(el.textContent) === label || el.getAttribute('aria-label') === label ||
     el.getAttribute('title') === label));
const isDisabled = (el) => el.disabled === true || el.getAttribute('aria-disabled') === 'true';
// Set up once per page: `next()` gives a promise of the next change, `quietly(call)` makes the
// calls to the core that `call` starts (a probe's own) wake nobody.
if (!window.__mirvakChanges) {
  let waiters = [];
  const wake = () => { const woken = waiters; waiters = []; for (const resolve of woken) resolve(); };
  new MutationObserver(wake).observe(document, {subtree: true, childList: true, attributes: true,
                                                characterData: true});
  for (const type of ['transitionend', 'transitioncancel', 'animationend', 'animationcancel',
                      'resize', 'load']) {
    addEventListener(type, wake, true);
  }
  // Keys and focus change no markup; wake after the page's own handlers of the same event ran.
  for (const type of ['keyup', 'focusin']) {
    addEventListener(type, () => setTimeout(wake), true);
  }
  // The bridge posts every call on this channel and settles the call with its answer.
  const channel = Object.getPrototypeOf(window.webkit.messageHandlers.mirvak);
  const post = channel.postMessage;
  let quiet = false;
  channel.postMessage = function (...message) {
    const answer = post.apply(this, message);
    if (!quiet) answer.then(wake, wake);
    return answer;
  };
  window.__mirvakChanges = {
    next: () => new Promise((resolve) => waiters.push(resolve)),
    quietly: (call) => { quiet = true; try { return call(); } finally { quiet = false; } },
  };
}
const changes = window.__mirvakChanges;
const until = async (probe, what) => {
  const end = Date.now() + 30000;
  for (;;) {
    // Before the probe: a change while it runs wakes the wait below.
    const changed = changes.next();
    // A found element is used in the same turn: no await unless the probe is async.
    let found = changes.quietly(probe);
    if (found instanceof Promise) found = await found;
    if (found) return {ok: true, value: found};
    const left = end - Date.now();
    if (left <= 0) {
      const why = typeof what === 'function' ? what() : what;
      return {ok: false, why: why + ' — sayfa: ' + pageText().slice(0, 1500)};
    }
    let timer;
    await Promise.race([changed, new Promise((resolve) => { timer = setTimeout(resolve, left); })]);
    clearTimeout(timer);
  }
};
const setText = (field, text) => {
  const prototype = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype
                                                         : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(prototype, 'value').set.call(field, text);
  field.dispatchEvent(new Event('input', {bubbles: true}));
  field.dispatchEvent(new Event('change', {bubbles: true}));
};
)";

// A JSON string also serves as a JavaScript string literal: quotes and backslashes are escaped, so
// a label such as a"b stays one value inside the script it is pasted into.
std::string literal(const std::string& text) { return Json(text).dump(); }

}  // namespace

RunningApp::RunningApp(const DrivenProcess::Options& options) : process_(options) {}

Json RunningApp::evaluate(const std::string& script) { return process_.evaluate(script); }

// The page catches the core's refusal and returns it as an inner {error}, so evaluate() still
// reports a value, and that inner object is what the caller gets. An outer error means that the
// script itself failed; the "script: " prefix tells the two apart.
Json RunningApp::invoke(const std::string& command, const Json& arguments) {
  const Json answer =
      evaluate("try { return {value: await mirvak.invoke(" + literal(command) + ", " +
               arguments.dump() + ")}; } catch (error) { return {error: error.message}; }");
  if (answer.contains("error")) return Json{{"error", "script: " + answer["error"].dump()}};
  return answer.value("value", Json());
}

::testing::AssertionResult RunningApp::run_step(const std::string& what, const std::string& body) {
  // Each script is a function body of its own, so the helpers can be declared anew every time
  // without a clash. Their hook on window is the part that lasts between steps.
  const Json answer = evaluate(std::string(kHelpers) + body);
  if (answer.contains("error")) {
    return ::testing::AssertionFailure() << what << ": " << answer["error"].dump();
  }
  const Json result = answer.value("value", Json());
  // Success needs an object whose ok is true. A failed one without a reason is printed whole.
  if (result.is_object() && result.value("ok", false)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << what << ": " << (result.is_object() ? result.value("why", result.dump()) : "?");
}

::testing::AssertionResult RunningApp::wait_for_text(const std::string& text) {
  return run_step("görünmedi: " + text,
                  "return until(() => shows(" + literal(text) + "), 'metin yok');");
}

::testing::AssertionResult RunningApp::wait_for_text_gone(const std::string& text) {
  // Text that was never there passes at once, so a test that means to see it vanish must first
  // wait for it to appear.
  return run_step("gitmedi: " + text,
                  "return until(() => !shows(" + literal(text) + "), 'metin duruyor');");
}

::testing::AssertionResult RunningApp::wait_for(const std::string& selector) {
  return run_step("görünmedi: " + selector, "return until(() => [...document.querySelectorAll(" +
                                                literal(selector) +
                                                ")].some(visible), 'öğe yok');");
}

::testing::AssertionResult RunningApp::wait_for_answer(const std::string& command,
                                                       const std::string& key, const Json& expected,
                                                       const Json& arguments) {
  // The expected value is encoded twice: dump() gives its JSON text and literal() quotes that text
  // for the script. An expected 5 becomes the string "5", which is compared with what
  // JSON.stringify makes of the answer's field. A missing field gives undefined, which equals no
  // string, so the wait goes on, as it does when the command is refused. The last outcome is kept
  // for the failure text.
  return run_step("yanıt beklenen değil: " + command + "." + key,
                  "let last = null;"
                  "return until(async () => {"
                  "  try { last = await mirvak.invoke(" +
                      literal(command) + ", " + arguments.dump() +
                      "); } catch (error) { last = error; return false; }"
                      "  return JSON.stringify(last?.[" +
                      literal(key) + "]) === " + literal(expected.dump()) +
                      ";"
                      "}, () => 'son yanıt ' + JSON.stringify(last));");
}

bool RunningApp::shows_text(const std::string& text) {
  // A failed script has no value, so it reads as false, just like absent text.
  return evaluate(std::string(kHelpers) + "return shows(" + literal(text) + ");")
      .value("value", false);
}

std::string RunningApp::button_state(const std::string& label) {
  // The label may match the text, aria-label or title of a visible control, and the first match in
  // document order decides. A failed script also reads as absent.
  const Json answer = evaluate(std::string(kHelpers) + "const el = byLabel(" + literal(label) +
                               "); return !el ? 'absent' : isDisabled(el) ? 'disabled' "
                               ": 'enabled';");
  return answer.value("value", std::string("absent"));
}

::testing::AssertionResult RunningApp::wait_for_button(const std::string& label) {
  return run_step("görünmedi: " + label,
                  "return until(() => !!byLabel(" + literal(label) + "), 'düğme yok');");
}

::testing::AssertionResult RunningApp::click(const std::string& label) {
  // A disabled button keeps the wait going, because a native one ignores click(). The search and
  // the click share one script, so no other step comes between them, and a timeout is handed on as
  // the step's own failure.
  return run_step("tıklanamadı: " + label,
                  "const found = await until(() => { const el = byLabel(" + literal(label) +
                      "); return el && !isDisabled(el) ? el : null; }, 'etkin düğme yok');"
                      "if (!found.ok) return found; found.value.click(); return {ok: true};");
}

::testing::AssertionResult RunningApp::click_element(const std::string& selector) {
  return run_step("tıklanamadı: " + selector,
                  "const found = await until(() => [...document.querySelectorAll(" +
                      literal(selector) +
                      ")].find(visible), 'öğe yok');"
                      "if (!found.ok) return found; found.value.click(); return {ok: true};");
}

::testing::AssertionResult RunningApp::type(const std::string& selector, const std::string& text) {
  // setText() calls the value setter of the element's prototype, which gets past a value property
  // that a page framework may have put on the element itself. It then sends the input and change
  // events, which an assignment by script does not raise. The text is replaced as a whole, not key
  // by key.
  return run_step("yazılamadı: " + selector,
                  "const found = await until(() => [...document.querySelectorAll(" +
                      literal(selector) +
                      ")].find(visible), 'alan yok');"
                      "if (!found.ok) return found; found.value.focus(); setText(found.value, " +
                      literal(text) + "); return {ok: true};");
}

::testing::AssertionResult RunningApp::press(const std::string& key, const std::string& selector) {
  // The element is looked up once, with no wait and no check that it is visible. The events are
  // made by script: the page's listeners get them, but the browser does not carry out a default
  // action such as moving the focus on Tab. press_key() sends a key from outside the page.
  const std::string target = selector.empty() ? "document.activeElement || document.body"
                                              : "document.querySelector(" + literal(selector) + ")";
  return run_step("basılamadı: " + key,
                  "const el = " + target +
                      "; if (!el) return {ok: false, why: 'öğe yok'};"
                      "for (const type of ['keydown', 'keyup']) el.dispatchEvent(new "
                      "KeyboardEvent(type, {key: " +
                      literal(key) + ", bubbles: true, cancelable: true})); return {ok: true};");
}

::testing::AssertionResult RunningApp::press_key(const std::string& name, bool shift) {
  // The page counts the keys that went up, so the step can wait for this one.
  const Json before = evaluate(
      "if (window.__mirvakKeysUp === undefined) { window.__mirvakKeysUp = 0;"
      "  addEventListener('keyup', () => { window.__mirvakKeysUp += 1; }, true); }"
      "return window.__mirvakKeysUp;");
  // The count is taken before the key is sent; taken afterwards, it could already include this
  // key, and the wait would run to its limit.
  if (!before.value("value", Json()).is_number_integer()) {
    return ::testing::AssertionFailure() << "tuş sayacı kurulamadı: " << before.dump();
  }
  const Json sent = process_.press_key(name, shift);
  if (sent.contains("error")) {
    return ::testing::AssertionFailure() << "basılamadı: " << name << ": " << sent["error"].dump();
  }
  // With a count of 3 before, the step ends once the page has counted 4. The counter listens on
  // window in the capture phase, so an element's handler that stops the event does not hide it.
  return run_step("tuş sayfaya ulaşmadı: " + name, "return until(() => window.__mirvakKeysUp > " +
                                                       before["value"].dump() +
                                                       ", 'tuş bırakılmadı');");
}

::testing::AssertionResult RunningApp::set_page_clock(std::chrono::sys_seconds instant) {
  const std::string millis = std::to_string(instant.time_since_epoch().count() * 1000LL);
  // The shift is a difference, so the clock runs on from the instant. A second call wraps the
  // class set by the first and measures its shift on that clock, so the new instant still holds.
  // Dates built with arguments stay as given.
  return run_step("saat ayarlanamadı",
                  "const Real = Date; const shift = " + millis +
                      " - Real.now();"
                      "class Shifted extends Real {"
                      "  constructor(...given) { if (given.length === 0) super(Real.now() + shift);"
                      "                          else super(...given); }"
                      "  static now() { return Real.now() + shift; } }"
                      "window.Date = Shifted; return {ok: new Date().getTime() >= " +
                      millis + "};");
}

std::string RunningApp::visible_text() {
  return evaluate(std::string(kHelpers) + "return pageText();").value("value", std::string());
}

std::vector<std::string> RunningApp::policy_violations() {
  const Json answer = evaluate("return window.__mirvakPolicyViolations ?? null;");
  const Json list = answer.value("value", Json());
  // A missing recorder arrives as null. Reporting it as a line of its own makes
  // expect_no_policy_breach() fail, where an empty list would look like a page without breaches.
  if (!list.is_array()) return {"the automation's policy recorder is missing: " + answer.dump()};
  std::vector<std::string> lines;
  for (const auto& line : list) lines.push_back(line.get<std::string>());
  return lines;
}

::testing::AssertionResult RunningApp::resize(int width, int height) {
  // The page's size once a resize made it the one wanted, or after 5 s.
  const std::string page_size =
      "const wanted = [" + std::to_string(width) + ", " + std::to_string(height) + R"(];
const size = () => [window.innerWidth, window.innerHeight];
const reached = () => size()[0] === wanted[0] && size()[1] === wanted[1];
if (!reached()) {
  await new Promise((resolve) => {
    const done = () => { clearTimeout(timer); removeEventListener('resize', check); resolve(); };
    const check = () => { if (reached()) done(); };
    const timer = setTimeout(done, 5000);
    addEventListener('resize', check);
  });
}
return size();)";
  // The window may be larger than the page by its frame: asked once more with the difference.
  int ask_width = width;
  int ask_height = height;
  Json got;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const Json answer = process_.resize(ask_width, ask_height);
    if (answer.contains("error")) return ::testing::AssertionFailure() << answer.dump();
    got = evaluate(page_size).value("value", Json());
    // Without a pair of sizes there is nothing to correct by; the failure below prints what came
    // back.
    if (!got.is_array() || got.size() != 2) break;
    if (got[0] == width && got[1] == height) return ::testing::AssertionSuccess();
    // Adds what the page fell short by: with 800x600 wanted and 790x570 measured, the second
    // request is 810x630. A second miss is final.
    ask_width += width - got[0].get<int>();
    ask_height += height - got[1].get<int>();
  }
  return ::testing::AssertionFailure()
         << "the page is " << got.dump() << ", not " << width << "x" << height;
}

::testing::AssertionResult RunningApp::screenshot(const std::string& name) {
  const auto folder = std::filesystem::path(MIRVAK_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  const auto path = folder / (name + ".png");
  // An old picture of the same name would satisfy the check for the file below even if nothing was
  // written now.
  std::filesystem::remove(path);
  // Let transitions end first (a switch half-way over is not what a person would see).
  evaluate(
      "await Promise.all(document.getAnimations()"
      ".filter((a) => a.effect && a.effect.getComputedTiming().iterations !== Infinity)"
      ".map((a) => a.finished.catch(() => null)));");
  // The wait above leaves out animations that repeat for ever, as their finished promise would not
  // settle, and takes a cancelled one, whose promise rejects, as ended.
  const Json answer = process_.snapshot(path);
  if (answer.contains("error")) {
    return ::testing::AssertionFailure() << "screenshot " << name << ": " << answer.dump();
  }
  if (!std::filesystem::exists(path)) {
    return ::testing::AssertionFailure() << "screenshot " << name << " was not written";
  }
  return ::testing::AssertionSuccess();
}

void expect_no_policy_breach(RunningApp& app) {
  const auto breaches = app.policy_violations();
  // An EXPECT lets the test go on after a breach, and the message lists every line.
  EXPECT_TRUE(breaches.empty()) << ::testing::PrintToString(breaches);
}

Json value_of(RunningApp& app, const std::string& command, const Json& arguments) {
  const Json answer = app.invoke(command, arguments);
  // A refused command fails the test but does not stop it; the caller then goes on with a null
  // value.
  EXPECT_TRUE(answer.contains("value")) << command << ": " << answer.dump();
  return answer.value("value", Json());
}

// Null stands both for no such element and for a failed script. The text is textContent, so hidden
// text counts too, unlike in visible_text().
Json text_of(RunningApp& app, const std::string& selector) {
  return app
      .evaluate("const el = document.querySelector(" + Json(selector).dump() +
                "); return el ? el.textContent : null;")
      .value("value", Json());
}

}  // namespace mirvak::testing
