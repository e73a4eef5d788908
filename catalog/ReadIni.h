#pragma once

#include <QByteArray>
#include <QString>

namespace lorvik {

// The value of one key of a profile file, or defaultValue when the file, the section or the key is
// absent; at most 299 bytes, in the file's own code page 936 bytes.
QByteArray ReadIni(const QByteArray &section, const QByteArray &key, const QByteArray &defaultValue,
                   const QString &file);

} // namespace lorvik
