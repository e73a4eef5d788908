/*
 * Reads one profile value by passing the same arguments to profileString.
 */
#include "ReadIni.h"

#include <Profile.h>

namespace lorvik {

QByteArray ReadIni(const QByteArray &section, const QByteArray &key, const QByteArray &defaultValue,
                   const QString &file)
{
    return profileString(section, key, defaultValue, file);
}

} // namespace lorvik
