// Everything a program or a test installs for the commands in one place: what readers and
// writers show, how messages, the units question and the file and print dialogs are answered,
// which windows the agents open and what gives them the host's common data. Every window gets
// the services installed when it is made.
#pragma once

#include "AgentFactory.h"
#include "FileDialogs.h"
#include "FileServices.h"
#include "HostInterfaces.h"
#include "MessageBox.h"
#include "PrintDialogs.h"
#include "UnitsQuestion.h"

namespace tervane {

struct Services {
    FileUi* fileUi = nullptr;                // nullptr: print errors to standard error
    UnitsQuestion* unitsQuestion = nullptr;  // nullptr: keep the host's units
    FileDialogs* fileDialogs = nullptr;      // nullptr: the real open and save dialogs
    PrintDialogs* printDialogs = nullptr;    // nullptr: the real print dialog
    MessagePresenter messages;               // empty: the message box
    FormFactories forms;                     // empty: no command opens a window
    CommonDataFactory commonData;            // empty: no common data

    // Each, or what stands for it when none is installed.
    FileUi& Ui() const { return fileUi ? *fileUi : CurrentFileUi(); }
    UnitsQuestion& Units() const { return unitsQuestion ? *unitsQuestion : PresetUnits(); }
    FileDialogs& Files() const { return fileDialogs ? *fileDialogs : RealFileDialogs(); }
    PrintDialogs& Printing() const { return printDialogs ? *printDialogs : RealPrintDialogs(); }
};

// Installs `services` process-wide; returns the ones installed before.
Services InstallServices(Services services);
// The services installed now.
const Services& InstalledServices();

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
