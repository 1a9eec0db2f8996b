#include "CommandForms.h"

#include "frmImport.h"
#include "frmOutputTo.h"

namespace tervane {

FormFactories CommandForms() {
    return {
        {QStringLiteral("OutputTo"), [] { return new frmOutputTo(); }},
        {QStringLiteral("Import"), [] { return new frmImport(); }},
    };
}

}  // namespace tervane
