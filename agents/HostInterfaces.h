// What the agents need of the host application: its context object and the common-data
// object. Both belong to the host; the agents call them and nothing else.
#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

#include "RaisedError.h"

namespace tervane {

// An error raised by a host member, an agent or a support routine, passed on with its number,
// source and description unchanged.
using HostError = RaisedError;

// Numbers of the errors the agents and forms raise themselves, as the automation platform
// numbers them.
enum AgentErrorNumber : int32_t {
    kErrSubscriptOutOfRange = 9,   // a command line with more parts than the command takes
    kErrObjectNotSet = 91,         // no host context, no common data, no agent
    kErrCannotCreateObject = 429,  // no window or common-data object of that name
    kErrMemberNotSupported = 438,  // a member this agent class does not have
};

class ICommonData {
public:
    virtual ~ICommonData() = default;
    // False: the object is unusable.
    virtual bool Initialize(const QVariant& process, const QVariant& handle) = 0;
    // The host's current units: true inches, false millimetres.
    virtual bool Inches() = 0;
    // The probe tip's diameter, current after a "PR" command.
    virtual double s7() = 0;
};

class IHostContext {
public:
    virtual ~IHostContext() = default;
    virtual int32_t Language() = 0;
    virtual QVariant CommonDataProcess() = 0;
    virtual QVariant CommonDataHandle() = 0;
    // Posts one host command; the host reports its end through the agent's CommandComplete,
    // inside this call or later.
    virtual int32_t CommandPost(const QString& command, bool flag1, bool flag2) = 0;
    virtual void CommandAbort(int32_t& commandId) = 0;
    virtual void AgentComplete(bool flag) = 0;
    // Adds an instruction (16-bit 2, then the instruction text) to the part program being recorded.
    virtual void InstructionAccumulator(const QVariantList& instruction) = 0;
    virtual QString MachineKey() = 0;
    virtual QString UserKey() = 0;
    // The folder the host resolves relative file names in; "" for this process's own. A host
    // on the bus tells it, as the server's folder is not the host's.
    virtual QString WorkingDirectory() { return QString(); }
    // Shows a message of the agent's command to the host's operator, or takes note of it where
    // nobody watches: the button that answers it; 0 when the host leaves it to the agent's
    // own message box. A host on the bus answers it, as the server's screen is not the host's.
    virtual int32_t Message(const QString& text, int32_t style, const QString& title) {
        (void)text, (void)style, (void)title;
        return 0;
    }
    // Lines for the host's log, such as a conversion's receipt; nothing for a host without one.
    virtual void Note(const QString& text) { (void)text; }
};

// The programmatic identifier of the common-data object.
inline const QString kCommonDataProgId = QStringLiteral("DovrinCoreData.DovrinCoreData");

// Objects the host makes creatable by programmatic identifier, as it registers them.
using CommonDataFactory = std::function<std::shared_ptr<ICommonData>()>;
void RegisterCommonDataFactory(const QString& progId, CommonDataFactory factory);
// Throws HostError 429 when nothing is registered under `progId` or the factory fails.
std::shared_ptr<ICommonData> CreateCommonData(const QString& progId);
// The factory registered under `progId`, or an empty one.
CommonDataFactory CommonDataFactoryOf(const QString& progId);

}  // namespace tervane
