/*
 * Starts a private D-Bus session bus from a generated configuration in a temporary folder and, if
 * asked, the accessibility bus launcher inside it, then talks to the launcher through dbus-send
 * child processes. start writes session.conf, runs dbus-daemon and takes its address from the
 * first line it prints. The launcher then gets a pared-down environment and is polled through
 * GetAddress until it answers. Every child process is given environment(), so each one uses
 * m_address and runtimeDir() instead of the caller's buses. stop ends the launcher before the bus
 * and clears the address.
 */
#include "AtSpiSession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace lorvik::test {

namespace {

// Milliseconds allowed for each of three waits: the daemon's first output, the launcher's start,
// and the polling for its answer.
constexpr int StartMs = 20000;

const QString A11yService = QStringLiteral("org.a11y.Bus");

QByteArray busConfig(const QString &socketPath, const QString &serviceDir)
{
    // The policy lets any connection own any name and send anywhere. The socket path and service
    // folder go into the XML exactly as given.
    QByteArray config = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)" + socketPath.toUtf8() +
                        R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
)";
    // Without a service folder the bus has no servicedir entry and starts no services on demand.
    if (!serviceDir.isEmpty())
        config += "  <servicedir>" + serviceDir.toUtf8() + "</servicedir>\n";
    return config + "</busconfig>\n";
}

} // namespace

QString atSpiLauncherPath()
{
    for (const QString &dir :
         {QStringLiteral("/usr/share/dbus-1/services"), QStringLiteral("/usr/local/share/dbus-1/services")}) {
        QFile service(dir + QStringLiteral("/org.a11y.Bus.service"));
        if (!service.open(QIODevice::ReadOnly))
            continue;
        // Only the first word after "Exec=" is kept, so "Exec=/usr/libexec/at-spi-bus-launcher
        // --x" yields "/usr/libexec/at-spi-bus-launcher". A file that opens but has no Exec line
        // falls through to the next folder.
        for (const QByteArray &line : service.readAll().split('\n'))
            if (line.startsWith("Exec="))
                return QString::fromLocal8Bit(line.mid(5).trimmed()).section(QLatin1Char(' '), 0, 0);
    }
    // Used when neither service file opens or names an Exec line.
    return QStringLiteral("/usr/libexec/at-spi-bus-launcher");
}

AtSpiSession::AtSpiSession() = default;

AtSpiSession::~AtSpiSession()
{
    stop();
}

bool AtSpiSession::start(const Options &options)
{
    if (!m_dir.isValid() || !QDir().mkpath(runtimeDir())) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // Owner-only access (0700) on the runtime folder.
    QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString socket =
        options.socketPath.isEmpty() ? m_dir.filePath(QStringLiteral("bus")) : options.socketPath;
    QFile config(m_dir.filePath(QStringLiteral("session.conf")));
    if (!config.open(QIODevice::WriteOnly) || config.write(busConfig(socket, options.serviceDir)) < 0) {
        m_error = QStringLiteral("cannot write the bus configuration");
        return false;
    }
    config.close();

    m_bus = std::make_unique<QProcess>();
    m_bus->setProcessEnvironment(environment());
    // --print-address=1 writes the address to stdout, and that output is what waitForReadyRead
    // waits for.
    m_bus->start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                  QStringLiteral("--config-file=") + config.fileName()});
    if (!m_bus->waitForReadyRead(StartMs)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") +
                  QString::fromLocal8Bit(m_bus->readAllStandardError());
        return false;
    }
    // The first line is the address; trimming drops its newline.
    m_address = QString::fromUtf8(m_bus->readLine()).trimmed();
    if (!options.launcher)
        return true;

    // No display: some launchers put the accessibility bus's address on the X server's root window,
    // where every later program on that display would find it. Settings in memory: the desktop's
    // accessibility settings stay out of the test.
    QProcessEnvironment env = environment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    // The accessibility bus's socket goes into the session's folders, not the user's.
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
    m_launcher = std::make_unique<QProcess>();
    m_launcher->setProcessEnvironment(env);
    m_launcher->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_launcher->start(atSpiLauncherPath(), {QStringLiteral("--launch-immediately")});
    if (!m_launcher->waitForStarted(StartMs)) {
        m_error = atSpiLauncherPath() + QStringLiteral(" did not start");
        return false;
    }
    // Polls every 50 ms, because the launcher answers GetAddress only once its own bus is up.
    QDeadlineTimer deadline(StartMs);
    while (!deadline.hasExpired()) {
        if (!accessibilityBusAddress().isEmpty())
            return true;
        QThread::msleep(50);
    }
    m_error = QStringLiteral("the accessibility bus launcher never answered");
    return false;
}

void AtSpiSession::stop()
{
    // The launcher first: it ends the accessibility bus it started.
    for (std::unique_ptr<QProcess> *process : {&m_launcher, &m_bus}) {
        if (!*process)
            continue;
        // Asks each process to end, then after 5 seconds kills it and waits 5 more.
        if ((*process)->state() != QProcess::NotRunning) {
            (*process)->terminate();
            if (!(*process)->waitForFinished(5000)) {
                (*process)->kill();
                (*process)->waitForFinished(5000);
            }
        }
        // Deleting the process here makes a second stop, such as the destructor's after an
        // explicit stop, skip both entries.
        process->reset();
    }
    m_address.clear();
}

QString AtSpiSession::busCall(const QStringList &arguments)
{
    QProcess send;
    send.setProcessEnvironment(environment());
    send.start(QStringLiteral("dbus-send"),
               QStringList{QStringLiteral("--bus=") + m_address, QStringLiteral("--print-reply"),
                           QStringLiteral("--reply-timeout=5000"), QStringLiteral("--dest=") + A11yService,
                           QStringLiteral("/org/a11y/bus")} +
                   arguments);
    // A timeout or a non-zero exit gives a null string, and setStatus treats a null string as
    // failure.
    if (!send.waitForFinished(10000) || send.exitCode() != 0)
        return QString();
    return QString::fromUtf8(send.readAllStandardOutput());
}

QString AtSpiSession::accessibilityBusAddress()
{
    const QString reply = busCall({QStringLiteral("org.a11y.Bus.GetAddress")});
    // dbus-send prints a reply such as `string "unix:path=/x"`. The text between the first and
    // last quote, `unix:path=/x`, is returned. Without two quotes the result is empty.
    const qsizetype open = reply.indexOf(QLatin1Char('"'));
    const qsizetype close = reply.lastIndexOf(QLatin1Char('"'));
    return open >= 0 && close > open ? reply.mid(open + 1, close - open - 1) : QString();
}

bool AtSpiSession::setStatus(const QString &property, bool value)
{
    return !busCall({QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                     QStringLiteral("string:org.a11y.Status"), QStringLiteral("string:") + property,
                     QStringLiteral("variant:boolean:") +
                         (value ? QStringLiteral("true") : QStringLiteral("false"))})
                .isNull();
}

QProcessEnvironment AtSpiSession::environment(QProcessEnvironment base) const
{
    // The caller's own bus address is always dropped, and m_address is inserted only once it is
    // known. So dbus-daemon, started before that, runs with no session bus address.
    for (const char *name : {"AT_SPI_BUS_ADDRESS", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON",
                             "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "DBUS_SESSION_BUS_ADDRESS"})
        base.remove(QString::fromLatin1(name));
    if (!m_address.isEmpty())
        base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    base.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    return base;
}

} // namespace lorvik::test
