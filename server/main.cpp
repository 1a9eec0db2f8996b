// tervane-server: the Tervane agents on the session bus. It owns a name for each agent class
// ("Tervane.OutputTo" ...); a host creates an agent through the name's factory and drives it
// as in process. D-Bus activation
// starts it on the first call; it exits once no agent has lived for a while.
#include <QApplication>
#include <QDBusConnection>

#include <chrono>
#include <cstdio>

#include "Agent.h"
#include "AgentClasses.h"
#include "AgentServer.h"
#include "CommandForm.h"
#include "Help.h"
#include "MessageBox.h"
#include "ModalWindows.h"
#include "ProgramEnvironment.h"
#include "ProgramServices.h"
#include "Services.h"
#include "SettingsCheck.h"
#include "StatusWindow.h"

using namespace tervane;

namespace {

const char* kUsage = R"(Usage: tervane-server [--idle-exit SECONDS]

Serves the Tervane agents on the session bus, under a name for each class:
%1.
D-Bus activation starts it when a host first calls one of them; tervane-host --bus starts
it itself where activation is not set up.

  --idle-exit SECONDS  exit once no agent has lived for SECONDS (default: the setting
                       "ServerIdleSeconds", else 60)
  --help               show this text
)";

// The usage, with the bus names of the class table.
QByteArray Usage() {
    QStringList names;
    for (const AgentClass& c : AgentClasses()) {
        names << c.progId;
    }
    return QString::fromLatin1(kUsage).arg(names.join(QStringLiteral(", "))).toLocal8Bit();
}

}  // namespace

int main(int argc, char** argv) {
    int idleSeconds = 0;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage().constData(), stdout);
            return 0;
        }
        bool ok = false;
        if (arg == "--idle-exit" && i + 1 < argc) {
            idleSeconds = QByteArray(argv[++i]).toInt(&ok);
        }
        if (!ok || idleSeconds < 1) {
            std::fprintf(stderr, "tervane-server: bad argument %s\n\n%s", argv[i],
                         Usage().constData());
            return 2;
        }
    }

    // Started by activation, the server has the bus's environment: maybe no display. Then
    // nobody can answer a window, and messages go to standard error.
    const bool chosenPlatform = UseDisplayOrOffscreen();
    EnsureRuntimeFolder();
    QApplication app(argc, argv);
    const bool display =
        chosenPlatform && QGuiApplication::platformName() != QLatin1String("offscreen");
    QApplication::setApplicationName(QStringLiteral("tervane-server"));
    // The commands' windows come and go; the server stays until it is idle.
    QApplication::setQuitOnLastWindowClosed(false);
    ReportSettingsProblemsOnce("tervane-server", 0);

    QtFileUi fileUi;
    // A command's message goes to its host first: the host's operator is not necessarily at
    // this screen, and an unattended host must learn of the error. A host that leaves it to
    // the server has it shown here, or on standard error without a display.
    auto messages = [display](const QString& text, int style, const QString& title) {
        if (const auto* form = qobject_cast<const CommandForm*>(CurrentModalOwner());
            form && form->Agent) {
            if (const std::shared_ptr<IHostContext> host = form->Agent->Context()) {
                try {
                    if (const int32_t button = host->Message(text, style, title); button > 0) {
                        return static_cast<int>(button);
                    }
                } catch (const HostError&) {
                    // The host is gone or failed: the server answers for it.
                }
            }
        }
        if (display) {
            return ShowMessageWindow(text, style, title);
        }
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        return DefaultButton(style);
    };
    const ScopedServices installed(ProgramServices(fileUi, display, messages));

    AgentServer server(QDBusConnection::sessionBus());
    server.SetOperatorWindows(display);
    server.SetIdleTime(
        std::chrono::seconds(idleSeconds > 0 ? idleSeconds : GetServerIdleSeconds()));
    QObject::connect(&server, &AgentServer::idle, &app, &QCoreApplication::quit);
    QString error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "tervane-server: %s\n", qPrintable(error));
        return 1;
    }
    return app.exec();
}
