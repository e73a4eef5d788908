#include <Files.h>

#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>
#include <optional>

namespace {

// The size in memory of the program's static TLS block (its PT_TLS segment), 0 when it has none,
// nothing when the file is no 64-bit ELF program.
std::optional<quint64> staticTlsBytes(const QByteArray &elf)
{
    Elf64_Ehdr header;
    if (elf.size() < qsizetype(sizeof header))
        return std::nullopt;
    std::memcpy(&header, elf.constData(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_phentsize != sizeof(Elf64_Phdr))
        return std::nullopt;
    for (quint64 i = 0; i < header.e_phnum; ++i) {
        const quint64 at = header.e_phoff + i * sizeof(Elf64_Phdr);
        if (at + sizeof(Elf64_Phdr) > quint64(elf.size()))
            return std::nullopt;
        Elf64_Phdr segment;
        std::memcpy(&segment, elf.constData() + at, sizeof segment);
        if (segment.p_type == PT_TLS)
            return segment.p_memsz;
    }
    return 0;
}

} // namespace

// The C library copies the program's static TLS block into every thread as it starts, the browser
// engine's thirty or so included, whether the thread ever uses it or not: no cache may lie there
// (the filter's, as thread_local arrays, once made it 186 KB, 5 MiB in all).
TEST(StaticTls, ProgramStaticTlsStaysSmall)
{
    const QByteArray program = lorvik::test::readAll(QStringLiteral(LORVIK_PROGRAM));
    ASSERT_FALSE(program.isEmpty()) << "cannot read " << LORVIK_PROGRAM;
    const std::optional<quint64> bytes = staticTlsBytes(program);
    ASSERT_TRUE(bytes) << LORVIK_PROGRAM << " is no 64-bit ELF program";
    EXPECT_LE(*bytes, 4096u) << "static TLS of " << LORVIK_PROGRAM << ": " << *bytes << " bytes";
}
