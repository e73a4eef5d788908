// Writes config.ini over and over, exactly as the main window's WriteSet does at a close (one
// writeProfileStrings call with the settings' writes), alternating the two settings of
// WriteSetStates.h, until it is killed. The fault-injection test kills it at random moments.
//   reliability_writeset_loop CONFIG_PATH
#include "WriteSetStates.h"

#include <Profile.h>

#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: reliability_writeset_loop CONFIG_PATH\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const std::vector<lorvik::ProfileWrite> writes[2] = {
        lorvik::settingsWrites(lorvik::test::writeSetState(0)),
        lorvik::settingsWrites(lorvik::test::writeSetState(1))};
    for (unsigned long n = 0;; ++n) {
        if (!lorvik::writeProfileStrings(path, writes[n % 2]))
            return 1;
    }
}
