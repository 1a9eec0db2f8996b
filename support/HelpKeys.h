// Help as a window offers it: the topic opened by a Help button, a menu or F1, and a message
// when the help viewer cannot start.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

namespace tervane {

// Opens help topic `context` for `window`. When the help file is there but its viewer cannot
// start, the operator is told which program was not found and where to name another.
void OpenHelp(QWidget* window, int32_t context);

// F1 in `window` (and in any of its children) opens the topic `context` gives at the time.
void AddHelpKey(QWidget* window, std::function<int32_t()> context);

}  // namespace tervane
