#include "SafeCopy.h"

#include <QFile>
#include <QSaveFile>

namespace lorvik {

namespace {

constexpr qint64 ChunkBytes = 1 << 20;

} // namespace

bool copyFileWhole(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    for (QByteArray chunk = in.read(ChunkBytes); !chunk.isEmpty(); chunk = in.read(ChunkBytes)) {
        if (out.write(chunk) != chunk.size())
            return false;
    }
    if (in.error() != QFileDevice::NoError)
        return false;
    return out.commit();
}

} // namespace lorvik
