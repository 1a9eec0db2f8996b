#include "RegEntry.h"

#include <QFile>
#include <QFileInfo>

#include "Help.h"
#include "RaisedError.h"
#include "RegistryFile.h"
#include "StringRes.h"
#include "TextIds.h"

namespace tervane {
namespace {

// Set while a failure's description is being looked up: the lookup may open a settings key
// itself (the language libraries' second home), whose failure must not look it up again.
bool describing = false;

[[noreturn]] void Refuse(const QString& path, const QString& reason) {
    QString description;
    if (!describing) {
        describing = true;
        description = FormatResString(ids::kRegistryKeyError, {path});
        describing = false;
    }
    // Without the text of the message itself, still say what failed.
    if (description.isEmpty() || !description.contains(path)) {
        description = QStringLiteral("The settings key %1 cannot be opened").arg(path);
    }
    if (!reason.isEmpty()) {
        description += QStringLiteral(" (") + reason + u')';
    }
    throw RaisedError{kErrSettingsKey, QStringLiteral("RegEntry.OpenInternal"), description};
}

}  // namespace

namespace {

// A program of the build tree reads the build's files, never an installed copy's.
bool InBuildTree() {
    static const bool inBuildTree =
        ProgramFolder() == QFileInfo(QStringLiteral(TERVANE_BUILD_PROGRAMS)).canonicalFilePath();
    return inBuildTree;
}

}  // namespace

QString SettingsFilePath() {
    const QString fromEnvironment = qEnvironmentVariable("TERVANE_REGISTRY");
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    return InBuildTree() ? QStringLiteral(TERVANE_BUILD_REGISTRY)
                         : QStringLiteral(TERVANE_DEFAULT_REGISTRY);
}

QString PackageFolder() {
    return InBuildTree() ? QString() : QStringLiteral(TERVANE_INSTALLED_FOLDER);
}

RegEntry::RegEntry() = default;

RegEntry::~RegEntry() {
    CloseKey();
}

void RegEntry::OpenKey(const QString& subKey) {
    CloseKey();
    QString key = subKey.trimmed();
    while (key.endsWith(u'\\')) {
        key.chop(1);
    }
    OpenInternal(kLocalMachine, DefaultRoot + u'\\' + key);
}

void RegEntry::OpenInternal(uint32_t hive, const QString& path) {
    // Read access only: an operator who may read the settings but not change them must get
    // them all the same.
    const QString settings = SettingsFilePath();
    QFile file(settings);
    if (hive != kLocalMachine) {
        Refuse(path, QString());
    }
    if (!file.open(QIODevice::ReadOnly)) {
        Refuse(path, settings + QStringLiteral(": ") + file.errorString());
    }
    if (file.size() > static_cast<qint64>(RegistryFile::kMaxSize)) {
        Refuse(path, settings + QStringLiteral(": larger than a settings file can be"));
    }
    const QByteArray bytes = file.read(static_cast<qint64>(RegistryFile::kMaxSize) + 1);
    std::shared_ptr<RegistryFile> parsed;
    try {
        parsed = std::make_shared<RegistryFile>(
            RegistryFile::Parse(std::string_view(bytes.constData(), bytes.size())));
    } catch (const RegistryParseError& e) {
        Refuse(path,
               settings +
                   (e.line > 0 ? QStringLiteral(", line %1: ").arg(e.line) : QStringLiteral(": ")) +
                   QString::fromStdString(e.message));
    }
    const QString fullPath = QStringLiteral("HKEY_LOCAL_MACHINE\\") + path;
    if (!parsed->HasKey(fullPath.toStdString())) {
        Refuse(path, QString());
    }
    file_ = std::move(parsed);
    keyPath_ = fullPath;
}

QString RegEntry::GetString(const QString& valueName) const {
    if (!file_) {
        return QString();
    }
    const auto value = file_->Value(keyPath_.toStdString(), valueName.toStdString());
    return value ? QString::fromStdString(*value) : QString();
}

void RegEntry::CloseKey() {
    file_.reset();
    keyPath_.clear();
}

}  // namespace tervane
