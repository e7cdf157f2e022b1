/*
 * Builds the plug-ins the page can call, each a set of handlers that decode JSON arguments, check
 * them and answer through a Reply. Updater work and file writes go through answer_later to the
 * worker pool, and their answers come back on the event loop; the other commands do their work in
 * the handler. The fs and dialog plug-ins share one FsScope: the save dialog admits the chosen
 * path, and write_file refuses any path not admitted. Handlers hold the platform pieces by shared
 * pointer, which keeps them alive as long as the handlers.
 */
#include "framework/plugins/plugins.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/plugins/http_curl.h"
#include "framework/plugins/minisign.h"
#include "framework/runtime.h"

namespace fw::plugins {
namespace {

// Argument decoding with the bridge's refusal texts.
class Args {
 public:
  // Keeps only a reference, so an Args has to stay local to the handler that received the call.
  Args(const Invocation& call) : call_(call) {}
  // The first failure stays in error and later lookups return null at once, so a handler can fetch
  // several arguments and test error once. An optional key that is missing or null gives null
  // without an error. A required key holding null is returned as it is, and text then refuses it
  // as not a string.
  const Json* get(const char* key, bool required = true) {
    if (!error.empty()) return nullptr;
    auto it = call_.args.is_object() ? call_.args.find(key) : call_.args.end();
    if (!call_.args.is_object() || it == call_.args.end() || (!required && it->is_null())) {
      if (required) error = "command " + name() + " missing required key " + key;
      return nullptr;
    }
    return &*it;
  }
  std::optional<std::string> text(const char* key, bool required = true) {
    const Json* v = get(key, required);
    if (!v) return std::nullopt;
    if (!v->is_string()) {
      invalid(key, "expected a string");
      return std::nullopt;
    }
    return v->get<std::string>();
  }
  void invalid(const char* key, const std::string& why) {
    if (error.empty()) error = std::string("invalid args `") + key + "` for command `" + name() + "`: " + why;
  }
  // "plugin:fs|write_file" gives "write_file"; a command without a bar is used whole.
  std::string name() const {
    auto bar = call_.command.find('|');
    return bar == std::string::npos ? call_.command : call_.command.substr(bar + 1);
  }
  std::string error;

 private:
  const Invocation& call_;
};

// Runs job on the worker pool, then posts the outcome so that reply runs on the event loop.
// Without a runtime both run at once on the caller's thread. The job may run after the handler has
// returned, so it must own what it uses and not refer to call.
void answer_later(const Invocation& call, Reply reply, std::function<Outcome()> job) {
  if (!call.runtime) {
    reply(job());
    return;
  }
  EventLoop* loop = &call.runtime->loop();
  call.runtime->pool().submit([loop, reply = std::move(reply), job = std::move(job)]() mutable {
    Outcome out;
    // A thrown std::exception becomes a failure, so the page still gets an answer.
    try {
      out = job();
    } catch (const std::exception& e) {
      out = Outcome::failure(std::string("task failed: ") + e.what());
    }
    loop->post([reply = std::move(reply), out = std::move(out)]() mutable { reply(std::move(out)); });
  });
}

// Here an empty optional means success, which the page sees as null.
Outcome from_error(const std::optional<std::string>& err) {
  return err ? Outcome::failure(*err) : Outcome::success(nullptr);
}

// Holds for paths that start with a slash and that normalize_path does not turn into an empty
// text.
bool absolute_clean(const std::string& p) { return !p.empty() && p[0] == '/' && !normalize_path(p).empty(); }

// ---- path

std::string join_paths(const std::vector<std::string>& parts) {
  // An absolute part replaces what came before it, and empty parts are skipped: "/a/" and "b" give
  // "/a/b", while "/a", "b" and "/c" give "/c".
  std::string out;
  for (const auto& p : parts) {
    if (p.empty()) continue;
    if (p[0] == '/' || out.empty()) {
      out = p;
    } else {
      if (out.back() != '/') out += '/';
      out += p;
    }
  }
  return out;
}

// ---- updater

struct UpdaterPlugin {
  // The updater is built on a plain reference to this client. Declared first, the client is
  // destroyed last and so outlives it.
  std::shared_ptr<HttpClient> http;
  std::shared_ptr<Updater> updater;
  std::function<void(UpdaterConfig&)> adjust;
  std::function<void(const std::string&, const Json&)> emit;

  // Built anew for each command. Without a runtime it starts from empty settings and an empty
  // version; adjust has the last word.
  UpdaterConfig config(const Invocation& call) const {
    UpdaterConfig c = call.runtime ? updater_config(call.runtime->plugin_settings("updater"),
                                                    call.runtime->package_version())
                                   : updater_config(Json::object(), "");
    if (adjust) adjust(c);
    return c;
  }
};

}  // namespace

std::optional<std::string> write_whole_file(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return "failed to open file at path: " + path + " with error: " + std::strerror(errno);
  std::size_t done = 0;
  std::optional<std::string> err;
  // write may take fewer bytes than offered, so the loop goes on from done, and a call interrupted
  // by a signal is repeated. Empty bytes skip the loop and leave an empty file.
  while (done < bytes.size()) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      err = "failed to write file at path: " + path + " with error: " + std::strerror(errno);
      break;
    }
    done += static_cast<std::size_t>(w);
  }
  // close stands first in the condition so that the descriptor is released after a failed write
  // too. It can report a delayed write error, which is used only when no earlier one was recorded.
  if (::close(fd) != 0 && !err) err = "failed to write file at path: " + path + " with error: " + std::strerror(errno);
  return err;
}

Plugin make_path_plugin(std::function<PathVars()> path_vars) {
  if (!path_vars) path_vars = user_path_vars;
  Plugin p;
  p.name = "path";
  p.command("resolve_directory", [path_vars](const Invocation& call, Reply reply) {
    Args a(call);
    auto dir = a.text("directory");
    auto sub = a.text("path", false);
    // Must come before dir is read, which is empty when an error is set. An optional path of the
    // wrong type ends here as well.
    if (!a.error.empty()) return reply(Outcome::failure(a.error));
    static const std::map<std::string, std::string> names = {
        {"Download", "$DOWNLOAD"}, {"Document", "$DOCUMENT"}, {"Desktop", "$DESKTOP"}, {"Home", "$HOME"}};
    auto it = names.find(*dir);
    if (it == names.end()) return reply(Outcome::failure("unknown path"));
    auto vars = path_vars();
    auto v = vars.find(it->second);
    if (v == vars.end() || v->second.empty()) return reply(Outcome::failure("unknown path"));
    // With $DOWNLOAD at "/home/u/Downloads" and path "a.csv" the answer is
    // "/home/u/Downloads/a.csv". It is only text: nothing is created or admitted for writing.
    reply(Outcome::success(sub && !sub->empty() ? join_paths({v->second, *sub}) : v->second));
  });
  p.command("join", [](const Invocation& call, Reply reply) {
    Args a(call);
    const Json* paths = a.get("paths");
    if (!a.error.empty()) return reply(Outcome::failure(a.error));
    std::vector<std::string> parts;
    if (!paths->is_array()) return reply(Outcome::failure("invalid args `paths` for command `join`: expected a sequence"));
    for (const auto& x : *paths) {
      // One entry that is not a string refuses the whole call.
      if (!x.is_string()) return reply(Outcome::failure("invalid args `paths` for command `join`: expected a string"));
      parts.push_back(x.get<std::string>());
    }
    reply(Outcome::success(join_paths(parts)));
  });
  return p;
}

std::vector<Plugin> make_plugins(PluginPlatform platform) {
  // The defaults are filled in before any handler copies its piece. For the scope this is
  // essential, as fs and dialog must end up with the same object.
  if (!platform.http) platform.http = make_curl_client();
  if (!platform.fs_scope) platform.fs_scope = std::make_shared<FsScope>();
  if (!platform.path_vars) platform.path_vars = user_path_vars;
  std::vector<Plugin> out;

  // 1. updater
  {
    // The three commands share this one object, and so one Updater; jobs on the pool keep it alive
    // through their copy of the pointer.
    auto up = std::make_shared<UpdaterPlugin>();
    up->http = platform.http;
    up->updater = std::make_shared<Updater>(*platform.http);
    up->adjust = platform.adjust_updater;
    up->emit = platform.emit;
    Plugin p;
    p.name = "updater";
    p.command("check", [up](const Invocation& call, Reply reply) {
      // Read in the handler, because the job on the pool must not touch call.
      auto config = up->config(call);
      answer_later(call, std::move(reply), [up, config] {
        auto r = up->updater->check(config);
        if (!r.error.empty()) return Outcome::failure(r.error);
        // Finding no release is a success with null, not an error.
        if (!r.release) return Outcome::success(nullptr);
        return Outcome::success(Json{{"version", r.release->version},
                                     {"currentVersion", config.current_version},
                                     {"date", r.release->date},
                                     {"body", r.release->notes}});
      });
    });
    p.command("download", [up](const Invocation& call, Reply reply) {
      auto config = up->config(call);
      EventLoop* loop = call.runtime ? &call.runtime->loop() : nullptr;
      // Progress arises where the job runs, but the sink belongs on the event loop, so events are
      // posted there; without a runtime the sink is called directly. With no sink they are
      // dropped.
      auto emit = [loop, sink = up->emit](Json payload) {
        if (!sink) return;
        if (loop)
          loop->post([sink, payload = std::move(payload)] { sink(kUpdaterProgressEvent, payload); });
        else
          sink(kUpdaterProgressEvent, payload);
      };
      answer_later(call, std::move(reply), [up, config, emit] {
        bool started = false;
        auto err = up->updater->download(config, [&](std::optional<std::uint64_t> total, std::size_t chunk) {
          // Started goes out once, just before the first Progress. Chunks of 10 and 5 with an
          // announced total of 15 give Started 15, Progress 10, Progress 5, Finished.
          if (!started) {
            started = true;
            emit(Json{{"event", "Started"}, {"contentLength", total ? Json(*total) : Json(nullptr)}});
          }
          emit(Json{{"event", "Progress"}, {"chunkLength", chunk}});
        });
        if (err) return Outcome::failure(*err);
        // Without a single chunk Started is still sent, so Finished never comes alone. A failed
        // download returns above and sends no Finished.
        if (!started) emit(Json{{"event", "Started"}, {"contentLength", 0}});
        emit(Json{{"event", "Finished"}});
        return Outcome::success(nullptr);
      });
    });
    p.command("install", [up](const Invocation& call, Reply reply) {
      auto config = up->config(call);
      answer_later(call, std::move(reply), [up, config] { return from_error(up->updater->install(config)); });
    });
    out.push_back(std::move(p));
  }

  // 2. opener
  {
    auto opener = platform.opener;
    auto vars = platform.path_vars;
    Plugin p;
    p.name = "opener";
    p.command("open_url", [opener](const Invocation& call, Reply reply) {
      Args a(call);
      auto url = a.text("url");
      if (!a.error.empty()) return reply(Outcome::failure(a.error));
      // Addresses are tested against the call's global scope, while open_path uses the command
      // scope. The test precedes the one for an opener, so a forbidden address gets the same
      // refusal on a system without one.
      if (!scope_allows_url(call.global_scope, *url)) return reply(Outcome::failure("Not allowed to open url " + *url));
      if (!opener) return reply(Outcome::failure("no opener on this system"));
      reply(from_error(opener->open_url(*url)));
    });
    p.command("open_path", [opener, vars](const Invocation& call, Reply reply) {
      Args a(call);
      auto path = a.text("path");
      if (!a.error.empty()) return reply(Outcome::failure(a.error));
      // The folders are asked for on each call, so the scope's variables are matched against their
      // present values.
      if (!absolute_clean(*path) || !scope_allows_path(call.command_scope, *path, vars()))
        return reply(Outcome::failure("Not allowed to open path " + *path));
      if (!opener) return reply(Outcome::failure("no opener on this system"));
      reply(from_error(opener->open_path(normalize_path(*path))));
    });
    p.command("reveal_item_in_dir", [opener](const Invocation& call, Reply reply) {
      Args a(call);
      std::vector<std::string> paths;
      // When both keys are given, paths wins and path is not read. Entries that are not strings
      // are passed over, and a list with none left is refused below.
      if (call.args.is_object() && call.args.contains("paths")) {
        const Json& list = call.args["paths"];
        if (!list.is_array()) return reply(Outcome::failure("invalid args `paths` for command `reveal_item_in_dir`: expected a sequence"));
        for (const auto& x : list)
          if (x.is_string()) paths.push_back(x.get<std::string>());
      } else {
        auto path = a.text("path");
        if (!a.error.empty()) return reply(Outcome::failure(a.error));
        paths.push_back(*path);
      }
      if (paths.empty()) return reply(Outcome::failure("command reveal_item_in_dir missing required key paths"));
      // Every path is checked before the first is shown, so one missing file refuses the call with
      // nothing revealed.
      for (const auto& path : paths) {
        struct stat st{};
        if (!absolute_clean(path) || ::stat(path.c_str(), &st) != 0)
          return reply(Outcome::failure("path does not exist: " + path));
      }
      if (!opener) return reply(Outcome::failure("no opener on this system"));
      // Stops at the first error; the items before it have already been revealed.
      for (const auto& path : paths)
        if (auto err = opener->reveal(normalize_path(path))) return reply(Outcome::failure(*err));
      reply(Outcome::success(nullptr));
    });
    out.push_back(std::move(p));
  }

  // 3. process
  {
    Plugin p;
    p.name = "process";
    p.command("exit", [](const Invocation& call, Reply reply) {
      // Used when code is missing or null.
      int code = 0;
      if (call.args.is_object() && call.args.contains("code") && !call.args["code"].is_null()) {
        const Json& c = call.args["code"];
        if (!c.is_number_integer()) return reply(Outcome::failure("invalid args `code` for command `exit`: expected i32"));
        code = static_cast<int>(c.get<std::int64_t>());
      }
      // Answered before the exit is asked for, as a later reply might not reach the page. restart
      // keeps the same order.
      reply(Outcome::success(nullptr));
      if (call.runtime) call.runtime->exit(code);
    });
    p.command("restart", [](const Invocation& call, Reply reply) {
      reply(Outcome::success(nullptr));
      if (call.runtime) call.runtime->restart();
    });
    out.push_back(std::move(p));
  }

  // 4. fs: writes only to paths the save dialog admitted.
  {
    auto scope = platform.fs_scope;
    Plugin p;
    p.name = "fs";
    p.command("write_file", [scope](const Invocation& call, Reply reply) {
      Args a(call);
      auto path = a.text("path");
      // Fetched untyped because two forms are accepted, told apart below.
      const Json* data = a.get("data");
      if (!a.error.empty()) return reply(Outcome::failure(a.error));
      std::string bytes;
      // A string is read as base64 and an array as one number per byte: "AQI=" and [1, 2] both
      // give the bytes 1 and 2.
      if (data->is_string()) {
        auto decoded = base64_decode(data->get<std::string>());
        if (!decoded) return reply(Outcome::failure("invalid args `data` for command `write_file`: not base64"));
        bytes = std::move(*decoded);
      } else if (data->is_array()) {
        bytes.reserve(data->size());
        for (const auto& b : *data) {
          // The type test comes first, so 1.5 is refused and not cut to 1; -1 and 256 fail the
          // range.
          if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255)
            return reply(Outcome::failure("invalid args `data` for command `write_file`: expected u8"));
          bytes.push_back(static_cast<char>(b.get<std::int64_t>()));
        }
      } else {
        return reply(Outcome::failure("invalid args `data` for command `write_file`: expected a sequence of bytes"));
      }
      // Tested before the job is queued, so a refused path never reaches open. allows compares the
      // normalized form and target is that same form, so the path written is the path tested.
      if (!scope->allows(*path)) return reply(Outcome::failure("forbidden path: " + *path));
      std::string target = normalize_path(*path);
      answer_later(call, std::move(reply),
                   [target, bytes = std::move(bytes)] { return from_error(write_whole_file(target, bytes)); });
    });
    out.push_back(std::move(p));
  }

  // 5. dialog: the save dialog alone.
  {
    auto dialog = platform.dialog;
    auto scope = platform.fs_scope;
    Plugin p;
    p.name = "dialog";
    p.command("save", [dialog, scope](const Invocation& call, Reply reply) {
      SaveOptions opts;
      const Json& args = call.args;
      // Options of the wrong type are ignored, not refused, so the dialog still opens, with the
      // fields of SaveOptions left at their defaults.
      if (args.is_object()) {
        if (args.contains("defaultPath") && args["defaultPath"].is_string())
          opts.default_path = args["defaultPath"].get<std::string>();
        if (args.contains("title") && args["title"].is_string()) opts.title = args["title"].get<std::string>();
        if (args.contains("filters") && args["filters"].is_array())
          for (const auto& f : args["filters"]) {
            // An entry that is not an object is dropped, but one lacking a name or extensions is
            // added with that part empty.
            if (!f.is_object()) continue;
            FileFilter ff;
            if (f.contains("name") && f["name"].is_string()) ff.name = f["name"].get<std::string>();
            if (f.contains("extensions") && f["extensions"].is_array())
              for (const auto& e : f["extensions"])
                if (e.is_string()) ff.extensions.push_back(e.get<std::string>());
            opts.filters.push_back(std::move(ff));
          }
      }
      if (!dialog) return reply(Outcome::failure("no save dialog on this system"));
      void* parent = call.runtime ? call.runtime->native_window(call.window_label) : nullptr;
      dialog->save(opts, parent, [scope, reply = std::move(reply)](std::optional<std::string> chosen) {
        // Cancelling is a success with null, and nothing is admitted.
        if (!chosen) return reply(Outcome::success(nullptr));
        // Admitted before the reply, so a write_file sent as soon as the page learns the path is
        // already allowed.
        scope->admit(*chosen);
        reply(Outcome::success(*chosen));
      });
    });
    out.push_back(std::move(p));
  }
  return out;
}

void register_plugins(PluginRegistry& registry, PluginPlatform platform) {
  // Copied before platform is moved from in the next line. It may be empty, in which case
  // make_path_plugin falls back to the user's folders.
  auto vars = platform.path_vars;
  // add replaces a plug-in of the same name in its old position, so registering twice leaves no
  // duplicates.
  for (auto& p : make_plugins(std::move(platform))) registry.add(std::move(p));
  registry.add(make_path_plugin(vars));
}

}  // namespace fw::plugins
