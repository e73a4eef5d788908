#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace lorvik::fuzz {

// Writes the bytes to a file under a name no earlier input used, its times set an hour back as for
// a file that has lain unchanged: the profile reader's cache then keys each input apart and reads
// each file once, as the program does.
QString writeFreshFile(const QByteArray &bytes);

// Removes a file written by writeFreshFile (and any temporary file a failed replacement left).
void removeFile(const QString &path);

// The bytes of a file, or an empty array when it cannot be read.
QByteArray readFile(const QString &path);

} // namespace lorvik::fuzz

// A property that must hold for every input: a violation stops the fuzzer with a report, and the
// input is kept as a crash artifact.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: property violated: %s\n", __FILE__, __LINE__, #condition);          \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
