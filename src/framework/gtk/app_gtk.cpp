// The WebKitGTK backend: one GTK main loop, one window per configured label, pages from the
// embedded resources through our own scheme, calls from the page through the bridge.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "framework/bridge.h"
#include "framework/builder.h"
#include "framework/core_plugins.h"
#include "framework/events.h"
#include "framework/key.h"
#include "framework/navigation.h"
#include "framework/page_scripts.h"
#include "framework/runtime.h"
#include "framework/scheme.h"
#include "framework/worker_pool.h"
#include "framework/gtk/gobject_ptr.h"

namespace fw {
namespace gtk {
namespace {

std::thread::id g_main_thread;
constexpr const char kProbeHandler[] = "palventoProbe";
bool on_main_thread() { return std::this_thread::get_id() == g_main_thread; }

// Runs fn on the GTK main loop; from the main thread too, but never re-entrantly.
void post_to_main(std::function<void()> fn) {
  auto owned = std::make_unique<std::function<void()>>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned.release(),
      [](gpointer data) { std::unique_ptr<std::function<void()>>(static_cast<std::function<void()>*>(data)); });
}

class GtkLoop final : public EventLoop {
 public:
  void post(std::function<void()> fn) override {
    auto owned = std::make_unique<std::function<void()>>(std::move(fn));
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        owned.release(),
        [](gpointer data) { std::unique_ptr<std::function<void()>>(static_cast<std::function<void()>*>(data)); });
  }
};

// Answers one page call. Rejects in its destructor when nobody answered, so a dropped call
// never looks like success to the page. Lives and dies on the main thread.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* ctx, std::string command)
      : reply_(webkit_script_message_reply_ref(reply)), ctx_(GPtr<JSCContext>::ref(ctx)), command_(std::move(command)) {}
  ~PendingReply() {
    if (!answered_) answer(Outcome::failure(command_ + " ended without an answer"));  // never a silent success
    webkit_script_message_reply_unref(reply_);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void answer(const Outcome& o) {
    if (answered_) return;
    answered_ = true;
    if (o.ok) {
      std::string text = o.value.dump(-1, ' ', false, Json::error_handler_t::replace);
      GPtr<JSCValue> v(jsc_value_new_from_json(ctx_.get(), text.c_str()));
      if (v) {
        webkit_script_message_reply_return_value(reply_, v.get());
        return;
      }
      webkit_script_message_reply_return_error_message(reply_, "the answer could not be read");
    } else {
      webkit_script_message_reply_return_error_message(reply_, o.error.c_str());
    }
  }

 private:
  WebKitScriptMessageReply* reply_;
  GPtr<JSCContext> ctx_;
  std::string command_;
  bool answered_ = false;
};

// Deletes on the main thread wherever the last reference goes.
std::shared_ptr<PendingReply> share_on_main(std::unique_ptr<PendingReply> p) {
  return std::shared_ptr<PendingReply>(p.release(), [](PendingReply* r) {
    if (on_main_thread()) {
      std::unique_ptr<PendingReply> own(r);
    } else {
      post_to_main([r] { std::unique_ptr<PendingReply> own(r); });
    }
  });
}

class GtkApp;

class GtkRuntime final : public Runtime {
 public:
  explicit GtkRuntime(GtkApp& app) : app_(app) {}
  EventLoop& loop() override { return loop_; }
  WorkerPool& pool() override { return pool_; }
  const Json& plugin_settings(const std::string& plugin) const override;
  std::string package_version() const override;
  void* native_window(const std::string& label) const override;
  void emit(const std::string& window, const std::string& name, const Json& payload) override;
  void exit(int code) override;
  void restart() override;

 protected:
  std::shared_ptr<void> state_by_type(std::type_index type) const override;

 private:
  GtkApp& app_;
  GtkLoop loop_;
  ThreadPool pool_{4};
};

class GtkApp;
struct Window {
  GtkApp* app = nullptr;
  WindowConfig config;
  GtkWidget* widget = nullptr;  // owned by GTK once shown; destroyed on close
  WebKitWebView* view = nullptr;
  GPtr<WebKitUserContentManager> ucm;
  bool probed = false;
};

class GtkApp final : public App {
 public:
  explicit GtkApp(AppSetup setup)
      : setup_(std::move(setup)), runtime_(*this), exe_path_(own_executable()) {
    g_main_thread = std::this_thread::get_id();
    if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("cannot open the display");
    for (auto& p : default_plugins()) {
      if (!setup_.plugins.find(p.name)) setup_.plugins.add(std::move(p));
    }
    std::string dev_origin;
    if (!setup_.context.dev_url.empty()) {
      const std::string& u = setup_.context.dev_url;
      auto slash = u.find('/', u.find("://") == std::string::npos ? 0 : u.find("://") + 3);
      dev_origin = u.substr(0, slash);
    }
    bridge_ = std::make_unique<Bridge>(setup_.key, kOrigin, dev_origin, &setup_.context.authority,
                                       &setup_.plugins, setup_.native_handler, &runtime_);
    create_web_context();
    setup_.events->attach([this](const std::string& window, const std::string& name, const Json& payload) {
      runtime_.emit(window, name, payload);
    });
  }

  ~GtkApp() override { setup_.events->attach(nullptr); }

  void deliver_event(const std::string& window, const std::string& script) {
    for (auto& w : windows_)
      if (w->config.label == window && w->view)
        webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  int run() override {
    for (const auto& wc : setup_.context.windows) open_window(wc);
    g_unix_signal_add(SIGTERM, on_signal, this);
    g_unix_signal_add(SIGINT, on_signal, this);
    running_ = true;
    gtk_main();
    running_ = false;
    if (restart_) restart_process(exe_path_);
    return exit_code_;
  }

  void quit(int code) {
    exit_code_ = code;
    if (running_) gtk_main_quit();
  }
  void request_restart() {
    restart_ = true;
    quit(0);
  }

  const AppSetup& setup() const { return setup_; }
  GtkWidget* window_widget(const std::string& label) const {
    for (const auto& w : windows_)
      if (w->config.label == label) return w->widget;
    return nullptr;
  }

 private:
  std::vector<Plugin> default_plugins() {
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

  void create_web_context() {
    const auto& id = setup_.context.identity.identifier;
    // Fixed folders under the user's data and cache homes: the interface's storage lives here.
    std::string data_dir = std::string(g_get_user_data_dir()) + "/" + id;
    std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + id;
    data_manager_ = GPtr<WebKitWebsiteDataManager>(webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
    web_context_ = GPtr<WebKitWebContext>(webkit_web_context_new_with_website_data_manager(data_manager_.get()));
    webkit_web_context_register_uri_scheme(web_context_.get(), kScheme, on_scheme_request, this, nullptr);
    WebKitSecurityManager* sm = webkit_web_context_get_security_manager(web_context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(sm, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sm, kScheme);
    webkit_security_manager_register_uri_scheme_as_local(sm, kScheme);
  }

  void open_window(const WindowConfig& wc) {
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
  GtkWidget* frame_view(Window& w, const WindowConfig& wc) {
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
    g_signal_connect(w.view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(w.view, "decide-policy", G_CALLBACK(on_decide_policy), &w);
    g_signal_connect(w.view, "create", G_CALLBACK(on_create), &w);
    return win;
  }

  void set_icon(GtkWidget* win) {
    const auto& px = setup_.context.icon_rgba;
    if (px.size() != 16 * 16 * 4) return;
    GBytes* bytes = g_bytes_new(px.data(), px.size());
    GPtr<GdkPixbuf> pb(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, 16, 16, 16 * 4));
    g_bytes_unref(bytes);
    if (pb) gtk_window_set_icon(GTK_WINDOW(win), pb.get());
  }

  // A window that may call nothing (the customer screen) gets neither the bridge nor its key, nor
  // the plug-ins' page scripts; only the smoke probe, while it runs.
  void add_scripts(WebKitUserContentManager* ucm, bool with_bridge = true) {
    // Only pages on our own origin (and the development server) get the bridge and its key.
    std::string own = std::string(kOrigin) + "/*";
    std::vector<std::string> allow{own};
    if (!setup_.context.dev_url.empty()) allow.push_back(setup_.context.dev_url + "*");
    std::vector<const char*> allow_c;
    for (auto& a : allow) allow_c.push_back(a.c_str());
    allow_c.push_back(nullptr);
    auto add = [&](const std::string& src) {
      WebKitUserScript* s = webkit_user_script_new(src.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_c.data(), nullptr);
      webkit_user_content_manager_add_script(ucm, s);
      webkit_user_script_unref(s);
    };
    if (with_bridge) {
      add(bridge_script(setup_.key));
      injected_ = 1;
    }
    if (setup_.probe && setup_.probe->at_document_start) {
      // The probe posts its own result; the shell never answers it.
      add("(async () => {" + setup_.probe->script + "\n})().then((v) => JSON.stringify(v), (e) => JSON.stringify({ probeError: String(e) }))"
          ".then((t) => window.webkit.messageHandlers." + std::string(kProbeHandler) + ".postMessage(t));");
      webkit_user_content_manager_register_script_message_handler_with_reply(ucm, kProbeHandler, nullptr);
      g_signal_connect(ucm, (std::string("script-message-with-reply-received::") + kProbeHandler).c_str(),
                       G_CALLBACK(on_probe_message), this);
    }
    if (!with_bridge) return;
    for (const auto& p : setup_.plugins.all()) {
      if (p.name == "opener") {
        add(opener_script());
        ++injected_;
      }
      for (const auto& src : p.page_scripts) {
        add(src);
        ++injected_;
      }
    }
  }

  // ---- scheme --------------------------------------------------------------------------

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    std::string path = request_path(webkit_uri_scheme_request_get_uri(request));
    if (path.empty()) {
      GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not on this origin");
      webkit_uri_scheme_request_finish_error(request, err);
      g_error_free(err);
      return;
    }
    // Decompression runs on a worker; the answer is given on the main loop.
    auto req = std::make_shared<GPtr<WebKitURISchemeRequest>>(GPtr<WebKitURISchemeRequest>::ref(request));
    self->runtime_.pool().submit([self, req, path] {
      std::vector<std::string> nonces;
      for (int i = 0; i < self->injected_; ++i) nonces.push_back(random_base64(16));
      auto resp = std::make_shared<SchemeResponse>(serve(self->setup_.context, path, nonces));
      post_to_main([req, resp] { finish(req->get(), std::move(*resp)); });
    });
  }

  static void finish(WebKitURISchemeRequest* request, SchemeResponse r) {
    auto body = std::make_unique<std::string>(std::move(r.body));
    gsize len = body->size();
    const char* bytes_ptr = body->data();
    GBytes* bytes = g_bytes_new_with_free_func(bytes_ptr, len,
                                               [](gpointer p) { std::unique_ptr<std::string>(static_cast<std::string*>(p)); },
                                               body.release());
    GPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    GPtr<WebKitURISchemeResponse> resp(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(len)));
    webkit_uri_scheme_response_set_status(resp.get(), static_cast<guint>(r.status), nullptr);
    webkit_uri_scheme_response_set_content_type(resp.get(), r.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", r.content_type.c_str());
    for (const auto& [k, v] : r.headers) soup_message_headers_append(headers, k.c_str(), v.c_str());
    webkit_uri_scheme_response_set_http_headers(resp.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, resp.get());
  }

  // ---- bridge --------------------------------------------------------------------------

  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data) {
    auto* w = static_cast<Window*>(data);
    GtkApp* self = w->app;
    gchar* json = jsc_value_to_json(value, 0);
    std::string text = json ? json : "";
    g_free(json);
    auto pending = share_on_main(std::make_unique<PendingReply>(reply, jsc_value_get_context(value), "the command"));
    Reply answer = [pending](Outcome o) {
      if (on_main_thread()) {
        pending->answer(o);
      } else {
        post_to_main([pending, o = std::move(o)] { pending->answer(o); });
      }
    };
    CallOrigin origin{w->config.label, webkit_web_view_get_uri(w->view) ? webkit_web_view_get_uri(w->view) : ""};
    self->bridge_->dispatch(text, origin, std::move(answer));
    return TRUE;
  }

  // ---- navigation ----------------------------------------------------------------------

  // The window keeps our pages: other addresses go to the opener or nowhere (navigation.h).
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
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

  // ---- the customer screen -------------------------------------------------------------

  // The page asks for the customer screen with window.open; the shell opens it as a window of its
  // own (the page is told nothing opened). Not a related view: that would share the counter's
  // content manager, and with it the bridge, its key and the counter's window label. Same web
  // context, so the same storage and channels; labelled "customer", which the capability admits
  // to no command, and given no bridge at all.
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    auto* from = static_cast<Window*>(data);
    GtkApp* self = from->app;
    const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string url = raw ? raw : "";
    if (may_open_window(url, *self->bridge_, from->config.label)) self->open_customer_window(url);
    return nullptr;
  }

  void open_customer_window(const std::string& url) {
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

  // ---- lifecycle -----------------------------------------------------------------------

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    if (event != WEBKIT_LOAD_FINISHED || !self->setup_.probe || self->setup_.probe->at_document_start) return;
    for (auto& w : self->windows_) {
      if (w->view != view || w->probed) continue;
      w->probed = true;
      webkit_web_view_call_async_javascript_function(view, self->setup_.probe->script.c_str(), -1, nullptr, nullptr,
                                                     nullptr, nullptr, on_probe_done, self);
    }
  }

  static gboolean on_probe_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply*, gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    gchar* text = jsc_value_to_string(value);
    std::string out = text ? text : "null";
    g_free(text);
    if (self->setup_.probe->done) self->setup_.probe->done(out);
    return FALSE;
  }

  static void on_probe_done(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    GError* err = nullptr;
    JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &err);
    std::string out;
    if (v) {
      gchar* j = jsc_value_to_json(v, 0);
      out = j ? j : "null";
      g_free(j);
      g_object_unref(v);
    } else {
      out = Json({{"probeError", err ? err->message : "unknown"}}).dump();
      if (err) g_error_free(err);
    }
    if (self->setup_.probe->done) self->setup_.probe->done(out);
  }

  static gboolean on_probe_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
    std::string message = webkit_script_dialog_get_message(dialog);
    if (message.rfind("palvento-smoke:", 0) != 0) return FALSE;
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
      case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog, message.find("[no]") == std::string::npos);
        break;
      case WEBKIT_SCRIPT_DIALOG_PROMPT:
        webkit_script_dialog_prompt_set_text(dialog, "typed answer");
        break;
      default:
        break;
    }
    return TRUE;
  }

  static void on_window_destroy(GtkWidget* widget, gpointer data) {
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

  static gboolean on_signal(gpointer data) {
    static_cast<GtkApp*>(data)->quit(0);
    return G_SOURCE_CONTINUE;
  }

  // Read once at start: after an update renames the new file over ours, /proc/self/exe
  // still names the old, deleted file, and exec'ing it would start the old version again.
  static std::string own_executable() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string("/proc/self/exe");
  }

  static void restart_process(const std::string& exe) {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (std::size_t start = 0; start < all.size();) {
      auto end = all.find('\0', start);
      if (end == std::string::npos) end = all.size();
      args.push_back(all.substr(start, end - start));
      start = end + 1;
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    execv(exe.c_str(), argv.data());
    std::perror("restart");
  }

  friend class GtkRuntime;
  AppSetup setup_;
  GtkRuntime runtime_;
  std::unique_ptr<Bridge> bridge_;
  GPtr<WebKitWebsiteDataManager> data_manager_;
  GPtr<WebKitWebContext> web_context_;
  std::vector<std::unique_ptr<Window>> windows_;
  std::string exe_path_;
  int injected_ = 0;
  int exit_code_ = 0;
  bool running_ = false;
  bool restart_ = false;
};

const Json& GtkRuntime::plugin_settings(const std::string& plugin) const {
  static const Json empty = Json::object();
  const Json& all = app_.setup().context.plugin_settings;
  auto it = all.find(plugin);
  return it == all.end() ? empty : *it;
}
std::string GtkRuntime::package_version() const { return app_.setup().context.package.version; }
void* GtkRuntime::native_window(const std::string& label) const { return app_.window_widget(label); }
void GtkRuntime::emit(const std::string& window, const std::string& name, const Json& payload) {
  std::string script = event_script(name, payload);
  post_to_main([this, window, script] { app_.deliver_event(window, script); });
}
void GtkRuntime::exit(int code) {
  post_to_main([this, code] { app_.quit(code); });
}
void GtkRuntime::restart() {
  post_to_main([this] { app_.request_restart(); });
}
std::shared_ptr<void> GtkRuntime::state_by_type(std::type_index type) const {
  const auto& states = app_.setup().states;
  auto it = states.find(type);
  return it == states.end() ? nullptr : it->second;
}

}  // namespace
}  // namespace gtk

std::unique_ptr<App> create_app(AppSetup setup) { return std::make_unique<gtk::GtkApp>(std::move(setup)); }

}  // namespace fw
