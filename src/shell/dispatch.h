#pragma once
// The shell's own six commands: print_raw, oauth_start, oauth_await, vault_set, vault_get,
// vault_delete. Names match whole and case-sensitively; arguments are decoded before any work;
// the synchronous ones answer on the event-loop thread before returning, the asynchronous ones
// run on the worker pool and answer through the event loop.
#include <memory>

#include "framework/command.h"
#include "framework/runtime.h"
#include "shell/loopback.h"
#include "shell/printer.h"
#include "shell/vault.h"

namespace shell {

struct NativeContext {
  fw::EventLoop& loop;
  fw::WorkerPool& pool;
  CredentialStore& vault;
  std::shared_ptr<Loopback> loopback;
  PrintLimits print_limits{};
  WaitLimits wait_limits{};
};

bool is_native_command(const std::string& name);

// Returns false, without answering, when the name is not one of the six.
bool dispatch_command(const fw::Invocation& call, NativeContext& ctx, fw::Reply reply);

// A bridge handler over dispatch_command that also answers unknown names with "Command {} not found".
fw::Handler make_native_handler(std::shared_ptr<NativeContext> ctx);

// The application's handler: the event loop, the worker pool and the managed `Loopback` come
// from the call's runtime; the vault store is the one given here.
fw::Handler make_native_handler(std::shared_ptr<CredentialStore> vault);

}  // namespace shell
