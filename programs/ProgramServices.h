// The services a program installs for the agents it serves, the same for the host and the
// bus server: its status window, every command's window, who answers the units question, and
// the program's own way with messages and common data.
#pragma once

#include "Services.h"

namespace tervane {

// `operatorPresent`: an operator answers the units question at this screen; else the preset
// units stand and standard error says so.
Services ProgramServices(FileUi& fileUi, bool operatorPresent, MessagePresenter messages,
                         CommonDataFactory commonData = {});

}  // namespace tervane
