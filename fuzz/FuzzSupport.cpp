#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lorvik::fuzz {

namespace {

// One folder per process, in memory where /dev/shm exists, removed when the process ends.
const QString &scratchFolder()
{
    // Never destroyed: the exit handler below still needs it.
    static const QString *folder = [] {
        // A refused write or an unreadable file is logged by the libraries; here every input is
        // checked for what it must give, and a line on the standard error per input would only slow
        // the run down.
        QLoggingCategory::setFilterRules(QStringLiteral("lorvik.*.warning=false"));
        const QString base =
            QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        auto *path = new QString(base + QStringLiteral("/lorvik-fuzz-") + QString::number(::getpid()));
        QDir().mkpath(*path);
        std::atexit([] { QDir(scratchFolder()).removeRecursively(); });
        return path;
    }();
    return *folder;
}

} // namespace

QString writeFreshFile(const QByteArray &bytes)
{
    static quint64 serial = 0;
    const QString path =
        scratchFolder() + QStringLiteral("/f") + QString::number(++serial) + QStringLiteral(".ini");
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
    file.close();
    timespec times[2]{};
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    FUZZ_CHECK(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
    return path;
}

void removeFile(const QString &path)
{
    QFile::remove(path);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace lorvik::fuzz
