// The keyboard's lock states, where the platform tells them.
#pragma once

#include <optional>

namespace tervane {

// Nothing where the window system does not say (anything but X11).
std::optional<bool> CapsLockOn();
std::optional<bool> NumLockOn();

}  // namespace tervane
