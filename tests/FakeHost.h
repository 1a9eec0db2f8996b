// A host context and common-data object for tests: they record every call and can be told
// how to answer.
#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <functional>

#include "Agent.h"
#include "HostInterfaces.h"

namespace tervane::test {

class FakeCommonData : public ICommonData {
public:
    bool Initialize(const QVariant&, const QVariant&) override { return accept; }
    bool Inches() override { return inches; }
    double s7() override { return diameter; }

    bool accept = true;
    bool inches = false;
    double diameter = 0;
};

class FakeHost : public IHostContext {
public:
    int32_t Language() override {
        calls << QStringLiteral("Language");
        if (languageError) {
            throw *languageError;
        }
        return language;
    }
    QVariant CommonDataProcess() override { return 17; }
    QVariant CommonDataHandle() override { return 42; }
    int32_t CommandPost(const QString& command, bool, bool) override {
        const int32_t id = ++lastId;
        calls << QStringLiteral("CommandPost %1 -> %2").arg(command).arg(id);
        if (postError) {
            throw *postError;
        }
        if (command == QLatin1String("PR")) {
            common->diameter = probeDiameter;
        }
        if (onPost) {
            onPost(id);
        }
        return id;
    }
    void CommandAbort(int32_t& id) override { calls << QStringLiteral("CommandAbort %1").arg(id); }
    void AgentComplete(bool flag) override {
        calls << QStringLiteral("AgentComplete %1").arg(flag ? "true" : "false");
        ++completions;
        if (completeError) {
            throw *completeError;
        }
    }
    void InstructionAccumulator(const QVariantList& instruction) override {
        calls << QStringLiteral("InstructionAccumulator %1 %2")
                     .arg(instruction.value(0).toInt())
                     .arg(instruction.value(1).toString());
        instructions << instruction.value(1).toString();
        lastInstruction = instruction;
    }
    QString WorkingDirectory() override { return workingDirectory; }
    QString MachineKey() override { return QStringLiteral("machine"); }
    QString UserKey() override { return QStringLiteral("user"); }

    // Completes each command right inside CommandPost.
    void CompleteInline(Agent* agent) {
        onPost = [agent](int32_t id) { agent->CommandComplete(id); };
    }
    // Completes each command later, from the event loop.
    void CompleteLater(Agent* agent) {
        QPointer<Agent> guarded(agent);
        onPost = [guarded](int32_t id) {
            QTimer::singleShot(0, [guarded, id] {
                if (guarded) {
                    guarded->CommandComplete(id);
                }
            });
        };
    }
    // Runs `action` from the event loop once a command has been posted, instead of completing it.
    void OnPostLater(std::function<void()> action) {
        onPost = [action](int32_t) { QTimer::singleShot(0, action); };
    }

    int32_t language = 1033;
    double probeDiameter = 2;
    std::shared_ptr<FakeCommonData> common = std::make_shared<FakeCommonData>();
    std::optional<HostError> languageError, postError, completeError;
    std::function<void(int32_t)> onPost;
    QStringList calls;
    QStringList instructions;
    QVariantList lastInstruction;
    int completions = 0;
    QString workingDirectory;  // "": this process's
    int32_t lastId = 0;
};

// Terminates and releases `agent` as a host does, and lets both it and its window go: a window
// unloaded by the agent's deletion is deleted in the second round.
inline void EndAgent(Agent* agent) {
    if (agent) {
        agent->Terminate();
        agent->Release();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace tervane::test
