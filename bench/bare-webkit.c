// The yardstick of the start benchmark: a bare WebKitGTK window, as small as a web-view program
// gets. One web context with its own storage folder, one custom scheme that answers an empty page,
// one window of the shell's size. After the page's first painted frame a user script posts to a
// message handler and the program prints "bare-paint" on standard output; the benchmark times
// that line against its own clock from the moment it spawned this process. With
// PALVENTO_START_TRACE=1 it prints the same steps as the shell ("palvento-trace: <step> <ms>").
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static int trace_on;

static void trace(const char* step) {
  if (!trace_on) return;
  gint64 us = g_get_real_time();
  printf("palvento-trace: %s %lld.%03lld\n", step, (long long)(us / 1000), (long long)(us % 1000));
  fflush(stdout);
}

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  static const char* const names[] = {"load-started", "load-redirected", "load-committed", "load-finished"};
  (void)view, (void)data;
  trace(names[event]);
}

static const char kPage[] = "<!doctype html><html><head><meta charset=\"utf-8\"><title>bare</title></head><body></body></html>";

// The same paint test as the shell's: once the page's content is there, the next animation
// frame, and a task queued from it (it runs once that frame has been painted).
static const char kPaintProbe[] =
    "(function () {"
    "  function painted() { requestAnimationFrame(function () { setTimeout(function () {"
    "    window.webkit.messageHandlers.paint.postMessage('painted'); }, 0); }); }"
    "  if (document.body) painted(); else document.addEventListener('DOMContentLoaded', painted);"
    "})();";

static void on_scheme(WebKitURISchemeRequest* request, gpointer data) {
  (void)data;
  trace("asked:/index.html");
  GInputStream* body = g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, NULL);
  webkit_uri_scheme_request_finish(request, body, sizeof kPage - 1, "text/html");
  g_object_unref(body);
  trace("served:/index.html");
}

static void on_paint(WebKitUserContentManager* ucm, WebKitJavascriptResult* result, gpointer data) {
  (void)ucm, (void)result, (void)data;
  printf("bare-paint\n");
  fflush(stdout);
}

int main(int argc, char** argv) {
  const char* t = getenv("PALVENTO_START_TRACE");
  trace_on = t && strcmp(t, "1") == 0;
  trace("main");
  gtk_init(&argc, &argv);
  trace("gtk-init");
  char* data_dir = g_build_filename(g_get_user_data_dir(), "bare-webkit", NULL);
  char* cache_dir = g_build_filename(g_get_user_cache_dir(), "bare-webkit", NULL);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir,
                                                                   "base-cache-directory", cache_dir, NULL);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  webkit_web_context_register_uri_scheme(context, "bare", on_scheme, NULL, NULL);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");
  webkit_security_manager_register_uri_scheme_as_local(security, "bare");
  trace("web-context");

  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  WebKitUserScript* probe = webkit_user_script_new(kPaintProbe, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
  webkit_user_content_manager_add_script(ucm, probe);
  webkit_user_script_unref(probe);
  webkit_user_content_manager_register_script_message_handler(ucm, "paint");
  g_signal_connect(ucm, "script-message-received::paint", G_CALLBACK(on_paint), NULL);

  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", ucm, NULL));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://app/index.html");
  gtk_widget_show_all(window);
  trace("windows-shown");
  gtk_main();
  g_free(data_dir);
  g_free(cache_dir);
  return 0;
}
