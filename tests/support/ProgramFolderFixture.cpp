/*
 * Reads and writes whole files by name inside the fixture's temporary folder, through the shared
 * file helpers.
 */
#include "ProgramFolderFixture.h"

#include <Files.h>

namespace lorvik::test {

ProgramFolderFixture::ProgramFolderFixture() = default;

bool ProgramFolderFixture::write(const QString &name, const QByteArray &bytes) const
{
    return writeAll(file(name), bytes);
}

QByteArray ProgramFolderFixture::read(const QString &name) const
{
    return readAll(file(name));
}

} // namespace lorvik::test
