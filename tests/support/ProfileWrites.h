#pragma once

#include <Profile.h>

#include <ostream>

// Settings writes compared whole and printed readably in test failures. The program never compares
// them, so the comparison lives with the tests.
namespace lorvik {

inline bool operator==(const ProfileWrite &a, const ProfileWrite &b)
{
    return a.section == b.section && a.key == b.key && a.value == b.value;
}

inline void PrintTo(const ProfileWrite &write, std::ostream *os)
{
    *os << '[' << write.section.toStdString() << "] " << write.key.toStdString() << '='
        << write.value.toStdString();
}

} // namespace lorvik
