#include "ViewerForms.h"

#include "frmExplore.h"
#include "frmFileViewer.h"

namespace tervane {

FormFactories ViewerForms() {
    return {
        {QStringLiteral("FileViewer"), [] { return new frmFileViewer(); }},
        {QStringLiteral("Explore"), [] { return new frmExplore(); }},
    };
}

}  // namespace tervane
