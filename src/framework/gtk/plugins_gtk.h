#pragma once
// The GTK and GIO pieces of the plug-ins: GTK's native save dialog and the system's own
// handlers for addresses and files.
#include <memory>

#include "framework/plugins/platform.h"

namespace fw::gtk {

std::shared_ptr<plugins::SaveDialog> make_save_dialog();
std::shared_ptr<plugins::Opener> make_opener();

}  // namespace fw::gtk
