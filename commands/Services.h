// Everything a program or a test installs for the commands in one place: what readers and
// writers show, how messages, the units question and the file dialogs are answered, which
// windows the agents open and what gives them the host's common data.
#pragma once

#include "AgentFactory.h"
#include "FileDialogs.h"
#include "FileServices.h"
#include "HostInterfaces.h"
#include "MessageBox.h"
#include "UnitsQuestion.h"

namespace tervane {

struct Services {
    FileUi* fileUi = nullptr;                // nullptr: print errors to standard error
    UnitsQuestion* unitsQuestion = nullptr;  // nullptr: keep the host's units
    FileDialogs* fileDialogs = nullptr;      // nullptr: the real open and save dialogs
    MessagePresenter messages;               // empty: the message box
    FormFactories forms;                     // empty: no command opens a window
    CommonDataFactory commonData;            // empty: no common data
};

// Installs `services` process-wide; returns the ones installed before.
Services InstallServices(Services services);

// Installs services for its lifetime, then puts back the ones before.
class ScopedServices {
public:
    explicit ScopedServices(Services services) : previous_(InstallServices(std::move(services))) {}
    ~ScopedServices() { InstallServices(std::move(previous_)); }
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

private:
    Services previous_;
};

}  // namespace tervane
