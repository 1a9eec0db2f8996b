/*
 * Compares the settings file with a fixed table of settings and words each mismatch as a message.
 * SettingsProblems reads and parses the file; if that fails, the one message about it is the whole
 * result, else unknown names are listed first and unusable values after them. The two
 * ReportSettingsProblemsOnce functions print the list to standard error and share one flag, so
 * whichever is called first does the reporting. The one taking a language also loads the texts
 * before the messages are built and releases them afterwards.
 */
#include "SettingsCheck.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <string>

#include "RaisedError.h"
#include "RegEntry.h"
#include "RegistryFile.h"
#include "StringRes.h"
#include "TextIds.h"

namespace tervane {
namespace {

using Kind = KnownSetting::Kind;

// Both checks run from this table: a setting without a row here is reported as an unknown name.
// The last column is only quoted in the message about a bad value; nothing here puts it into
// effect.
constexpr KnownSetting kSettings[] = {
    {"Common", "DefaultLanguage", Kind::Language, "1033"},
    {"Common", "InstallDirectory", Kind::Folder, ""},
    {"Mensaro\\Settings", "InstallDirectory", Kind::Folder, ""},
    {"Mensaro\\Settings", "TempDirectory", Kind::Folder, ""},
    {"Mensaro\\Settings", "FileBrowser", Kind::Text, "xdg-open"},
    {"Mensaro\\Settings", "HelpViewer", Kind::Text, "xchm"},
    {"Mensaro\\Settings", "ServerIdleSeconds", Kind::Positive, "60"},
    {"Mensaro\\Settings", "PlyFormat", Kind::PlyForm, "binary"},
    {"Mensaro\\Settings", "ReceiptFile", Kind::Text, ""},
    {"Mensaro\\Settings", "WorkThreads", Kind::Count, "0"},
    {"Mensaro\\Settings", "MostAgentsPerHost", Kind::Positive, "256"},
};

const QString kRoot = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvath");

QString FullKey(const char* key) {
    return kRoot + u'\\' + QLatin1String(key);
}

// The text id of what a setting of `kind` takes, or 0 when it takes anything it is given.
int ValueRule(Kind kind, const QString& value) {
    // Converted once for all kinds. `ok` stays false for text such as "60s" and for numbers beyond
    // an int, so both break the numeric rules; "0" passes Count but not Positive.
    bool ok = false;
    const int number = value.toInt(&ok);
    switch (kind) {
        case Kind::Text:
        case Kind::Folder:  // checked on its own: it has no fallback
            return 0;
        case Kind::Positive:
            return ok && number > 0 ? 0 : ids::kSettingsTakesPositive;
        case Kind::Count:
            return ok && number >= 0 ? 0 : ids::kSettingsTakesCount;
        case Kind::Language:
            return ok ? 0 : ids::kSettingsTakesLanguage;
        case Kind::PlyForm:
            return value.compare(u"binary", Qt::CaseInsensitive) == 0 ||
                           value.compare(u"ascii", Qt::CaseInsensitive) == 0
                       ? 0
                       : ids::kSettingsTakesPlyForm;
    }
    return 0;
}

// Goes through the table, not the file, so a setting missing from the file costs nothing and names
// outside the table are left to CheckNames.
void CheckValues(const RegistryFile& file, const QString& path, QStringList& problems) {
    for (const KnownSetting& setting : kSettings) {
        const auto value = file.Value(FullKey(setting.key).toStdString(), setting.name);
        const QString text = value ? QString::fromStdString(*value).trimmed() : QString();
        if (text.isEmpty()) {
            continue;  // the default, as without the line
        }
        const QString name = QLatin1String(setting.name);
        // Only the form of the path is tested, not whether the folder exists. An absolute one goes
        // on to ValueRule, which accepts it.
        if (setting.kind == Kind::Folder && !QFileInfo(text).isAbsolute()) {
            problems << FormatResString(ids::kSettingsNotAbsolute, {name, text, path});
        } else if (const int rule = ValueRule(setting.kind, text); rule != 0) {
            problems << FormatResString(
                ids::kSettingsBadValue,
                {name, text, GetResString(rule), QLatin1String(setting.fallback), path});
        }
    }
}

// Key and name must match in the same row: "PlyFormat" is unknown under "Common". Letter case is
// ignored, as in the file's own lookups.
bool Known(const QString& key, const QString& name) {
    for (const KnownSetting& setting : kSettings) {
        if (FullKey(setting.key).compare(key, Qt::CaseInsensitive) == 0 &&
            name.compare(QLatin1String(setting.name), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// Names under the product's keys that no program reads: a typo of a setting's name.
void CheckNames(const RegistryFile& file, const QString& path, QStringList& problems) {
    for (const std::string& keyBytes : file.Keys()) {
        const QString key = QString::fromStdString(keyBytes);
        // The trailing backslash keeps out a neighbouring key whose name merely begins like the
        // root's. Values written directly in the root key are passed over too.
        if (!key.startsWith(kRoot + u'\\', Qt::CaseInsensitive)) {
            continue;  // another product's
        }
        for (const std::string& nameBytes : file.Names(keyBytes)) {
            const QString name = QString::fromStdString(nameBytes);
            if (!Known(key, name)) {
                // The message gives the key without the root and its backslash, and shows the
                // default value, whose name is empty, as "@".
                problems << FormatResString(
                    ids::kSettingsUnknownName,
                    {name.isEmpty() ? QStringLiteral("@") : name, key.mid(kRoot.size() + 1), path});
            }
        }
    }
}

}  // namespace

// The table lasts as long as the process, so the span may be kept.
std::span<const KnownSetting> KnownSettings() {
    return kSettings;
}

QStringList SettingsProblems() {
    const QString path = SettingsFilePath();
    QFile file(path);
    // A file named by the environment gets its own message when it is missing or is a folder; the
    // built-in paths go straight to the open below.
    if (!qEnvironmentVariableIsEmpty("TERVANE_REGISTRY") && !QFileInfo(path).isFile()) {
        return {FormatResString(ids::kSettingsNoFile, {path})};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return {FormatResString(ids::kSettingsUnreadable, {path, file.errorString()})};
    }
    // One byte more than the limit is enough to tell a file of exactly the largest size from one
    // that exceeds it, without reading the rest.
    const QByteArray bytes = file.read(static_cast<qint64>(RegistryFile::kMaxSize) + 1);
    if (bytes.size() > static_cast<qsizetype>(RegistryFile::kMaxSize)) {
        return {FormatResString(ids::kSettingsUnreadable,
                                {path, GetResString(ids::kSettingsTooLarge)})};
    }
    try {
        const RegistryFile parsed =
            RegistryFile::Parse(std::string_view(bytes.constData(), bytes.size()));
        QStringList problems;
        CheckNames(parsed, path, problems);
        CheckValues(parsed, path, problems);
        return problems;
    } catch (const RegistryParseError& e) {
        // The line is 0 when the fault concerns the file as a whole, such as a missing header.
        return {FormatResString(ids::kSettingsSyntax, {path, QString::number(e.line),
                                                       QString::fromStdString(e.message)})};
    }
}

QStringList ReportSettingsProblemsOnce(const char* program) {
    static bool reported = false;
    if (reported) {
        return {};
    }
    // Set before the check starts, so it counts as done even when problems are found or an
    // exception leaves it.
    reported = true;
    const QStringList problems = SettingsProblems();
    for (const QString& problem : problems) {
        std::fprintf(stderr, "%s: %s\n", program, problem.toLocal8Bit().constData());
    }
    return problems;
}

// The texts are loaded and released on every call, even when the problems were reported before and
// the list comes back empty.
QStringList ReportSettingsProblemsOnce(const char* program, int32_t language) {
    ResetStrings();
    try {
        SetLanguage(language);
    } catch (const RaisedError&) {
        int32_t fallback = LocaleLanguage();  // the settings cannot say: they are reported
        // Outside the try block: a second failure goes on to the caller.
        SetLanguage(fallback);
    }
    // Must come before the release, since the messages are built from the loaded texts; the
    // finished list holds its own strings.
    const QStringList problems = ReportSettingsProblemsOnce(program);
    ReleaseStrings();
    return problems;
}

}  // namespace tervane
