/*
 * Swaps the whole set of process-wide hooks in one call and hands back the old set, so that
 * passing it in again undoes the change.
 */
#include "Services.h"

namespace tervane {

Services InstallServices(Services services) {
    Services previous;
    previous.fileUi = SetFileUi(services.fileUi);
    previous.unitsQuestion = SetUnitsQuestion(services.unitsQuestion);
    previous.fileDialogs = SetFileDialogs(services.fileDialogs);
    previous.messages = SetMessagePresenter(std::move(services.messages));
    previous.forms = SetForms(std::move(services.forms));
    // Read before the next line overwrites it.
    previous.commonData = CommonDataFactoryOf(kCommonDataProgId);
    RegisterCommonDataFactory(kCommonDataProgId, std::move(services.commonData));
    return previous;
}

}  // namespace tervane
