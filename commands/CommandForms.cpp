#include "CommandForms.h"

#include "frmAppend.h"
#include "frmImport.h"
#include "frmOutputTo.h"

namespace tervane {

FormFactories CommandForms() {
    return {
        {QStringLiteral("OutputTo"), [] { return new frmOutputTo(); }},
        {QStringLiteral("Import"), [] { return new frmImport(); }},
        {QStringLiteral("Merge"), [] { return new frmAppend(); }},
    };
}

}  // namespace tervane
