/*
 * Makes agents, their windows and the host's common-data object from names. Two process-wide
 * registries hold the factories, and the class table decides which names a window may be
 * registered under. An agent made here comes back during Initialize for its window, and on first
 * demand for the common data unless it was given its own creator, so the factories must be
 * registered by then.
 */
#include "AgentFactory.h"

#include <QHash>

#include <stdexcept>
#include <utility>

#include "Agent.h"
#include "CommandForm.h"
#include "HostInterfaces.h"
#include "Services.h"

namespace tervane {
namespace {

FormFactories& Forms() {
    static FormFactories forms;
    return forms;
}

QHash<QString, CommonDataFactory>& CommonDataFactories() {
    static QHash<QString, CommonDataFactory> factories;
    return factories;
}

}  // namespace

namespace {

// A window of a class the table does not hold would never open: a fault of the program.
void RequireClass(const QString& className) {
    for (const AgentClass& c : AgentClasses()) {
        if (c.className == className) {
            return;
        }
    }
    throw std::invalid_argument("No agent class " + className.toStdString());
}

}  // namespace

void RegisterForm(const QString& className, FormFactory factory) {
    RequireClass(className);
    Forms()[className] = std::move(factory);
}

FormFactories SetForms(FormFactories forms) {
    for (auto it = forms.cbegin(); it != forms.cend(); ++it) {
        // Every name is checked before the swap, so a throw leaves the registered windows as they
        // were.
        RequireClass(it.key());
    }
    return std::exchange(Forms(), std::move(forms));
}

Agent* CreateAgent(const QString& progId) {
    const AgentClass* agentClass = FindAgentClass(progId);
    return agentClass ? new Agent(*agentClass) : nullptr;
}

CommandForm* CreateForm(const AgentClass& agentClass) {
    const auto it = Forms().constFind(agentClass.className);
    // An empty factory counts as none: the caller gets error 429 instead of a
    // std::bad_function_call.
    if (it == Forms().constEnd() || !*it) {
        throw HostError{kErrCannotCreateObject, agentClass.progId,
                        QStringLiteral("The window %1 of %2 is not available in this build")
                            .arg(agentClass.formName, agentClass.progId)};
    }
    return (*it)(InstalledServices());
}

void RegisterCommonDataFactory(const QString& progId, CommonDataFactory factory) {
    CommonDataFactories()[progId] = std::move(factory);
}

CommonDataFactory CommonDataFactoryOf(const QString& progId) {
    // An unknown identifier gives an empty function, which may be registered again and still
    // counts as none.
    return CommonDataFactories().value(progId);
}

std::shared_ptr<ICommonData> CreateCommonData(const QString& progId) {
    const auto it = CommonDataFactories().constFind(progId);
    // No entry, an empty factory and a factory that returns null all end in the same error 429
    // below.
    std::shared_ptr<ICommonData> object =
        it != CommonDataFactories().constEnd() && *it ? (*it)() : nullptr;
    if (!object) {
        throw HostError{kErrCannotCreateObject, progId,
                        QStringLiteral("Cannot create object %1").arg(progId)};
    }
    return object;
}

}  // namespace tervane
