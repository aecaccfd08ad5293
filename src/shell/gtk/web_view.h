#pragma once

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace mirvak {

// A new web view of `context` with the page's scripts and channel from `content`. Nothing but
// WebKit's own construction runs here: the leak check's suppressions name this function for the
// script-world objects WebKit makes with the view and keeps until the process ends.
WebKitWebView* new_web_view(WebKitWebContext* context, WebKitUserContentManager* content);

}  // namespace mirvak
