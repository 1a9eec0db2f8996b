#include "AgentClasses.h"

#include "AgentClassTable.h"
#include "HelpIds.h"

namespace tervane {

const std::vector<AgentClass>& AgentClasses() {
#define TERVANE_AGENT_CLASS_ROW(cls, form, text, setsHelp, accumulator, classGuid, interfaceGuid, \
                                need, topic)                                                      \
    {                                                                                             \
        .className = QStringLiteral(#cls),                                                        \
        .progId = QStringLiteral("Tervane." #cls),                                                \
        .name = QStringLiteral(text),                                                             \
        .formName = QStringLiteral(#form),                                                        \
        .setsUpHelp = setsHelp,                                                                   \
        .hasLoadAccumulator = accumulator,                                                        \
        .classId = QStringLiteral(classGuid),                                                     \
        .interfaceName = QStringLiteral("_" #cls),                                                \
        .interfaceId = QStringLiteral(interfaceGuid),                                             \
        .operatorNeed = OperatorNeed::need,                                                       \
        .helpTopic = help::topic,                                                                 \
    },
    static const std::vector<AgentClass> classes = {TERVANE_AGENT_CLASSES(TERVANE_AGENT_CLASS_ROW)};
#undef TERVANE_AGENT_CLASS_ROW
    return classes;
}

// The match is case-sensitive and looks at progId alone: "Tervane.OutputTo" finds the second row,
// while that row's name, "Tervane.OuputTo", gives nullptr.
const AgentClass* FindAgentClass(const QString& progId) {
    for (const AgentClass& c : AgentClasses()) {
        if (c.progId == progId) {
            // The loop variable is a reference, so this is the address of the table's own element;
            // a copy would leave the caller with a dangling pointer.
            return &c;
        }
    }
    return nullptr;
}

const std::vector<AgentMember>& AgentMembers() {
#define TERVANE_AGENT_MEMBER_ROW(member, kind, id, arguments) {#member, #kind, id},
    static const std::vector<AgentMember> members = {
        TERVANE_AGENT_MEMBERS(TERVANE_AGENT_MEMBER_ROW)};
#undef TERVANE_AGENT_MEMBER_ROW
    return members;
}

}  // namespace tervane
