#include "StringRes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "Help.h"
#include "PeStrings.h"
#include "RaisedError.h"
#include "RegEntry.h"
#include "TextIds.h"

namespace tervane {
namespace {

struct CachedLibrary {
    QString name;                              // "/ENU124000.DLL"
    std::shared_ptr<const PeStrings> strings;  // null: looked for, not there
};

struct Service {
    QString code;
    // The codes whose libraries are looked for, in turn: the language's own, its primary
    // language's (English of the UK has the English libraries, German of Austria the German
    // ones), then English.
    QStringList codes;
    bool ready = false;
    int users = 0;  // agents using the service
    std::vector<CachedLibrary> cache;
    QString libraryFolder;  // empty: the program's own
};

Service& State() {
    static Service service;
    return service;
}

const QString kNotFound = QStringLiteral("Error: Resource File Not Found");

QString LibraryFolder() {
    const Service& s = State();
    return s.libraryFolder.isEmpty() ? ProgramFolder() : s.libraryFolder;
}

// The library's strings, or nothing when the file is missing or is no library (a damaged or
// hostile file counts as missing; nothing in it is ever run).
std::shared_ptr<const PeStrings> Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > static_cast<qint64>(PeStrings::kMaxSize)) {
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    try {
        return std::make_shared<const PeStrings>(
            PeStrings::Parse(std::string_view(bytes.constData(), bytes.size())));
    } catch (const PeError&) {
        return nullptr;
    }
}

// The installation folder from the settings; the package's own folder when the key cannot be
// opened (a broken settings file must not take every text with it), "" when the folder is not
// an absolute path (nothing relative to wherever the program runs).
QString InstallFolder() {
    try {
        RegEntry entry;
        entry.OpenKey(QStringLiteral("Common"));
        const QString folder = entry.GetString(QStringLiteral("InstallDirectory"));
        return QDir::isAbsolutePath(folder) ? folder : QString();
    } catch (const RaisedError&) {
        return PackageFolder();
    }
}

// The library of `code` for the block of `id`, from the program's folder or the installation's
// Bin folder; remembered, found or not.
std::shared_ptr<const PeStrings> LibraryOf(const QString& code, int32_t id) {
    Service& s = State();
    const QString name =
        QStringLiteral("/%1%2.DLL").arg(code).arg(id / 1000 * 1000, 5, 10, QLatin1Char('0'));
    for (const CachedLibrary& cached : s.cache) {
        if (cached.name == name) {
            return cached.strings;
        }
    }
    std::shared_ptr<const PeStrings> strings = Load(LibraryFolder() + name);
    if (!strings) {
        const QString install = InstallFolder();
        if (!install.isEmpty()) {
            strings = Load(install + QStringLiteral("/Bin") + name);
        }
    }
    s.cache.push_back({name, strings});
    return strings;
}

// The first library there is of the language's codes for the block of `id`. A text missing
// from it stays missing: only a missing library falls back.
std::shared_ptr<const PeStrings> Library(int32_t id) {
    Service& s = State();
    if (!s.ready) {
        return nullptr;
    }
    for (const QString& code : s.codes.isEmpty() ? QStringList{s.code} : s.codes) {
        if (std::shared_ptr<const PeStrings> strings = LibraryOf(code, id)) {
            return strings;
        }
    }
    return nullptr;
}

// The text of `id` in `library`, up to a NUL; a null text when it has none.
QString TextIn(const PeStrings& library, int32_t id) {
    const auto text = library.String(static_cast<uint32_t>(id));
    if (!text) {
        return QString();
    }
    const QString whole = QString::fromUtf16(text->data(), static_cast<qsizetype>(text->size()));
    const qsizetype nul = whole.indexOf(QChar(u'\0'));
    return nul < 0 ? whole : whole.left(nul);
}

void Unload() {
    Service& s = State();
    s.cache.clear();
    s.code.clear();
    s.codes.clear();
    s.ready = false;
}

}  // namespace

void ResetStrings() {
    Service& s = State();
    if (s.users++ == 0) {
        s.cache.clear();
        s.ready = true;
    }
}

namespace {

// Qt's own dialogs (the file and print dialogs, its buttons) speak the language too, from
// Qt's translations, by the language's primary part; English needs none.
void LoadQtTranslations(int32_t language) {
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    static const QHash<int32_t, QString> names = {
        {0x04, "zh_CN"}, {0x06, "da"}, {0x07, "de"}, {0x0A, "es"}, {0x0C, "fr"},    {0x10, "it"},
        {0x11, "ja"},    {0x12, "ko"}, {0x13, "nl"}, {0x14, "nb"}, {0x16, "pt_BR"}, {0x1D, "sv"},
    };
    const QString name = language > 0 ? names.value(language & 0x3FF) : QString();
    if (name.isEmpty() || !QCoreApplication::instance()) {
        return;
    }
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QStringLiteral("qt_") + name,
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        installed = std::move(translator);
    }
}

}  // namespace

bool SetLanguage(int32_t& language) {
    if (language == 0) {
        RegEntry entry;
        entry.OpenKey(QStringLiteral("Common"));
        QString text = entry.GetString(QStringLiteral("DefaultLanguage")).trimmed();
        if (text.isEmpty()) {
            text = QString::number(LocaleLanguage());
        }
        bool ok = false;
        language = text.toInt(&ok);
        if (!ok) {
            language = 0;
            throw RaisedError{13, QStringLiteral("modStringRes.SetLanguage"),
                              QStringLiteral("Type mismatch: DefaultLanguage \"%1\"").arg(text)};
        }
    }
    Service& s = State();
    const QString code = LanguageCode(language);
    if (code != s.code) {
        s.cache.clear();
        s.code = code;
        s.codes = QStringList{code};
        if (language > 0) {
            // The primary language in its main country: the low ten bits, sublanguage 1.
            const QString primary = LanguageCode(0x400 | (language & 0x3FF));
            if (!s.codes.contains(primary)) {
                s.codes << primary;
            }
        }
        if (!s.codes.contains(QStringLiteral("ENU"))) {
            s.codes << QStringLiteral("ENU");
        }
        LoadQtTranslations(language);
        s.ready = true;
    }
    return true;
}

void ReleaseStrings() {
    Service& s = State();
    if (s.users > 0 && --s.users > 0) {
        return;  // another agent still shows texts
    }
    Unload();
}

QString GetResString(int32_t id) {
    if (!State().ready) {
        return QString();
    }
    const std::shared_ptr<const PeStrings> library = Library(id);
    if (!library) {
        return kNotFound;
    }
    if (const QString text = TextIn(*library, id); !text.isNull()) {
        return text;
    }
    if (id % 1000 != 0) {
        return FormatResString(id / 1000 * 1000, {QString::number(id)});
    }
    return kNotFound;
}

QString LibraryText(int32_t id) {
    const std::shared_ptr<const PeStrings> library = Library(id);
    return library ? TextIn(*library, id) : QString();
}

QString FormatResString(int32_t id, const QStringList& values) {
    if (!State().ready) {
        return QString();
    }
    QString text = GetResString(id);
    for (int i = 0; i < values.size() && i < 10; ++i) {
        // Left to right; a value put in is not searched again for the same placeholder.
        text.replace(QStringLiteral("%%1%").arg(i), values[i]);
    }
    return text;
}

QString LanguageCode(int32_t language) {
    static const QHash<int32_t, QString> codes = {
        {1028, "CHT"}, {1030, "DAN"}, {1031, "DEU"}, {1033, "ENU"}, {1034, "ESP"}, {1036, "FRA"},
        {1040, "ITA"}, {1041, "JPN"}, {1042, "KOR"}, {1043, "NLD"}, {1044, "NOR"}, {1046, "PTB"},
        {1053, "SVE"}, {-1, "PIG"},   {2052, "CHS"}, {2055, "DES"}, {2057, "ENG"}, {2058, "ESM"},
        {2060, "FRB"}, {2064, "ITS"}, {2067, "NLB"}, {2068, "NON"}, {2070, "PTG"}, {3079, "DEA"},
        {3081, "ENA"}, {3082, "ESN"}, {3084, "FRC"}, {4105, "ENC"}, {4108, "FRS"}, {5129, "ENZ"},
        {6153, "ENI"},
    };
    return codes.value(language, QStringLiteral("ENU"));
}

void SetLibraryFolder(const QString& folder) {
    State().libraryFolder = folder;
    State().cache.clear();
}

QString SystemErrorText(int errnoValue) {
    static const QHash<int, int> texts = {
        {ENOENT, ids::kSystemNoSuchFile},        {EACCES, ids::kSystemPermissionDenied},
        {EPERM, ids::kSystemNotPermitted},       {EISDIR, ids::kSystemIsAFolder},
        {ENOTDIR, ids::kSystemNotAFolder},       {ENOSPC, ids::kSystemDiskFull},
        {EDQUOT, ids::kSystemQuotaExceeded},     {EROFS, ids::kSystemReadOnly},
        {ENAMETOOLONG, ids::kSystemNameTooLong}, {EIO, ids::kSystemInputOutput},
        {ELOOP, ids::kSystemLinkLoop},           {ENOMEM, ids::kSystemOutOfMemory},
    };
    const int id = texts.value(errnoValue);
    return id == 0 ? QString() : GetResString(id);
}

QString SystemErrorWords(int errnoValue) {
    const QString text = SystemErrorText(errnoValue);
    return text.isNull() ? QString::fromLocal8Bit(std::strerror(errnoValue)) : text;
}

namespace {

std::optional<std::string> Utf8(const QString& text) {
    return text.isNull() ? std::nullopt : std::optional<std::string>(text.toStdString());
}

}  // namespace

std::optional<std::string> SystemErrorUtf8(int errnoValue) {
    return Utf8(SystemErrorText(errnoValue));
}

std::optional<std::string> LibraryTextUtf8(int32_t id) {
    return Utf8(LibraryText(id));
}

int32_t LocaleLanguage() {
    // The first of the variables that is set decides, as for every program of the system.
    QByteArray locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = qgetenv(name);
        if (!locale.isEmpty()) {
            break;
        }
    }
    const QByteArray language = locale.left(locale.indexOf('_')).left(locale.indexOf('.'));
    return language == "de" ? 1031 : 1033;
}

}  // namespace tervane
