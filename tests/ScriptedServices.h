// The operator's answers to the units question and the file dialogs, given by a test.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "FileDialogs.h"
#include "UnitsQuestion.h"

namespace tervane::test {

// The units question answered with `inches`; each question and its preset is kept.
class ChosenUnits : public UnitsQuestion {
public:
    void Invoke(bool& fileInches, const QString& fileName, QWidget*) override {
        asked << fileName;
        presets << fileInches;
        fileInches = inches;
    }
    bool inches = true;
    QStringList asked;
    QList<bool> presets;
};

// File dialogs answered from a script: each request is kept, each answer taken in turn
// (nothing: cancelled).
class ScriptedFileDialogs : public FileDialogs {
public:
    std::optional<QString> Show(QWidget*, const FileDialogRequest& request) override {
        requests << request;
        if (answers.isEmpty()) {
            return std::nullopt;
        }
        return answers.takeFirst();
    }
    QList<FileDialogRequest> requests;
    QList<std::optional<QString>> answers;
};

}  // namespace tervane::test
