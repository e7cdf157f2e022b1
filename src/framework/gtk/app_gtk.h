// The WebKitGTK backend's own types, shared by its files: the main loop, the runtime the plug-ins
// see, the windows and the application. Only the backend's files include this.
#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/bridge.h"
#include "framework/builder.h"
#include "framework/runtime.h"
#include "framework/scheme.h"
#include "framework/worker_pool.h"
#include "framework/gtk/gobject_ptr.h"

namespace fw {
namespace gtk {

bool on_main_thread();
// Runs fn on the GTK main loop; from the main thread too, but never re-entrantly.
void post_to_main(std::function<void()> fn);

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
  explicit GtkApp(AppSetup setup);
  ~GtkApp() override;

  void deliver_event(const std::string& window, const std::string& script);
  int run() override;
  void quit(int code);
  void request_restart();

  const AppSetup& setup() const { return setup_; }
  GtkWidget* window_widget(const std::string& label) const;

 private:
  // The webview and window plug-ins, whose commands act on this backend's windows.
  std::vector<Plugin> default_plugins();

  // Windows (app_gtk_windows.cpp)
  void open_window(const WindowConfig& wc);
  GtkWidget* frame_view(Window& w, const WindowConfig& wc);
  void set_icon(GtkWidget* win);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data);
  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data);
  void open_customer_window(const std::string& url);
  static void on_window_destroy(GtkWidget* widget, gpointer data);

  // Our scheme: the embedded pages (app_gtk_scheme.cpp)
  void create_web_context();
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data);
  static void finish(WebKitURISchemeRequest* request, SchemeResponse r);

  // The bridge and the page scripts (app_gtk_bridge.cpp)
  void add_scripts(WebKitUserContentManager* ucm, bool with_bridge = true);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data);

  // The smoke probe (app_gtk_probe.cpp)
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
  static gboolean on_probe_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply*, gpointer data);
  static void on_probe_done(GObject* source, GAsyncResult* result, gpointer data);
  static gboolean on_probe_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer);

  // Lifecycle (app_gtk.cpp)
  static gboolean on_signal(gpointer data);
  static std::string own_executable();
  static void restart_process(const std::string& exe);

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

}  // namespace gtk
}  // namespace fw
