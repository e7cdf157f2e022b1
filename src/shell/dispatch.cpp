/*
 * Takes a bridge call by name, decodes its arguments, starts the work and sees that the answer
 * gets back. The vault commands and oauth_start answer before dispatch_command returns; print_raw
 * moves to the worker pool and oauth_await to a thread of the loopback, and both post their answer
 * to the event loop. oauth_start has to come before oauth_await, which takes the listener away
 * from the loopback.
 */
#include "shell/dispatch.h"

#include <array>
#include <exception>

#include "shell/args.h"

namespace shell {
namespace {

// A name added here needs its own branch in dispatch_command: a listed name that matches no branch
// falls through to vault_delete at the end.
constexpr std::array<const char*, 6> kCommands = {"print_raw", "oauth_start", "oauth_await",
                                                  "vault_set", "vault_get",   "vault_delete"};

// Runs `job` on the pool and answers on the event loop; a job that throws answers the failure's
// description instead of leaving the call open.
template <class Job>
void run_async(NativeContext& ctx, fw::Reply reply, Job job) {
  // Takes the loop's address and not `ctx`, which may be a local of the handler and gone before
  // the job runs. The loop itself must outlive the job.
  fw::EventLoop* loop = &ctx.loop;
  ctx.pool.submit([loop, reply = std::move(reply), job = std::move(job)]() mutable {
    fw::Outcome out;
    try {
      out = job();
    } catch (const std::exception& e) {
      out = fw::Outcome::failure(std::string("task failed: ") + e.what());
    } catch (...) {
      out = fw::Outcome::failure("task failed");
    }
    loop->post([reply = std::move(reply), out = std::move(out)]() mutable { reply(std::move(out)); });
  });
}

}  // namespace

bool is_native_command(const std::string& name) {
  for (const char* c : kCommands)
    if (name == c) return true;
  return false;
}

bool dispatch_command(const fw::Invocation& call, NativeContext& ctx, fw::Reply reply) {
  const std::string& name = call.command;
  if (!is_native_command(name)) return false;
  ArgReader args(name, call.args);

  if (name == "print_raw") {
    auto host = args.text("host");
    auto port = args.port("port");
    auto bytes = args.bytes("bytes");
    // Past this check all three optionals hold a value, so they can be dereferenced below.
    if (args.failed()) {
      reply(fw::Outcome::failure(args.error()));
      return true;
    }
    run_async(ctx, std::move(reply),
              [host = std::move(*host), port = *port, bytes = std::move(*bytes), limits = ctx.print_limits]() {
                auto err = send_ticket(host, port, bytes, limits);
                return err ? fw::Outcome::failure(*err) : fw::Outcome::success(nullptr);
              });
    return true;
  }

  if (name == "oauth_start") {
    auto r = oauth_start(*ctx.loopback);
    reply(r.ok() ? fw::Outcome::success(*r.value) : fw::Outcome::failure(r.error));
    return true;
  }

  if (name == "oauth_await") {
    // Decoded before the listener is taken, so a call with bad arguments does not use up the
    // sign-in.
    auto expected = args.text("expected");
    if (args.failed()) {
      reply(fw::Outcome::failure(args.error()));
      return true;
    }
    // Taking the listener leaves the loopback without one, so a second oauth_await is told that
    // sign-in was not started.
    auto listener = ctx.loopback->take();
    if (!listener) {
      reply(fw::Outcome::failure(kNotStarted));
      return true;
    }
    // The wait runs on a thread of the loopback's own and answers through the event loop. The
    // loopback outlives its waits (it joins them), so the plain pointer stays valid.
    Loopback* lb = ctx.loopback.get();
    fw::EventLoop* loop = &ctx.loop;
    auto held = std::make_shared<Fd>(std::move(*listener));  // std::function needs a copyable callable
    // Shared because two paths may need the reply: the waiting thread, and the refusal below when
    // that thread could not be started.
    auto shared_reply = std::make_shared<fw::Reply>(std::move(reply));
    bool started = lb->start_wait([lb, loop, held, shared_reply, expected = std::move(*expected),
                                   limits = ctx.wait_limits]() mutable {
      fw::Outcome out;
      try {
        auto r = wait_for_redirect(std::move(*held), expected, limits, lb);
        out = r.ok() ? fw::Outcome::success(std::move(*r.value)) : fw::Outcome::failure(r.error);
      } catch (const std::exception& e) {
        out = fw::Outcome::failure(std::string("task failed: ") + e.what());
      }
      if (lb->closing()) return;  // the application is ending: nobody is left to answer
      loop->post([shared_reply, out = std::move(out)]() mutable { (*shared_reply)(std::move(out)); });
    });
    if (!started) (*shared_reply)(fw::Outcome::failure("task failed: no thread for the sign-in wait"));
    return true;
  }

  if (name == "vault_set") {
    auto secret = args.text("secret");
    if (args.failed()) {
      reply(fw::Outcome::failure(args.error()));
      return true;
    }
    reply(vault_set(ctx.vault, SecretText(std::move(*secret))));
    return true;
  }
  if (name == "vault_get") {
    reply(vault_get(ctx.vault));
    return true;
  }
  // vault_delete
  reply(vault_delete(ctx.vault));
  return true;
}

fw::Handler make_native_handler(std::shared_ptr<NativeContext> ctx) {
  return [ctx](const fw::Invocation& call, fw::Reply reply) {
    // dispatch_command consumes the reply it is given even when it returns false without
    // answering, so a copy is kept for the unknown name.
    fw::Reply keep = reply;
    if (!dispatch_command(call, *ctx, std::move(reply)))
      keep(fw::Outcome::failure("Command " + call.command + " not found"));
  };
}

// Builds a fresh context for each call, with default print and wait limits. Unknown names are
// refused before the runtime is looked at, so they get the same text with or without one.
fw::Handler make_native_handler(std::shared_ptr<CredentialStore> vault) {
  return [vault](const fw::Invocation& call, fw::Reply reply) {
    if (!is_native_command(call.command)) {
      reply(fw::Outcome::failure("Command " + call.command + " not found"));
      return;
    }
    auto loopback = call.runtime ? call.runtime->state<Loopback>() : nullptr;
    if (!call.runtime || !loopback) {
      reply(fw::Outcome::failure("The shell is not ready for " + call.command));
      return;
    }
    // Lives just until dispatch_command returns, so work that goes on longer must copy what it
    // needs out of it. The store stays alive through the captured `vault`.
    NativeContext ctx{call.runtime->loop(), call.runtime->pool(), *vault, std::move(loopback)};
    dispatch_command(call, ctx, std::move(reply));
  };
}

}  // namespace shell
