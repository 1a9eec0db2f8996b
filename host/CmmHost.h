// The stand-in CMM host: the host context and common-data object the agents talk to, and the
// player that runs agents as a host replays its part program.
#pragma once

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "HostInterfaces.h"
#include "Services.h"

namespace tervane {

class Agent;
class HostBusExports;

struct HostOptions {
    bool inches = false;
    int32_t language = 1033;
    double probeDiameter = 2;
    QString recordFile;
    QString summationDir;
    bool completeInline = false;
    bool unattended = false;
    bool log = false;
    bool bus = false;  // drive the agents on the session bus instead of in process
};

class CmmHost {
public:
    explicit CmmHost(HostOptions options);
    ~CmmHost();

    // With --bus: connects to the session bus and exports the host's side there. False, with
    // the reason in `error`, when there is no bus.
    bool ConnectBus(QString* error);

    const HostOptions& Options() const { return options_; }

    // Runs the agent of `progId` with `commandLine` until it reports AgentComplete, then
    // terminates and releases it. False when `progId` names no agent class.
    bool RunAgent(const QString& progId, const QString& commandLine);

    // One line on standard output per call an agent makes on the host (with --log).
    void Log(const QString& line);
    // Counts an error report shown to the operator.
    void CountError() { ++errors_; }
    // A message of a command: shown, or printed when unattended; an error counts.
    int Message(const QString& text, int style, const QString& title);
    int Errors() const { return errors_; }

    // What the host does with a command an agent posts: "PR" makes s7 the probe diameter;
    // "BM INTERNAL,x,y,z" and "BM x,y,z" add a point to a summation array.
    void Execute(const QString& command);
    // Appends an instruction line to the recorded part program (with --record).
    void Record(const QString& instruction);

    double s7() const { return s7_; }

    // What the host program installs: `fileUi` for reads and writes, the command windows, this
    // host's common data, and messages counted as error reports unless they are notes or
    // questions (with --unattended, written to standard error and answered by default).
    Services ProgramServices(FileUi& fileUi);

private:
    // Logs and runs an agent's Initialize; false, with its error reported, when it failed.
    bool Start(const QString& progId, const QString& commandLine,
               const std::function<void()>& initialize);
    // An error of the agent of `progId`, on standard error, counted.
    void ReportError(const QString& progId, const QString& text);
    bool RunInProcess(const QString& progId, const QString& commandLine);
    bool RunOnBus(const QString& progId, const QString& commandLine);

    HostOptions options_;
    std::unique_ptr<HostBusExports> busExports_;
    int errors_ = 0;
    double s7_ = 0;
    QFile recordFile_;
    QFile internalSums_;
    QFile userSums_;
};

// The context object handed to one agent.
class HostContext : public IHostContext {
public:
    // `complete` tells the agent that a command is complete; `agent` lives as long as the
    // agent can be told.
    HostContext(CmmHost& host, QObject* agent, std::function<void(int32_t)> complete);

    int32_t Language() override;
    QVariant CommonDataProcess() override;
    QVariant CommonDataHandle() override;
    int32_t CommandPost(const QString& command, bool flag1, bool flag2) override;
    void CommandAbort(int32_t& commandId) override;
    void AgentComplete(bool flag) override;
    void InstructionAccumulator(const QVariantList& instruction) override;
    QString MachineKey() override;
    QString UserKey() override;
    int32_t Message(const QString& text, int32_t style, const QString& title) override;
    void Note(const QString& text) override;

    bool Completed() const { return completed_; }
    std::function<void()> onComplete;

private:
    void Complete(int32_t id);

    CmmHost& host_;
    QPointer<QObject> agent_;
    std::function<void(int32_t)> complete_;
    int32_t nextCommandId_ = 1;
    bool completed_ = false;
};

// The host's common data, created by the agents through its programmatic identifier.
class HostCommonData : public ICommonData {
public:
    explicit HostCommonData(CmmHost& host) : host_(host) {}
    bool Initialize(const QVariant& process, const QVariant& handle) override;
    bool Inches() override;
    double s7() override;

private:
    CmmHost& host_;
};

}  // namespace tervane
