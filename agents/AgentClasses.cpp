/*
 * Holds two read-only tables, one with a row for each agent class and one with the members their
 * interfaces share, and a search through the first. Each table is built on the first call and
 * handed out by reference. An Agent keeps a reference to its row for its whole life, and window
 * creation looks up its factory by the row's class name, so a row must neither move nor change
 * once given out.
 */
#include "AgentClasses.h"

#include "HelpIds.h"

namespace tervane {

const std::vector<AgentClass>& AgentClasses() {
    // Don't derive one field from another: Merge's formName is frmAppend, and OutputTo's name is
    // not the same string as its progId.
    static const std::vector<AgentClass> classes = {
        {
            .className = "Explore",
            .progId = "Tervane.Explore",
            .name = "Tervane.Explore",
            .formName = "frmExplore",
            .setsUpHelp = false,
            .hasLoadAccumulator = false,
            .classId = "{7AF9742B-F367-4758-B573-37459C6BAA9E}",
            .interfaceName = "_Explore",
            .interfaceId = "{1BD975AF-1652-400C-82C6-DFFC10D7B2C6}",
            .operatorNeed = OperatorNeed::Never,
            .helpTopic = help::kNoTopic,
        },
        {
            .className = "OutputTo",
            .progId = "Tervane.OutputTo",
            .name = "Tervane.OuputTo",
            .formName = "frmOutputTo",
            .setsUpHelp = true,
            .hasLoadAccumulator = true,
            .classId = "{7E58A84D-6641-4E6D-9DAC-DA9E59EA8138}",
            .interfaceName = "_OutputTo",
            .interfaceId = "{0C094C4D-AB32-4924-9380-16FCDAA22B55}",
            .operatorNeed = OperatorNeed::ForEmptyCommandLine,
            .helpTopic = help::kOutputTo,
        },
        {
            .className = "FileViewer",
            .progId = "Tervane.FileViewer",
            .name = "Tervane.FileViewer",
            .formName = "frmFileViewer",
            .setsUpHelp = true,
            .hasLoadAccumulator = false,
            .classId = "{B7A90EDC-F202-45E2-A7CC-E1DE706E3978}",
            .interfaceName = "_FileViewer",
            .interfaceId = "{ED7A1741-98F3-4DE6-857D-D116A73842EF}",
            .operatorNeed = OperatorNeed::Always,
            .helpTopic = help::kViewer,
        },
        {
            .className = "Merge",
            .progId = "Tervane.Merge",
            .name = "Tervane.Merge",
            .formName = "frmAppend",
            .setsUpHelp = true,
            .hasLoadAccumulator = true,
            .classId = "{E1370522-4EF0-495A-B9D0-8C799DEFFCF9}",
            .interfaceName = "_Merge",
            .interfaceId = "{F0D139B9-0632-4A0B-B0E3-BEB4D2A02874}",
            .operatorNeed = OperatorNeed::ForEmptyCommandLine,
            .helpTopic = help::kMerge,
        },
        {
            .className = "Import",
            .progId = "Tervane.Import",
            .name = "Tervane.Import",
            .formName = "frmImport",
            .setsUpHelp = true,
            .hasLoadAccumulator = true,
            .classId = "{7F9F002C-0BDA-4402-B6C5-2EF02D0C51DA}",
            .interfaceName = "_Import",
            .interfaceId = "{8B9ACC6B-90C7-4C48-B7CF-BC23CE6DC89A}",
            .operatorNeed = OperatorNeed::ForEmptyCommandLine,
            .helpTopic = help::kImport,
        },
    };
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

// Identifiers can't be computed from the position: those of the properties fall from 0x68030006
// (Context) to 0x68030000 (UserKey), those of the methods rise from 0x60030007 to 0x60030010 and
// then skip to 0x60030013. The list serves all classes alike, so it holds InternalLoadAccumulator
// even for those that answer it with error 438.
const std::vector<AgentMember>& AgentMembers() {
    static const std::vector<AgentMember> members = {
        {"Context", "propget", 0x68030006},
        {"Common", "propget", 0x68030005},
        {"SaveInstructions", "method", 0x60030007},
        {"IsActive", "propget", 0x68030004},
        {"CommandComplete", "method", 0x60030008},
        {"CommandPending", "propget", 0x68030003},
        {"InternalTerminate", "method", 0x60030009},
        {"Name", "propget", 0x68030002},
        {"MachineKey", "propget", 0x68030001},
        {"UserKey", "propget", 0x68030000},
        {"Initialize", "method", 0x6003000A},
        {"Terminate", "method", 0x6003000B},
        {"InternalLastError", "method", 0x6003000C},
        {"InternalSendCommand", "method", 0x6003000D},
        {"InternalCancelCommand", "method", 0x6003000E},
        {"PostDisable", "method", 0x6003000F},
        {"PostEnable", "method", 0x60030010},
        {"InternalLoadAccumulator", "method", 0x60030013},
    };
    return members;
}

}  // namespace tervane
