// A session bus of the test's own whose activation files are only the build's: an installed
// server can never answer it.
#pragma once

#include <QProcess>
#include <QString>

namespace tervane::test {

class PrivateBus {
public:
    // Starts the bus with the build's own configuration; false when dbus-daemon cannot start.
    bool Start() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=" TERVANE_BUILD_BUS_CONFIG),
                       QStringLiteral("--nofork"), QStringLiteral("--print-address")});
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
    QProcess daemon_;
    QString address_;
};

}  // namespace tervane::test
