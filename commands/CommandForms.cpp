/*
 * Maps each agent class name to a function that makes a new window from the services it is given;
 * "Merge" makes a frmAppend.
 */
#include "CommandForms.h"

#include "Services.h"
#include "frmAppend.h"
#include "frmImport.h"
#include "frmOutputTo.h"

namespace tervane {

FormFactories CommandForms() {
    return {
        {QStringLiteral("OutputTo"), [](const Services& s) { return new frmOutputTo(s); }},
        {QStringLiteral("Import"), [](const Services& s) { return new frmImport(s); }},
        {QStringLiteral("Merge"), [](const Services& s) { return new frmAppend(s); }},
    };
}

}  // namespace tervane
