// The WebKitGTK backend: one GTK main loop, one window per configured label, pages from the
// embedded resources through our own scheme, calls from the page through the bridge.
// This file: the main loop, start, run, quit and restart, and the runtime the plug-ins see.
#include <glib-unix.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "framework/events.h"
#include "framework/gtk/app_gtk.h"
#include "framework/trace.h"

namespace fw {
namespace gtk {
namespace {

// Set by the GtkApp constructor; before that it matches no running thread, so on_main_thread() is
// false everywhere.
std::thread::id g_main_thread;

}  // namespace

bool on_main_thread() { return std::this_thread::get_id() == g_main_thread; }

// The function moves to the heap and GLib owns it from release() on: the last callback deletes it
// once it has run. A call made from inside the running main loop runs fn before this returns; a
// call from a worker meanwhile is queued.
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

GtkApp::GtkApp(AppSetup setup)
    : setup_(std::move(setup)), runtime_(*this), exe_path_(own_executable()) {
  g_main_thread = std::this_thread::get_id();
  if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("cannot open the display");
  start_trace("gtk-init");
  // A plug-in the caller supplied wins over the built-in one of the same name.
  for (auto& p : default_plugins()) {
    if (!setup_.plugins.find(p.name)) setup_.plugins.add(std::move(p));
  }
  std::string dev_origin;
  if (!setup_.context.dev_url.empty()) {
    const std::string& u = setup_.context.dev_url;
    auto slash = u.find('/', u.find("://") == std::string::npos ? 0 : u.find("://") + 3);
    dev_origin = u.substr(0, slash);
  }
  // The bridge gets pointers into setup_ and to runtime_. Both are declared before bridge_ in the
  // class, so they are destroyed after it; keep that order.
  bridge_ = std::make_unique<Bridge>(setup_.key, kOrigin, dev_origin, &setup_.context.authority,
                                     &setup_.plugins, setup_.native_handler, &runtime_);
  create_web_context();
  start_trace("web-context");
  // The sink captures this, so the destructor must detach it.
  setup_.events->attach([this](const std::string& window, const std::string& name, const Json& payload) {
    runtime_.emit(window, name, payload);
  });
}

GtkApp::~GtkApp() { setup_.events->attach(nullptr); }

// A closed window stays in windows_ with a null view, so its events are dropped here. Must run on
// the main thread, which GtkRuntime::emit arranges.
void GtkApp::deliver_event(const std::string& window, const std::string& script) {
  for (auto& w : windows_)
    if (w->config.label == window && w->view)
      webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Blocks until quit() ends the loop. The restart waits until then, and execv returns only on
// failure, in which case the exit code is returned as usual.
int GtkApp::run() {
  for (const auto& wc : setup_.context.windows) open_window(wc);
  start_trace("windows-shown");
  g_unix_signal_add(SIGTERM, on_signal, this);
  g_unix_signal_add(SIGINT, on_signal, this);
  running_ = true;
  gtk_main();
  running_ = false;
  if (restart_) restart_process(exe_path_);
  return exit_code_;
}

// gtk_main_quit needs a running loop, so outside run() only the code is recorded.
void GtkApp::quit(int code) {
  exit_code_ = code;
  if (running_) gtk_main_quit();
}

void GtkApp::request_restart() {
  restart_ = true;
  quit(0);
}

// GLib calls this from the main loop, not in signal context, so quitting normally is allowed.
// G_SOURCE_CONTINUE keeps the source for a further signal.
gboolean GtkApp::on_signal(gpointer data) {
  static_cast<GtkApp*>(data)->quit(0);
  return G_SOURCE_CONTINUE;
}

// Read once at start: after an update renames the new file over ours, /proc/self/exe
// still names the old, deleted file, and exec'ing it would start the old version again.
std::string GtkApp::own_executable() {
  // readlink adds no terminating zero, so the string is built from the returned length.
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string("/proc/self/exe");
}

// Replaces this process with exe, passing on the original arguments.
void GtkApp::restart_process(const std::string& exe) {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  // Arguments are separated by zero bytes: "app", zero, "--x", zero gives "app" and "--x".
  // Stepping past each zero keeps empty arguments, yet adds none after the last.
  for (std::size_t start = 0; start < all.size();) {
    auto end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  std::vector<char*> argv;
  // These pointers refer into args, which must not change before execv.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // exec discards unwritten stdio buffers, so they are flushed first.
  std::fflush(nullptr);
  execv(exe.c_str(), argv.data());
  std::perror("restart");
}

const Json& GtkRuntime::plugin_settings(const std::string& plugin) const {
  // Static, because the caller receives a reference that must outlive this call.
  static const Json empty = Json::object();
  const Json& all = app_.setup().context.plugin_settings;
  auto it = all.find(plugin);
  return it == all.end() ? empty : *it;
}
std::string GtkRuntime::package_version() const { return app_.setup().context.package.version; }
void* GtkRuntime::native_window(const std::string& label) const { return app_.window_widget(label); }
void GtkRuntime::emit(const std::string& window, const std::string& name, const Json& payload) {
  // The script is built on the calling thread and captured by value, so the queued delivery does
  // not depend on the caller's arguments.
  std::string script = event_script(name, payload);
  post_to_main([this, window, script] { app_.deliver_event(window, script); });
}
// Posted because exit_code_, running_ and restart_ are plain members without a lock.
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

}  // namespace gtk

std::unique_ptr<App> create_app(AppSetup setup) { return std::make_unique<gtk::GtkApp>(std::move(setup)); }

}  // namespace fw
