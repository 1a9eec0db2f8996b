#include "StringRes.h"

#include <QHash>

namespace tervane {
namespace {

// Interim English texts for every language, used until the language libraries are read: only
// the identifiers the commands built so far ask for.
const QHash<int32_t, QString>& EnglishTexts() {
    static const QHash<int32_t, QString> texts = {
        {110000, QStringLiteral("Text %0% is missing.")},
        {110004, QStringLiteral("OK")},
        {110005, QStringLiteral("Cancel")},
        {110008, QStringLiteral("Help")},
        {124000, QStringLiteral("Text %0% is missing.")},
        {124135, QStringLiteral("Writing")},
        {124136, QStringLiteral("Reading")},
        {124153, QStringLiteral("Please enter an input file.")},
        {124154, QStringLiteral("Please enter an output file.")},
        {124155, QStringLiteral("The input and output files must be different.")},
        {124157, QStringLiteral("The output file type cannot be written from this input file.")},
        {124163, QStringLiteral("Input file:")},
        {124164, QStringLiteral("Output file:")},
        {124165, QStringLiteral("Format:")},
        {124167, QStringLiteral("Browse...")},
        {124168, QStringLiteral("Output To")},
        {124172, QStringLiteral("Converting Scan File")},
        {124234, QStringLiteral("Insert into part program")},
        {124237, QStringLiteral("The output file type is not supported.")},
    };
    return texts;
}

bool ready = false;

}  // namespace

void ResetStrings() {
    ready = true;
}

// Every language reads the interim English texts, so only the default is filled in.
bool SetLanguage(int32_t& language) {
    if (language == 0) {
        language = 1033;
    }
    return true;
}

void ReleaseStrings() {
    ready = false;
}

QString GetResString(int32_t id) {
    if (!ready) {
        return QString();
    }
    const auto& texts = EnglishTexts();
    if (auto it = texts.find(id); it != texts.end()) {
        return *it;
    }
    if (id % 1000 != 0) {
        return FormatResString(id / 1000 * 1000, {QString::number(id)});
    }
    return QStringLiteral("Error: Resource File Not Found");
}

QString FormatResString(int32_t id, const QStringList& values) {
    if (!ready) {
        return QString();
    }
    QString text = GetResString(id);
    for (int i = 0; i < values.size() && i < 10; ++i) {
        text.replace(QStringLiteral("%%1%").arg(i), values[i]);
    }
    return text;
}

}  // namespace tervane
