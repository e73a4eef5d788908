#pragma once

#include <QByteArray>

#include <array>

namespace lorvik {

// The descrambler's table: 11 two-digit entries, all 0 until filled.
class KeyTable
{
public:
    std::array<qint16, 11> entries{};
    bool filled = false;
};

} // namespace lorvik
