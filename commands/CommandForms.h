// The command windows built so far, by their agent's class name.
#pragma once

#include "AgentFactory.h"

namespace tervane {

FormFactories CommandForms();

}  // namespace tervane
