#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace lorvik::test {

// A desktop session's accessibility plumbing of a test's own: a session bus started from a temporary
// configuration (nothing of the desktop's is started in it) and, in it, the accessibility bus launcher
// that screen readers and applications find there. The launcher runs without a display, so it leaves
// no address on the X server either; the desktop's own buses are never touched.
class AtSpiSession
{
public:
    struct Options
    {
        bool launcher = true; // false: a bare session bus
        QString serviceDir;   // a folder of D-Bus service files the bus may start services from
        QString socketPath;   // where the bus listens; empty: a socket in runtimeDir()
    };

    AtSpiSession();
    ~AtSpiSession();
    AtSpiSession(const AtSpiSession &) = delete;
    AtSpiSession &operator=(const AtSpiSession &) = delete;

    // Starts the bus and the launcher and waits until the launcher answers. False (see error()) when
    // either failed.
    bool start(const Options &options);
    bool start() { return start(Options()); }
    void stop();

    QString address() const { return m_address; }
    // The accessibility bus itself, where applications register and screen readers read them.
    QString accessibilityBusAddress();
    QString runtimeDir() const { return m_dir.filePath(QStringLiteral("runtime")); }
    QString error() const { return m_error; }

    // What an assistive technology sets on the launcher as it starts: "ScreenReaderEnabled" (a
    // screen reader) or "IsEnabled" (any assistive technology), on org.a11y.Status.
    bool setStatus(const QString &property, bool value);

    // The environment of a program that belongs to this session: its bus and runtime folder, and none
    // of the accessibility switches of the caller's own environment.
    QProcessEnvironment
    environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

private:
    QString busCall(const QStringList &arguments);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_launcher;
    QString m_address;
    QString m_error;
};

// The accessibility bus launcher of this system, as its D-Bus service file names it.
QString atSpiLauncherPath();

} // namespace lorvik::test
