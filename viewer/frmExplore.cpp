#include "frmExplore.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <memory>

#include <sys/stat.h>

#include "Agent.h"
#include "FormSetup.h"
#include "Help.h"
#include "MessageBox.h"
#include "StringRes.h"
#include "TextIds.h"

namespace tervane {
namespace {

const QString kSource = QStringLiteral("frmExplore");

// The numbers of a missing path and of a program that cannot be found.
constexpr int32_t kErrPathNotFound = 76;
constexpr int32_t kErrFileNotFound = 53;

// How long the browser may take to say whether it could open the folder.
constexpr int kBrowserVerdictMs = 3000;

// The temporary folder is the machine's, shared by every operator who runs a command: nothing
// creates it but its first use, and then everybody may put files there while only their
// owners may remove them, as in /tmp.
void MakeSharedFolder(const QString& folder) {
    if (QFileInfo::exists(folder)) {
        return;  // an existing folder stays as its owner made it
    }
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) == 0) {
        // The mode is set apart from mkdir, which the umask would narrow.
        ::chmod(path.constData(), 01777);
        return;
    }
    if (errno == EEXIST) {
        return;  // another command made it meanwhile
    }
    throw HostError{kErrPathNotFound, kSource,
                    FormatResString(ids::kExploreCannotCreate, {folder, SystemErrorWords(errno)})};
}

}  // namespace

frmExplore::frmExplore(const Services& services) : CommandForm(services) {
    setObjectName(kSource);
    setWindowTitle(QStringLiteral("Explorer"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(TwipsToPixels(1500, this), TwipsToPixels(600, this));
    cmdPost = PlaceInTwips(new QPushButton(QStringLiteral("[Post]"), this), 120, 120, 1215, 375);
    cmdAbort = PlaceInTwips(new QPushButton(QStringLiteral("[Abort]"), this), 120, 120, 1215, 375);
    connect(cmdPost, &QPushButton::clicked, this, &frmExplore::cmdPost_Click);
    // Ends the command only: files other commands have open stay open.
    connect(cmdAbort, &QPushButton::clicked, this, &CommandForm::EndCommand);

    // Load.
    SetFormFonts(this);
    move(-width(), y());
    PostClick(cmdPost);
}

void frmExplore::Start(tervane::Agent* agent, const QString& commandLine) {
    KeepAgent(agent, commandLine);
}

void frmExplore::OnUnload() {
    Agent = nullptr;
    CommonData.reset();
}

void frmExplore::OpenFolder(const QString& folder) {
    // The folder reaches the browser as one argument, never through a shell, and only as an
    // absolute folder: an empty, relative or "-" value would open something else.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || folder.startsWith(u'-')) {
        throw HostError{kErrPathNotFound, kSource,
                        FormatResString(ids::kExploreNoFolder, {folder})};
    }
    MakeSharedFolder(folder);
    if (!QFileInfo(folder).isDir()) {
        throw HostError{kErrPathNotFound, kSource,
                        FormatResString(ids::kExploreNoFolder, {folder})};
    }
    const QString browser = GetFileBrowser();
    // Blanks and reserved characters encoded: strict URL parsers refuse "file:///t dir;x".
    const QString url = QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded);
    auto process = std::make_unique<QProcess>();
    // Its error output says why it could not.
    process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    process->start(browser, {url});
    if (!process->waitForStarted()) {
        throw HostError{kErrFileNotFound, kSource,
                        FormatResString(ids::kExploreCannotStart, {browser})};
    }
    // xdg-open hands the folder on and ends, with a status that says whether anything could
    // open it; a browser still running after a while shows the folder itself.
    QEventLoop wait;
    QTimer::singleShot(kBrowserVerdictMs, &wait, &QEventLoop::quit);
    QObject::connect(process.get(), &QProcess::finished, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    if (process->state() != QProcess::NotRunning) {
        // Never deleted while the browser runs, which would end it; what it writes later is
        // passed over.
        QProcess* running = process.release();
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
        QObject::connect(running, &QProcess::readyReadStandardError, running,
                         [running] { running->readAllStandardError(); });
        return;
    }
    if (process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0) {
        return;
    }
    // Its last line is its verdict; xdg-open names every program it tried before it.
    const QString said =
        QString::fromLocal8Bit(process->readAllStandardError()).trimmed().section(u'\n', -1);
    const QString saying = said.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(said);
    throw HostError{
        kErrFileNotFound, kSource,
        process->exitStatus() == QProcess::NormalExit
            ? FormatResString(ids::kExploreBrowserEnded,
                              {folder, browser, QString::number(process->exitCode()), saying})
            : FormatResString(ids::kExploreBrowserCrashed, {folder, browser, saying})};
}

void frmExplore::cmdPost_Click() {
    HandlerScope scope(this);
    if (IsUnloaded()) {
        return;
    }
    try {
        OpenFolder(GetTempDirectory());
        if (IsUnloaded()) {
            return;  // the command ended while the browser was starting
        }
    } catch (const HostError& e) {
        ShowMessage(e.Text(), kCritical, e.source);
        if (IsUnloaded()) {
            return;
        }
    }
    EndCommand();
}

}  // namespace tervane
