// Creating agents by programmatic identifier, and the windows they open.
#pragma once

#include <QHash>
#include <QString>

#include <functional>

#include "AgentClasses.h"

namespace tervane {

class Agent;
class CommandForm;
struct Services;

// The command windows, by their agent's class name ("OutputTo"); each is made with the
// services installed at the time.
using FormFactory = std::function<CommandForm*(const Services& services)>;
using FormFactories = QHash<QString, FormFactory>;
// Both throw std::invalid_argument for a class name the class table does not hold.
void RegisterForm(const QString& className, FormFactory factory);
// Replaces every registered window; returns those registered before.
FormFactories SetForms(FormFactories forms);

// The agent of `progId` ("Tervane.OutputTo" ...), or nullptr for an unknown identifier. The
// caller lets go of it with Agent::Release.
Agent* CreateAgent(const QString& progId);

// A new window of the agent's class. Throws HostError when none is registered.
CommandForm* CreateForm(const AgentClass& agentClass);

}  // namespace tervane
