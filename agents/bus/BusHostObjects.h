// The host's objects as an agent on the bus sees them: its context and its common data,
// behind the same interfaces as in process. Every call waits for the host's answer while it
// serves the host's calls to the agents.
#pragma once

#include <QDBusConnection>
#include <QPointer>
#include <QString>

#include <memory>

#include "BusLane.h"
#include "HostInterfaces.h"
#include "commondataproxy.h"
#include "hostcontextproxy.h"

namespace tervane {

class BusHostContext : public IHostContext {
public:
    // `direct`: `connection` is the host's direct connection, where it has no name.
    BusHostContext(const QDBusConnection& connection, const QString& hostName, const QString& path,
                   bool direct = false);

    const QString& HostName() const { return hostName_; }
    QString Path() const { return proxy_.path(); }
    // Posts host commands over `lane` while it stands; over the connection otherwise.
    void PostOver(BusLane* lane) { lane_ = lane; }

    int32_t Language() override;
    QVariant CommonDataProcess() override;
    QVariant CommonDataHandle() override;
    int32_t CommandPost(const QString& command, bool flag1, bool flag2) override;
    void CommandAbort(int32_t& commandId) override;
    void AgentComplete(bool flag) override;
    void InstructionAccumulator(const QVariantList& instruction) override;
    QString MachineKey() override;
    QString UserKey() override;
    QString WorkingDirectory() override;
    int32_t Message(const QString& text, int32_t style, const QString& title) override;
    void Note(const QString& text) override;

private:
    QString hostName_;
    TervaneHostContextInterface proxy_;
    QPointer<BusLane> lane_;
    bool messages_ = true;  // false once the host has said it has no Message
    bool notes_ = true;     // false once the host has said it has no Note
};

class BusCommonData : public ICommonData {
public:
    BusCommonData(const QDBusConnection& connection, const QString& hostName, const QString& path);
    // Lets go of the host's object.
    ~BusCommonData() override;

    const QString& HostName() const { return hostName_; }
    QString Path() const { return proxy_.path(); }

    bool Initialize(const QVariant& process, const QVariant& handle) override;
    bool Inches() override;
    double s7() override;

private:
    QString hostName_;
    TervaneCommonDataInterface proxy_;
};

// Creates the object of `progId` on the host's side, through the host's factory at
// FactoryPath(progId). Throws HostError 429 when the host has none, or its error.
std::shared_ptr<ICommonData> CreateHostObject(const QDBusConnection& connection,
                                              const QString& hostName, const QString& progId);

}  // namespace tervane
