#pragma once
// Resolution of the capability source against the permission catalogue, done when the
// executable is built: the result is the grant the framework checks on every call.
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/command.h"

namespace palvento::context {

struct CapabilityError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The catalogue with every manifest's generated "allow-<command>" / "deny-<command>"
// permissions added (explicit permissions of the same name win).
fw::Json expand_catalogue(const fw::Json& source);

// {allowed, denied, command_scopes, global_scopes, known} as fw::Authority::from_json reads it.
// Throws CapabilityError for a permission or set the catalogue does not define.
fw::Json resolve_capability(const fw::Json& expanded_catalogue, const fw::Json& capability);

// Several capabilities, one per window label, resolved into one authority: a command granted by
// more than one keeps every window that may call it. A capability with no permissions admits its
// window to nothing.
fw::Json resolve_capabilities(const fw::Json& expanded_catalogue, const std::vector<fw::Json>& capabilities);

// The resolved capability and the expanded catalogue compiled into the shell.
fw::Json resolved_capability();
fw::Json permission_catalogue();

}  // namespace palvento::context
