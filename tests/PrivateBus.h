// A session bus of the test's own whose activation files are only the build's: an installed
// server can never answer it.
#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tervane::test {

class PrivateBus {
public:
    // Starts the bus; false when dbus-daemon cannot start here.
    bool Start() {
        const QString config = folder_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            return false;
        }
        // No raw string: moc, which reads this file too, takes its quotes for strings.
        const QStringList lines = {
            QStringLiteral("<!DOCTYPE busconfig PUBLIC '-//freedesktop//DTD D-Bus Bus "
                           "Configuration 1.0//EN'"),
            QStringLiteral(" 'http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd'>"),
            QStringLiteral("<busconfig>"),
            QStringLiteral("  <type>session</type>"),
            QStringLiteral("  <listen>unix:tmpdir=%1</listen>").arg(folder_.path()),
            QStringLiteral("  <servicedir>%1</servicedir>").arg(TERVANE_BUILD_SERVICES),
            QStringLiteral("  <policy context='default'>"),
            QStringLiteral("    <allow send_destination='*' eavesdrop='true'/>"),
            QStringLiteral("    <allow eavesdrop='true'/>"),
            QStringLiteral("    <allow own='*'/>"),
            QStringLiteral("  </policy>"),
            QStringLiteral("</busconfig>"),
        };
        file.write(lines.join(u'\n').toUtf8());
        file.close();
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--print-address")});
        if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000)) {
            return false;
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        return !address_.isEmpty();
    }
    ~PrivateBus() {
        daemon_.kill();
        daemon_.waitForFinished();
    }
    const QString& Address() const { return address_; }

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
};

}  // namespace tervane::test
