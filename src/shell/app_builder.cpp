/*
 * Assembles the application's builder with its plug-ins, state and command handler, and runs the
 * context build on a thread of its own. Build switches decide whether real plug-ins or bare names
 * are registered and whether commands are present. build_on_context_thread blocks its caller until
 * the build is done and hands the result back; a thread that cannot be started raises StartError,
 * while a build that throws ends the process.
 */
#include "shell/app_builder.h"

#include <pthread.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#if PALVENTO_HAVE_PLUGINS
#include "context/build_settings.h"
#include "framework/gtk/plugins_gtk.h"
#include "framework/plugins/plugins.h"
#endif
#if PALVENTO_HAVE_COMMANDS
#include "shell/dispatch.h"
#include "shell/loopback.h"
#include "shell/vault.h"
#endif

namespace palvento {

namespace {
// The page's name for the updater's download progress.
constexpr const char kPageUpdateProgress[] = "vq:update-progress";
}  // namespace

void set_thread_name(const char* name) {
  // The platform keeps 15 bytes of a thread's name; longer names are cut, not refused.
  char cut[16] = {};
  // At most 15 bytes are copied into 16 zeroed ones, so the last stays as the terminator.
  std::memcpy(cut, name, std::min(std::strlen(name), sizeof cut - 1));
  pthread_setname_np(pthread_self(), cut);
}

fw::AppBuilder make_app_builder() {
  fw::AppBuilder builder = fw::AppBuilder::default_builder();

#if PALVENTO_HAVE_PLUGINS
  fw::plugins::PluginPlatform platform;
  platform.dialog = fw::gtk::make_save_dialog();
  platform.opener = fw::gtk::make_opener();
  // Captures the result of events() rather than the builder, a local that is returned below. The
  // updater's progress event is renamed for the page; others keep their names.
  platform.emit = [events = builder.events()](const std::string& event, const fw::Json& payload) {
    events->emit("main", event == fw::plugins::kUpdaterProgressEvent ? kPageUpdateProgress : event, payload);
  };
#if PALVENTO_UPDATE_LOOPBACK_HTTP
  // The update test's build only (off in every other build): the updater still refuses any other plain http.
  platform.adjust_updater = [](fw::plugins::UpdaterConfig& c) { c.allow_plain_http = true; };
#endif
  for (auto& p : fw::plugins::make_plugins(platform)) builder.plugin(std::move(p));
  builder.plugin(fw::plugins::make_path_plugin());
#else
  // Plug-ins without command bodies in this build: names and order only.
  for (const char* name : kPluginOrder) builder.plugin(fw::Plugin{name, {}, {}});
  (void)kPageUpdateProgress;
#endif

#if PALVENTO_HAVE_COMMANDS
  builder.manage(shell::make_loopback());
  builder.invoke_handler(shell::make_native_handler(std::shared_ptr<shell::CredentialStore>(shell::make_secret_service_store())));
#endif
  return builder;
}

fw::AppContext build_on_context_thread(std::function<fw::AppContext()> build, std::size_t stack_size) {
  // Lives on this stack frame and is shared with the thread; the join below keeps it alive long
  // enough.
  struct Job {
    std::function<fw::AppContext()> build;
    std::optional<fw::AppContext> result;
  } job{std::move(build), std::nullopt};

  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) throw StartError(kThreadFailed);
  struct AttrGuard {
    pthread_attr_t* a;
    ~AttrGuard() { pthread_attr_destroy(a); }
  } guard{&attr};
  if (pthread_attr_setstacksize(&attr, stack_size) != 0) throw StartError(kThreadFailed);

  pthread_t thread;
  auto body = [](void* arg) -> void* {
    auto* j = static_cast<Job*>(arg);
    set_thread_name(kContextThreadName);
    // An exception must not leave a thread's start function. _exit skips the flushing of stdio
    // buffers, hence the explicit fflush.
    try {
      j->result.emplace(j->build());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", kContextFailed, e.what());
      std::fflush(stderr);
      _exit(101);
    } catch (...) {
      std::fprintf(stderr, "%s\n", kContextFailed);
      std::fflush(stderr);
      _exit(101);
    }
    return nullptr;
  };
  if (pthread_create(&thread, &attr, body, &job) != 0) throw StartError(kThreadFailed);
  pthread_join(thread, nullptr);
  // Holds a value here, since a failed build has already ended the process.
  return std::move(*job.result);
}

}  // namespace palvento
