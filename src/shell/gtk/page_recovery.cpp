#include "shell/gtk/page_recovery.h"

#include <webkit2/webkit2.h>

#include <optional>
#include <utility>

namespace mirvak {
namespace {

// A web process that ends again within this time of the reload is taken to end at once.
constexpr gint64 kEndsAgainWithinUs = 15 * G_USEC_PER_SEC;

// Static and script-free: it must show even when scripts are what keeps ending the process.
constexpr char kErrorPage[] = R"(<!DOCTYPE html>
<html lang="tr">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'">
<title>Sayfa kapandı</title>
<style>
body { font-family: sans-serif; margin: 15vh auto; max-width: 36em; padding: 0 2em;
       color: #1f2933; background: #f5f7fa; line-height: 1.5; }
h1 { font-size: 1.4em; }
</style>
</head>
<body>
<h1>Uygulamanın sayfası kapandı</h1>
<p>Sayfayı çalıştıran işlem art arda iki kez beklenmedik biçimde sona erdi (bellek yetmemiş ya da
işlem dışarıdan durdurulmuş olabilir). Sayfa bu nedenle yeniden açılmadı.</p>
<p>Lütfen uygulamayı kapatıp yeniden başlatın. Sorun sürerse bilgisayarı yeniden başlatmayı ya da
açık olan başka programları kapatmayı deneyin.</p>
</body>
</html>
)";

struct Watch {
  std::string address;
  std::optional<gint64> reloaded_at;  // monotonic, of the last reload
  bool gave_up = false;
};

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                               gpointer data) {
  auto& watch = *static_cast<Watch*>(data);
  if (watch.gave_up) return;
  const gint64 now = g_get_monotonic_time();
  if (watch.reloaded_at && now - *watch.reloaded_at < kEndsAgainWithinUs) {
    watch.gave_up = true;
    // Under the page's own origin, so that the navigation rule lets it in.
    webkit_web_view_load_html(view, kErrorPage, (watch.address + "#sayfa-kapandi").c_str());
    return;
  }
  watch.reloaded_at = now;
  webkit_web_view_load_uri(view, watch.address.c_str());
}

}  // namespace

void recover_page_when_web_process_ends(WebKitWebView* view, std::string address) {
  g_signal_connect_data(
      view, "web-process-terminated", G_CALLBACK(&on_web_process_terminated),
      new Watch{std::move(address), std::nullopt, false},
      [](gpointer data, GClosure*) { delete static_cast<Watch*>(data); }, GConnectFlags{});
}

}  // namespace mirvak
