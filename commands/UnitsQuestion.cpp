#include "UnitsQuestion.h"

namespace tervane {
namespace {

class PresetUnits : public UnitsQuestion {
public:
    void Invoke(bool&, const QString&) override {}
};

PresetUnits presetUnits;
UnitsQuestion* current = &presetUnits;

}  // namespace

UnitsQuestion& CurrentUnitsQuestion() {
    return *current;
}

UnitsQuestion* SetUnitsQuestion(UnitsQuestion* question) {
    UnitsQuestion* previous = current;
    current = question ? question : &presetUnits;
    return previous;
}

}  // namespace tervane
