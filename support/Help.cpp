#include "Help.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <memory>

#include "RaisedError.h"
#include "RegEntry.h"
#include "StringRes.h"

namespace tervane {
namespace {

QString& ChosenFile() {
    static QString file;
    return file;
}

// Trimming makes a value of blanks read as empty, so the callers that have a default use it then
// too.
QString ProductSetting(const QString& name) {
    RegEntry entry;
    entry.OpenKey(QStringLiteral("Mensaro\\Settings"));
    return entry.GetString(name).trimmed();
}

// A setting that is a positive whole number; `otherwise` when it is anything else or missing.
int PositiveSetting(const QString& name, int otherwise) {
    try {
        bool ok = false;
        const int value = ProductSetting(name).toInt(&ok);
        return ok && value > 0 ? value : otherwise;
    } catch (const RaisedError&) {
        return otherwise;
    }
}

}  // namespace

// The link is resolved to the real executable, so neither the working directory nor a symbolic
// link used to start the program changes the answer.
QString ProgramFolder() {
    static const QString folder =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
    return folder;
}

bool SetupHelp(int32_t language, const QString& baseName) {
    const QString code = LanguageCode(language);
    // The installation's Bin folder, or nothing when the settings cannot say where it is:
    // the tries in the program's own folder still count.
    QString bin;
    bool binKnown = false;
    // Reads the settings on the first call alone and remembers a failure too; a hit on the very
    // first try never touches them.
    auto binFolder = [&]() -> const QString& {
        if (!binKnown) {
            binKnown = true;
            try {
                // Nothing relative to whatever folder the program runs in.
                const QString install = GetInstallDirectory();
                bin = QDir::isAbsolutePath(install) ? install + QStringLiteral("/Bin") : QString();
            } catch (const RaisedError&) {
                bin.clear();
            }
        }
        return bin;
    };
    // The format is the outer loop, so an English .chm wins over a .hlp in the wanted language.
    // With a code of "DEU" and base name "Guide" the names run DEUGuide.chm, ENUGuide.chm,
    // DEUGuide.hlp, ENUGuide.hlp, each tried in both folders.
    for (const char* extension : {".chm", ".hlp"}) {
        for (const QString& prefix : {code, QStringLiteral("ENU")}) {
            const QString name = prefix + baseName + QLatin1String(extension);
            for (const bool inBin : {false, true}) {
                const QString folder = inBin ? binFolder() : ProgramFolder();
                if (folder.isEmpty()) {
                    continue;
                }
                const QString path = JoinPath(folder, name);
                if (FileExists(path)) {
                    ChosenFile() = path;
                    return true;
                }
            }
        }
    }
    return false;
}

QString HelpFile() {
    return ChosenFile();
}

// Also false while no file is chosen, since an empty path has no ending.
bool HelpIsCompiled() {
    return ChosenFile().toUpper().endsWith(QLatin1String(".CHM"));
}

int ShowHelp(QWidget*, int32_t context) {
    if (!HelpIsCompiled()) {
        return 0;  // no help, or the older format, which has no viewer here
    }
    // One help window: F1 again shows the new topic in place of the open one rather than in a
    // window more. The viewer is never deleted while it runs, which would end it with the
    // command that opened it.
    static QProcess* open = nullptr;
    if (open) {
        if (open->state() != QProcess::NotRunning) {
            open->terminate();
            if (!open->waitForFinished(2000)) {
                open->kill();
                open->waitForFinished(2000);
            }
        }
        delete open;
        open = nullptr;
    }
    auto viewer = std::make_unique<QProcess>();
    viewer->setProcessChannelMode(QProcess::ForwardedChannels);
    viewer->start(HelpViewer(), {QStringLiteral("-c"), QString::number(context), ChosenFile()});
    if (!viewer->waitForStarted()) {
        return 0;
    }
    open = viewer.release();
    return 1;
}

QString HelpViewer() {
    QString viewer = qEnvironmentVariable("TERVANE_HELP_VIEWER");
    if (viewer.isEmpty()) {
        try {
            viewer = ProductSetting(QStringLiteral("HelpViewer"));
        } catch (const RaisedError&) {
        }
    }
    return viewer.isEmpty() ? QStringLiteral("xchm") : viewer;
}

QString GetInstallDirectory() {
    return ProductSetting(QStringLiteral("InstallDirectory"));
}

int GetServerIdleSeconds() {
    return PositiveSetting(QStringLiteral("ServerIdleSeconds"), 60);
}

int WorkThreadsWanted() {
    return PositiveSetting(QStringLiteral("WorkThreads"), 0);
}

QString GetBinDirectory() {
    return GetInstallDirectory() + QStringLiteral("/Bin");
}

QString GetFileBrowser() {
    QString browser = qEnvironmentVariable("TERVANE_FILE_BROWSER");
    if (browser.isEmpty()) {
        try {
            browser = ProductSetting(QStringLiteral("FileBrowser"));
        } catch (const RaisedError&) {
        }
    }
    return browser.isEmpty() ? QStringLiteral("xdg-open") : browser;
}

bool PlyTextFormWanted() {
    try {
        return ProductSetting(QStringLiteral("PlyFormat")).compare(u"ascii", Qt::CaseInsensitive) ==
               0;
    } catch (const RaisedError&) {
        return false;
    }
}

int MostAgentsPerHost() {
    return PositiveSetting(QStringLiteral("MostAgentsPerHost"), 256);
}

QString ReceiptFileWanted() {
    try {
        return ProductSetting(QStringLiteral("ReceiptFile"));
    } catch (const RaisedError&) {
        return QString();
    }
}

QString GetTempDirectory() {
    return ProductSetting(QStringLiteral("TempDirectory"));
}

bool FileExists(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    const QFileInfo info(path);
    return info.isFile() && !info.isHidden();
}

QString JoinPath(const QString& folder, const QString& name) {
    // An empty folder would give "/name", a path from the root, so SetupHelp has to skip empty
    // folders before it calls this.
    QString joined = folder.trimmed();
    if (!joined.endsWith(u'/')) {
        joined += u'/';
    }
    return joined + name.trimmed();
}

}  // namespace tervane
