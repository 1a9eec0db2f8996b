/*
 * Carries the shared format table over to the Qt strings of the command windows: paths go in as
 * std::string, texts come back as QString. IsScanSource picks the formats for input,
 * IsOutputChoice those for output.
 */
#include "ScanFormats.h"

#include "FileServices.h"
#include "FormatTable.h"

namespace tervane {

const FileFormat* ScanFormatOf(const QString& path) {
    const FileFormat* format = FormatOfPath(path.toStdString());
    return format && IsScanSource(*format) ? format : nullptr;
}

QString ScanFormatFilter() {
    return QString::fromStdString(FormatFilter(IsScanSource));
}

QString ScanFormatNames() {
    QStringList names;
    for (const FileFormat* format : Formats()) {
        if (IsScanSource(*format)) {
            // The size goes along, so the conversion does not rely on a terminating null.
            names << QString::fromUtf8(format->label.data(), format->label.size());
        }
    }
    return names.join(QStringLiteral(", "));
}

QList<OutputChoice> OutputChoices() {
    QList<OutputChoice> choices;
    for (const ExtensionEntry& entry : ExtensionEntries(IsOutputChoice)) {
        choices.push_back({QString::fromStdString(entry.text),
                           QString::fromUtf8(entry.extension.data(), entry.extension.size()),
                           entry.format->helpText});
    }
    return choices;
}

QString OutputFilter() {
    // Made from the same entries as OutputChoices, so a position means the same output in both.
    return QString::fromStdString(ExtensionFilter(ExtensionEntries(IsOutputChoice)));
}

int FilterIndexOfPath(const QString& filter, const QString& path) {
    return FilterIndexOf(filter.toStdString(), FileExtension(path.toStdString()));
}

}  // namespace tervane
