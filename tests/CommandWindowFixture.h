// What the tests of the command windows share: a fake host, scripted answers for the operator,
// the messages shown, a folder for files, and the agent under test, ended after each test.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "Agent.h"
#include "CommandForms.h"
#include "FakeHost.h"
#include "ScriptedServices.h"
#include "Services.h"
#include "StatusWindow.h"
#include "Texts.h"

namespace tervane::test {

inline QString Text(int32_t id) {
    return TextOf(id);
}

inline std::string ReadAll(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The status window, counting the times a run showed it; receipts are kept, not waited on.
struct CountingFileUi : QtFileUi {
    void ShowStatus(const std::string& line) override {
        ++shown;
        QtFileUi::ShowStatus(line);
    }
    void ShowReceipt(const std::string& text, bool) override {
        receipts.append(QString::fromStdString(text));
    }
    int shown = 0;
    QStringList receipts;
};

class CommandWindowFixture : public QObject {
protected:
    // Call from the test's init(): a fresh host, answers and message list, installed.
    void SetUpServices() {
        host = std::make_shared<FakeHost>();
        fileUi.shown = 0;
        fileUi.receipts.clear();
        messages.clear();
        units = ChosenUnits();
        fileDialogs = ScriptedFileDialogs();
        UseFileUi(nullptr);
    }
    // Installs the services again, with `ui` showing the reads and writes of the windows made
    // from now on (nullptr: the fixture's own).
    void UseFileUi(FileUi* ui) {
        services.reset();
        Services s;
        s.fileUi = ui ? ui : &fileUi;
        s.unitsQuestion = &units;
        s.fileDialogs = &fileDialogs;
        s.forms = CommandForms();
        s.commonData = [this] { return host->common; };
        s.messages = [this](const QString& text, int, const QString& title) {
            messages << title + QStringLiteral(": ") + text;
            return 1;
        };
        services.emplace(std::move(s));
    }
    // Call from the test's cleanup(): the agent ended and every window gone.
    void TearDownServices() {
        EndAgent();
        DestroyStatusForm();
        services.reset();
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }
    // Terminates and releases the agent as the host does, and lets both it and its window go.
    void EndAgent() {
        test::EndAgent(agent);
        QVERIFY(agent.isNull());
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    QString WriteFile(const QString& name, const std::string& content) const {
        std::ofstream(Path(name).toStdString(), std::ios::binary) << content;
        return Path(name);
    }

    QTemporaryDir dir;
    CountingFileUi fileUi;
    std::optional<ScopedServices> services;
    std::shared_ptr<FakeHost> host;
    QPointer<Agent> agent;
    QStringList messages;
    ChosenUnits units;
    ScriptedFileDialogs fileDialogs;
};

}  // namespace tervane::test
