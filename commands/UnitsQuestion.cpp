/*
 * Keeps the process-wide units question, with a fallback that leaves the caller's preset
 * untouched.
 */
#include "UnitsQuestion.h"

#include "Replaceable.h"

namespace tervane {
namespace {

class PresetUnits : public UnitsQuestion {
public:
    void Invoke(bool&, const QString&, QWidget*) override {}
};

// Defined before `current`, which takes it as its fallback.
PresetUnits presetUnits;
Replaceable<UnitsQuestion> current(presetUnits);

}  // namespace

UnitsQuestion& CurrentUnitsQuestion() {
    return current.Get();
}

UnitsQuestion* SetUnitsQuestion(UnitsQuestion* question) {
    return current.Set(question);
}

}  // namespace tervane
