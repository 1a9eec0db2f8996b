// The two ways a program answers the units question: the operator in the units dialog, or
// nobody.
#pragma once

#include "UnitsQuestion.h"

namespace tervane {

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

}  // namespace tervane
