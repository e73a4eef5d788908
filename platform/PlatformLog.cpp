#include "PlatformLog.h"

#include <cstring>

namespace lorvik {

Q_LOGGING_CATEGORY(lcPlatform, "lorvik.platform")
Q_LOGGING_CATEGORY(lcProfile, "lorvik.profile")

QString systemErrorText(int error)
{
    // The GNU strerror_r: it returns the text, which need not be in the buffer.
    char buffer[256] = {};
    return QString::fromLocal8Bit(::strerror_r(error, buffer, sizeof buffer));
}

} // namespace lorvik
