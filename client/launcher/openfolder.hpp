// Showing a folder in the system's file manager, so that a player can find the launcher's and
// the game's logs and send them.
#pragma once

#include <string>

#include "shared/errors/errors.hpp"

namespace kestrel::launcher {

// OpenInFileManager asks the desktop to show folder ("open" on macOS, "xdg-open" elsewhere)
// and returns without waiting for it; the helper is reaped on a background thread. Fails when
// the helper can't be started.
Error OpenInFileManager(const std::string& folder);

}  // namespace kestrel::launcher
