#include "ProgramRun.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace lorvik::test {

ProgramRun::ProgramRun() = default;

ProgramRun::~ProgramRun()
{
    killAll();
}

QString ProgramRun::executable() const
{
    return m_dir.filePath(QStringLiteral("lorvik"));
}

bool ProgramRun::copyProgram(bool withCatalog)
{
    const QString stage = qEnvironmentVariable("LORVIK_STAGE_DIR");
    if (!QFile::copy(stage + QStringLiteral("/lorvik"), executable()))
        return false;
    if (withCatalog && QFile::exists(stage + QStringLiteral("/lorvik.dll")))
        QFile::copy(stage + QStringLiteral("/lorvik.dll"), m_dir.filePath(QStringLiteral("lorvik.dll")));
    return true;
}

bool ProgramRun::writeFile(const QString &name, const QByteArray &bytes, bool executable) const
{
    QFile f(m_dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
    return true;
}

QProcess *ProgramRun::start(const QStringList &extraEnvironment)
{
    auto *process = new QProcess;
    QStringList env = QProcess::systemEnvironment();
    env << QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1") << QStringLiteral("LIBGL_ALWAYS_SOFTWARE=1")
        << QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --disable-background-networking")
        << extraEnvironment;
    process->setEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setWorkingDirectory(m_dir.path());
    process->start(executable(), {});
    process->waitForStarted(10000);
    m_processes.append(process);
    return process;
}

void ProgramRun::killAll()
{
    for (QProcess *p : std::as_const(m_processes)) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
        delete p;
    }
    m_processes.clear();
}

QString run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QStringList visibleWindows(const QString &namePattern)
{
    const QString out = run(QStringLiteral("xdotool"),
                            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                             namePattern});
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    return condition();
}

} // namespace lorvik::test
