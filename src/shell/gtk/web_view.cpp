/*
 * Creates a web view in one g_object_new call, because WebKit accepts both properties only during
 * construction.
 */
#include "shell/gtk/web_view.h"

#include <webkit2/webkit2.h>

namespace mirvak {

WebKitWebView* new_web_view(WebKitWebContext* context, WebKitUserContentManager* content) {
  return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                      "user-content-manager", content, nullptr));
}

}  // namespace mirvak
