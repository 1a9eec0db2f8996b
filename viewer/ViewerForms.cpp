/*
 * Each entry pairs a name with a function that makes a new form from the services on every call.
 */
#include "ViewerForms.h"

#include "Services.h"
#include "frmExplore.h"
#include "frmFileViewer.h"

namespace tervane {

FormFactories ViewerForms() {
    return {
        {QStringLiteral("FileViewer"), [](const Services& s) { return new frmFileViewer(s); }},
        {QStringLiteral("Explore"), [](const Services& s) { return new frmExplore(s); }},
    };
}

}  // namespace tervane
