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

// The operator answers in the units dialog, shown afresh for every question.
class UnitsDialog : public UnitsQuestion {
public:
    void Invoke(bool& fileInches, const QString& fileName, QWidget* owner) override;
};

// Nobody to answer (an unattended host): the preselected units stand, and standard error says
// so, as it does for the messages nobody sees.
class UnattendedUnits : public UnitsQuestion {
public:
    void Invoke(bool& fileInches, const QString& fileName, QWidget* owner) override;
};

// The question the commands ask. Until the units dialog is installed it keeps the preset
// units, the host's own.
UnitsQuestion& CurrentUnitsQuestion();
// Installs `question` (nullptr restores the preset answer); returns the previous one.
UnitsQuestion* SetUnitsQuestion(UnitsQuestion* question);

}  // namespace tervane
