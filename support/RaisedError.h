// A numbered error with its source and description, as the support routines, the agents and
// the host raise them and pass them on unchanged.
#pragma once

#include <QString>

#include <cstdint>

namespace tervane {

struct RaisedError {
    int32_t number;
    QString source;
    QString description;
    QString Text() const { return QString::number(number) + QStringLiteral(" - ") + description; }
};

// Numbers of the errors the support routines raise.
enum SupportErrorNumber : int32_t {
    kErrSettingsKey = 5001,  // a settings key that cannot be opened
};

}  // namespace tervane
