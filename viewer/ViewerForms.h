// The windows of the viewing commands, by their agent's class name.
#pragma once

#include "AgentFactory.h"

namespace tervane {

FormFactories ViewerForms();

}  // namespace tervane
