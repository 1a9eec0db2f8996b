/*
 * Assembles the services of a program from the windows of the commands and the viewer and the
 * caller's own message and data functions.
 */
#include "ProgramServices.h"

#include "CommandForms.h"
#include "Help.h"
#include "Pieces.h"
#include "UnitsDialog.h"
#include "ViewerForms.h"

namespace tervane {

Services ProgramServices(FileUi& fileUi, bool operatorPresent, MessagePresenter messages,
                         CommonDataFactory commonData) {
    SetWorkThreads(WorkThreadsWanted());
    // Static because `services` takes only the address of one of them and outlives this call.
    static UnitsDialog unitsDialog;
    static UnattendedUnits unattendedUnits;
    Services services;
    services.fileUi = &fileUi;
    services.forms = CommandForms();
    services.forms.insert(ViewerForms());
    services.unitsQuestion =
        operatorPresent ? static_cast<UnitsQuestion*>(&unitsDialog) : &unattendedUnits;
    services.messages = std::move(messages);
    services.commonData = std::move(commonData);
    return services;
}

}  // namespace tervane
