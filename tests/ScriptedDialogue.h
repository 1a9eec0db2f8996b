// A command's run answered by a script instead of its window, the agent and the host.
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "CommandDialogue.h"
#include "HostInterfaces.h"

namespace tervane::test {

// Answers the run as a host with millimetres and a probe of diameter 3 would, and records
// every question in order.
class ScriptedDialogue : public CommandDialogue {
public:
    bool HostInches() override {
        calls.push_back("HostInches");
        if (commonDataMissing) {
            throw HostError{kErrObjectNotSet, QStringLiteral("frmOutputTo"),
                            QStringLiteral("The host's common data object is not available")};
        }
        return hostInches;
    }
    double ProbeDiameter() override {
        calls.push_back("PR");
        gone = goneAfterProbe;
        return 3;
    }
    void AskUnits(bool& fileInches, const QString& fileName) override {
        calls.push_back("AskUnits " + fileName.toStdString() + (fileInches ? " /I" : " /M"));
        fileInches = answerInches;
    }
    void Message(const QString& text, int style, const QString& title) override {
        calls.push_back("Message " + std::to_string(style) + " " + title.toStdString() + ": " +
                        text.toStdString());
        gone = goneAfterMessage;
    }
    bool SendCommand(const QString& command) override {
        calls.push_back("Send " + command.toStdString());
        if (onSend) {
            return onSend(command);
        }
        return true;
    }
    void CancelCommand() override { calls.push_back("CancelCommand"); }
    void SaveInstruction(const QString& instruction) override {
        calls.push_back("SaveInstruction " + instruction.toStdString());
    }
    void Note(const QString& text) override { notes.push_back(text.toStdString()); }
    bool Gone() override {
        if (goneAfterAsked >= 0 && asked++ >= goneAfterAsked) {
            gone = true;
        }
        return gone;
    }

    bool hostInches = false;
    bool answerInches = true;
    bool commonDataMissing = false;
    bool goneAfterProbe = false;
    bool goneAfterMessage = false;
    bool gone = false;
    int goneAfterAsked = -1;  // >= 0: Gone turns true once asked that many times
    int asked = 0;
    std::function<bool(const QString&)> onSend;  // empty: every command completes
    std::vector<std::string> notes;              // what the host's log was given
    std::vector<std::string> calls;
};

}  // namespace tervane::test
