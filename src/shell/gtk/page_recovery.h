#pragma once

#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace mirvak {

// Brings the page back when the web process of `view` ends (killed, out of memory): loads
// `address` again, while the core keeps its state and the dead page's calls are answered into
// nothing. When the process ends again soon after that reload, a static error page asks the
// user to restart the application instead of loading the page over and over. Main thread; the
// watch lives as long as `view`.
void recover_page_when_web_process_ends(WebKitWebView* view, std::string address);

}  // namespace mirvak
