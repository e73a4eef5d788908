/*
 * Computes the compiled file's checksum and writes one element hiding rule of a stylesheet.
 * fileChecksum feeds the whole buffer to one FileChecksum. value() folds the four lanes into one
 * hash, or returns the tail hash once a short tail has been added.
 */
#include "FilterFormat.h"

#include <cstring>

namespace lorvik::filter {

namespace {
constexpr std::uint64_t kChecksumPrime = 0xff51afd7ed558ccdull;
}

// The total size is mixed into the first lane, so inputs that differ only in length start from
// different states.
FileChecksum::FileChecksum(std::size_t size)
    : m_lane{0x9e3779b97f4a7c15ull ^ size, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull,
             0x27d4eb2f165667c5ull}
{}

void FileChecksum::add(const unsigned char *data, std::size_t size)
{
    // Four lanes side by side, so that the multiplications overlap; a tail shorter than a piece
    // comes last and is folded in by value().
    std::size_t i = 0;
    for (; i + kPiece <= size; i += kPiece) {
        for (int k = 0; k < 4; ++k) {
            std::uint64_t w;
            std::memcpy(&w, data + i + 8 * std::size_t(k), 8);
            m_lane[k] = (m_lane[k] ^ w) * kChecksumPrime;
            m_lane[k] ^= m_lane[k] >> 32;
        }
    }
    // The tail hash starts from the lanes folded so far, which is why only the last piece may be
    // short.
    if (i < size) {
        std::uint64_t h = value();
        for (; i < size; ++i) {
            h = (h ^ data[i]) * 0xc4ceb9fe1a85ec53ull;
            h ^= h >> 29;
        }
        m_tail = h;
        m_hasTail = true;
    }
}

std::uint64_t FileChecksum::value() const
{
    if (m_hasTail)
        return m_tail;
    std::uint64_t h = m_lane[0];
    for (int k = 1; k < 4; ++k) {
        h = (h ^ m_lane[k]) * kChecksumPrime;
        h ^= h >> 29;
    }
    return h;
}

std::uint64_t fileChecksum(const unsigned char *data, std::size_t size)
{
    FileChecksum sum(size);
    sum.add(data, size);
    return sum.value();
}

void appendHidingRule(QByteArray &css, QByteArrayView selector)
{
    css.append(selector);
    css.append("{display:none!important}\n");
}

} // namespace lorvik::filter
