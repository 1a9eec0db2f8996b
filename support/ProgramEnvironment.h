// What the programs settle before their application object exists: whether windows can be
// shown, and a private runtime folder.
#pragma once

namespace tervane {

// False when no display is set (nor a Qt platform chosen); the programs then run on the
// offscreen platform, where nobody can answer a window.
bool UseDisplayOrOffscreen();

// Qt wants a private runtime folder and complains when the session has none.
void EnsureRuntimeFolder();

}  // namespace tervane
