// The five agent classes as data: identifiers, names, and what differs between them.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace tervane {

inline const QString kTypeLibraryId = QStringLiteral("{D304948A-6DE8-4BC3-9A47-E54F0AD64600}");

// When a command's window waits for an operator.
enum class OperatorNeed {
    Never,                // Explore opens the file browser whatever its command line
    ForEmptyCommandLine,  // the conversion commands: an empty line gives the dialog
    Always,               // the file viewer ignores its command line
};

struct AgentClass {
    QString className;  // "OutputTo"
    QString progId;     // "Tervane.OutputTo"
    QString name;       // what Name returns ("Tervane.OuputTo" for OutputTo, so spelled)
    QString formName;   // "frmOutputTo"
    bool setsUpHelp;    // Initialize calls SetupHelp
    bool hasLoadAccumulator;
    QString classId;
    QString interfaceName;  // "_OutputTo"
    QString interfaceId;
    OperatorNeed operatorNeed;
    int helpTopic;  // the page Help and F1 open in the class's window; help::kNoTopic: none

    // True when a command started with `commandLine` waits for an operator.
    bool NeedsOperator(const QString& commandLine) const {
        return operatorNeed == OperatorNeed::Always ||
               (operatorNeed == OperatorNeed::ForEmptyCommandLine && commandLine.isEmpty());
    }
};

const std::vector<AgentClass>& AgentClasses();
// The class of a programmatic identifier, or nullptr.
const AgentClass* FindAgentClass(const QString& progId);

// The members of every agent interface, in slot order, with their dispatch identifiers.
struct AgentMember {
    const char* name;
    const char* kind;  // "propget" or "method"
    uint32_t dispatchId;
};
const std::vector<AgentMember>& AgentMembers();

// The base name of the product's help files.
inline const QString kHelpBaseName = QStringLiteral("Tervane");

}  // namespace tervane
