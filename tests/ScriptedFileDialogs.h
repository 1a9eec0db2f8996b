// The file dialogs answered by a test.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "FileDialogs.h"

namespace tervane::test {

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
