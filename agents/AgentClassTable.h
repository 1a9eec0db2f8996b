// The agent classes and the members of their interface, declared once: the code makes its
// class table, its bus rows and its dispatch identifiers from these rows, and the build reads
// the same rows (cmake/AgentInterface.cmake) to write the agents' bus interface, the server's
// bus names and their activation files. A class is one row here; a member is one row.
#pragma once

// X(class, form, Name's text, Initialize sets up help, has InternalLoadAccumulator,
//   class id, interface id, when it waits for an operator, help topic)
#define TERVANE_AGENT_CLASSES(X)                                                                  \
    X(Explore, frmExplore, "Tervane.Explore", false, false,                                       \
      "{7AF9742B-F367-4758-B573-37459C6BAA9E}", "{1BD975AF-1652-400C-82C6-DFFC10D7B2C6}", Never,  \
      kNoTopic)                                                                                   \
    X(OutputTo, frmOutputTo, "Tervane.OuputTo", true, true,                                       \
      "{7E58A84D-6641-4E6D-9DAC-DA9E59EA8138}", "{0C094C4D-AB32-4924-9380-16FCDAA22B55}",         \
      ForEmptyCommandLine, kOutputTo)                                                             \
    X(FileViewer, frmFileViewer, "Tervane.FileViewer", true, false,                               \
      "{B7A90EDC-F202-45E2-A7CC-E1DE706E3978}", "{ED7A1741-98F3-4DE6-857D-D116A73842EF}", Always, \
      kViewer)                                                                                    \
    X(Merge, frmAppend, "Tervane.Merge", true, true, "{E1370522-4EF0-495A-B9D0-8C799DEFFCF9}",    \
      "{F0D139B9-0632-4A0B-B0E3-BEB4D2A02874}", ForEmptyCommandLine, kMerge)                      \
    X(Import, frmImport, "Tervane.Import", true, true, "{7F9F002C-0BDA-4402-B6C5-2EF02D0C51DA}",  \
      "{8B9ACC6B-90C7-4C48-B7CF-BC23CE6DC89A}", ForEmptyCommandLine, kImport)

// X(member, propget or method, dispatch id, "argument:type:direction ...") in slot order;
// the last member only where the class has InternalLoadAccumulator.
#define TERVANE_AGENT_MEMBERS(X)                                                           \
    X(Context, propget, 0x68030006, "hostName:s:out obj:o:out")                            \
    X(Common, propget, 0x68030005, "hostName:s:out obj:o:out")                             \
    X(SaveInstructions, method, 0x60030007, "v:v:in")                                      \
    X(IsActive, propget, 0x68030004, "active:b:out")                                       \
    X(CommandComplete, method, 0x60030008, "lCndId:i:in")                                  \
    X(CommandPending, propget, 0x68030003, "pending:b:out")                                \
    X(InternalTerminate, method, 0x60030009, "")                                           \
    X(Name, propget, 0x68030002, "name:s:out")                                             \
    X(MachineKey, propget, 0x68030001, "key:s:out")                                        \
    X(UserKey, propget, 0x68030000, "key:s:out")                                           \
    X(Initialize, method, 0x6003000A, "hostName:s:in obj:o:in sCmdLine:s:in result:n:out") \
    X(Terminate, method, 0x6003000B, "")                                                   \
    X(InternalLastError, method, 0x6003000C, "error:i:out")                                \
    X(InternalSendCommand, method, 0x6003000D, "v:v:in vError:v:in completed:b:out")       \
    X(InternalCancelCommand, method, 0x6003000E, "")                                       \
    X(PostDisable, method, 0x6003000F, "")                                                 \
    X(PostEnable, method, 0x60030010, "")                                                  \
    X(InternalLoadAccumulator, method, 0x60030013, "v:v:in")
