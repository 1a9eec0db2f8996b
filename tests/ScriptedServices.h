// The operator's answers to the units question and the file dialogs, given by a test.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "ScriptedFileDialogs.h"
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

}  // namespace tervane::test
