#include "CommandForms.h"

#include "frmOutputTo.h"

namespace tervane {

FormFactories CommandForms() {
    return {
        {QStringLiteral("OutputTo"), [] { return new frmOutputTo(); }},
    };
}

}  // namespace tervane
