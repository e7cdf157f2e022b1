// The backend's windows: the configured ones and the customer screen, what a page may navigate
// to, and the webview and window plug-ins that act on them.
#include <cstdio>

#include "framework/core_plugins.h"
#include "framework/navigation.h"
#include "framework/page_scripts.h"
#include "framework/permissions.h"
#include "framework/gtk/app_gtk.h"
#include "framework/trace.h"

namespace fw {
namespace gtk {

GtkWidget* GtkApp::window_widget(const std::string& label) const {
  for (const auto& w : windows_)
    if (w->config.label == label) return w->widget;
  return nullptr;
}

std::vector<Plugin> GtkApp::default_plugins() {
  std::vector<Plugin> out;
  out.push_back(core_app_plugin(setup_.context));
  Plugin webview{"webview", {}, {}};
  webview.command("internal_toggle_devtools", [this](const Invocation& inv, Reply reply) {
    // Granted to the page, but only a development build opens the inspector.
    if (setup_.context.devtools) {
      for (auto& w : windows_) {
        if (w->config.label != inv.window_label) continue;
        WebKitWebInspector* insp = webkit_web_view_get_inspector(w->view);
        if (webkit_web_inspector_is_attached(insp) || webkit_web_inspector_get_web_view(insp))
          webkit_web_inspector_close(insp);
        else
          webkit_web_inspector_show(insp);
      }
    }
    reply(Outcome::success());
  });
  out.push_back(std::move(webview));
  Plugin window{"window", {}, {}};
  window.command("title", [this](const Invocation& inv, Reply reply) {
    GtkWidget* w = window_widget(inv.window_label);
    reply(Outcome::success(w ? Json(gtk_window_get_title(GTK_WINDOW(w)) ? gtk_window_get_title(GTK_WINDOW(w)) : "")
                             : Json("")));
  });
  window.command("is_maximized", [this](const Invocation& inv, Reply reply) {
    GtkWidget* w = window_widget(inv.window_label);
    reply(Outcome::success(w && gtk_window_is_maximized(GTK_WINDOW(w))));
  });
  window.command("internal_toggle_maximize", [this](const Invocation& inv, Reply reply) {
    if (GtkWidget* w = window_widget(inv.window_label)) {
      if (gtk_window_is_maximized(GTK_WINDOW(w))) gtk_window_unmaximize(GTK_WINDOW(w));
      else gtk_window_maximize(GTK_WINDOW(w));
    }
    reply(Outcome::success());
  });
  window.command("scale_factor", [this](const Invocation& inv, Reply reply) {
    GtkWidget* w = window_widget(inv.window_label);
    reply(Outcome::success(w ? gtk_widget_get_scale_factor(w) : 1));
  });
  out.push_back(std::move(window));
  return out;
}

void GtkApp::open_window(const WindowConfig& wc) {
  auto w = std::make_unique<Window>();
  w->app = this;
  w->config = wc;
  w->ucm = GPtr<WebKitUserContentManager>(webkit_user_content_manager_new());
  add_scripts(w->ucm.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(w->ucm.get(), kBridgeHandler, nullptr);
  std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
  g_signal_connect(w->ucm.get(), signal.c_str(), G_CALLBACK(on_script_message), w.get());

  w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(),
                                         "user-content-manager", w->ucm.get(), nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(w->view);
  webkit_settings_set_enable_developer_extras(settings, setup_.context.devtools);
  // A new window needs a click, except for the smoke probe, which clicks from a script; either way
  // only the customer screen is opened (on_create).
  webkit_settings_set_javascript_can_open_windows_automatically(settings, setup_.probe.has_value());
  // The page's console goes to standard output only while the smoke probe runs.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, setup_.probe.has_value());
  // The voice screen records from the microphone; on_permission_request decides who may.
  webkit_settings_set_enable_media_stream(settings, TRUE);

  GtkWidget* win = frame_view(*w, wc);
  // alert, confirm and prompt are the web view's own modal dialogs; the smoke probe answers
  // only its own questions, so that a test can see the page wait for the answer.
  if (setup_.probe) g_signal_connect(w->view, "script-dialog", G_CALLBACK(on_probe_dialog), nullptr);

  std::string url = setup_.context.dev_url.empty() ? std::string(kOrigin) + "/" + wc.url
                                                   : setup_.context.dev_url;
  webkit_web_view_load_uri(w->view, url.c_str());
  gtk_widget_show_all(win);
  windows_.push_back(std::move(w));
}

// The toplevel window around a view, sized by its configuration, with the view's signals.
GtkWidget* GtkApp::frame_view(Window& w, const WindowConfig& wc) {
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  w.widget = win;
  gtk_window_set_title(GTK_WINDOW(win), wc.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(win), wc.width, wc.height);
  if (wc.min_width > 0 || wc.min_height > 0) {
    GdkGeometry geo{};
    geo.min_width = wc.min_width;
    geo.min_height = wc.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(win), nullptr, &geo, GDK_HINT_MIN_SIZE);
  }
  if (wc.center) gtk_window_set_position(GTK_WINDOW(win), GTK_WIN_POS_CENTER);
  set_icon(win);
  gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(w.view));
  g_signal_connect(win, "destroy", G_CALLBACK(on_window_destroy), this);
  if (start_trace_on())
    g_signal_connect(win, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                       start_trace("window-mapped");
                       return FALSE;
                     }), nullptr);
  g_signal_connect(w.view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(w.view, "decide-policy", G_CALLBACK(on_decide_policy), &w);
  g_signal_connect(w.view, "create", G_CALLBACK(on_create), &w);
  g_signal_connect(w.view, "permission-request", G_CALLBACK(on_permission_request), &w);
  return win;
}

void GtkApp::set_icon(GtkWidget* win) {
  const auto& px = setup_.context.icon_rgba;
  if (px.size() != 16 * 16 * 4) return;
  GBytes* bytes = g_bytes_new(px.data(), px.size());
  GPtr<GdkPixbuf> pb(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, 16, 16, 16 * 4));
  g_bytes_unref(bytes);
  if (pb) gtk_window_set_icon(GTK_WINDOW(win), pb.get());
}

// The window keeps our pages: other addresses go to the opener or nowhere (navigation.h).
gboolean GtkApp::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* w = static_cast<Window*>(data);
  GtkApp* self = w->app;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string url = raw ? raw : "";
  switch (decide_navigation(url, *self->bridge_, self->setup_.context.authority, w->config.label)) {
    case NavigationChoice::Load:
      webkit_policy_decision_use(decision);
      break;
    case NavigationChoice::OpenOutside:
      webkit_policy_decision_ignore(decision);
      open_outside(url, w->config.label, self->setup_.context.authority, self->setup_.plugins, &self->runtime_,
                   [](const std::string& why) { std::fprintf(stderr, "an outside address was not opened: %s\n", why.c_str()); });
      break;
    case NavigationChoice::Refuse:
      webkit_policy_decision_ignore(decision);
      break;
  }
  return TRUE;
}

// The page asks for the customer screen with window.open; the shell opens it as a window of its
// own (the page is told nothing opened). Not a related view: that would share the counter's
// content manager, and with it the bridge, its key and the counter's window label. Same web
// context, so the same storage and channels; labelled "customer", which the capability admits
// to no command, and given no bridge at all.
GtkWidget* GtkApp::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* from = static_cast<Window*>(data);
  GtkApp* self = from->app;
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string url = raw ? raw : "";
  if (may_open_window(url, *self->bridge_, from->config.label)) self->open_customer_window(url);
  return nullptr;
}

// Every request is answered here, so none falls to WebKit's own default (permissions.h).
gboolean GtkApp::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  auto* w = static_cast<Window*>(data);
  PermissionAsk ask = PermissionAsk::Other;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    bool audio = webkit_user_media_permission_is_for_audio_device(media);
    bool video = webkit_user_media_permission_is_for_video_device(media);
    if (webkit_user_media_permission_is_for_display_device(media)) ask = PermissionAsk::Screen;
    else if (audio && video) ask = PermissionAsk::MicrophoneAndCamera;
    else if (video) ask = PermissionAsk::Camera;
    else if (audio) ask = PermissionAsk::Microphone;
  }
  const char* raw = webkit_web_view_get_uri(view);
  if (may_grant_permission(raw ? raw : "", ask, *w->app->bridge_)) webkit_permission_request_allow(request);
  else webkit_permission_request_deny(request);
  return TRUE;
}

void GtkApp::open_customer_window(const std::string& url) {
  // One customer screen: asking again brings the open one to the front.
  for (auto& w : windows_)
    if (w->config.label == kCustomerWindow && w->widget) {
      gtk_window_present(GTK_WINDOW(w->widget));
      return;
    }
  auto w = std::make_unique<Window>();
  w->app = this;
  w->config = WindowConfig{kCustomerWindow, url, setup_.context.identity.product_name, 1000, 640, 0, 0, false};
  w->ucm = GPtr<WebKitUserContentManager>(webkit_user_content_manager_new());
  add_scripts(w->ucm.get(), /*with_bridge=*/false);
  w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(),
                                         "user-content-manager", w->ucm.get(), nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(w->view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, setup_.probe.has_value());
  GtkWidget* win = frame_view(*w, w->config);
  g_signal_connect(w->view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer win) { gtk_widget_destroy(GTK_WIDGET(win)); }), win);
  webkit_web_view_load_uri(w->view, url.c_str());
  gtk_widget_show_all(win);
  windows_.push_back(std::move(w));
}

void GtkApp::on_window_destroy(GtkWidget* widget, gpointer data) {
  auto* self = static_cast<GtkApp*>(data);
  std::size_t open = 0;
  bool main_closed = false;
  for (auto& w : self->windows_) {
    if (w->widget == widget) {
      w->widget = nullptr;
      w->view = nullptr;
      main_closed = w->config.label == Bridge::kMainWindow;
    }
    if (w->widget) ++open;
  }
  // Closing the counter ends the program; a customer screen left open does not keep it alive.
  if (open == 0 || main_closed) self->quit(self->exit_code_);
}

}  // namespace gtk
}  // namespace fw
