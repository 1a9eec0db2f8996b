// The question for the units of a file that has none of its own.
#pragma once

#include <QString>

class QWidget;

namespace tervane {

class UnitsQuestion {
public:
    virtual ~UnitsQuestion() = default;
    // Lets the operator choose; `fileInches` comes preset with the host's units and holds the
    // choice afterwards (true inches). `fileName` is shown to the operator when not empty. The
    // question closes when `owner`, the asking command's window, is unloaded meanwhile.
    virtual void Invoke(bool& fileInches, const QString& fileName, QWidget* owner = nullptr) = 0;
};

// Nobody asked: the preset units, the host's own, stand.
UnitsQuestion& PresetUnits();

}  // namespace tervane
