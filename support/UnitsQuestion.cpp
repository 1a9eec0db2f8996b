/*
 * Supplies one shared question that returns at once, leaving the caller's `fileInches` as preset.
 */
#include "UnitsQuestion.h"

namespace tervane {
namespace {

class Preset : public UnitsQuestion {
public:
    void Invoke(bool&, const QString&, QWidget*) override {}
};

}  // namespace

UnitsQuestion& PresetUnits() {
    static Preset preset;
    return preset;
}

}  // namespace tervane
