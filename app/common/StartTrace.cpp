/*
 * One stderr line per stage, only when the environment variable is set.
 */
#include "StartTrace.h"

#include <QtGlobal>

#include <cstdio>
#include <ctime>

namespace lorvik {

void traceStart(const char *stage)
{
    static const bool on = qEnvironmentVariableIsSet("LORVIK_START_TRACE");
    if (!on)
        return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Seconds and nanoseconds become microseconds: 5 s and 2,000,000 ns give 5,002,000.
    std::fprintf(stderr, "start-trace %lld %s\n",
                 static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000, stage);
    std::fflush(stderr);
}

} // namespace lorvik
