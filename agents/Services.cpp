/*
 * Swaps the process-wide services as one set and returns the set it replaced, so installing that
 * result undoes the swap.
 */
#include "Services.h"

namespace tervane {
namespace {

Services& Installed() {
    static Services services;
    return services;
}

}  // namespace

Services InstallServices(Services services) {
    Services previous;
    previous.fileUi = SetFileUi(services.fileUi);
    previous.messages = SetMessagePresenter(services.messages);
    previous.forms = SetForms(services.forms);
    // Must be read before the next line registers over it.
    previous.commonData = CommonDataFactoryOf(kCommonDataProgId);
    RegisterCommonDataFactory(kCommonDataProgId, services.commonData);
    previous.unitsQuestion = std::exchange(Installed().unitsQuestion, services.unitsQuestion);
    previous.fileDialogs = std::exchange(Installed().fileDialogs, services.fileDialogs);
    previous.printDialogs = std::exchange(Installed().printDialogs, services.printDialogs);
    // Comes last: previous takes its pointers from the old set, and the calls above still copy out
    // of services.
    Installed() = std::move(services);
    return previous;
}

const Services& InstalledServices() {
    return Installed();
}

}  // namespace tervane
