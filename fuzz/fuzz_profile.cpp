// The profile reader and writer on random files and random writes.
//
// Input: the file's bytes, optionally followed by "\n@@writes\n" and write records separated by
// 0x1E, each "section 0x1F key 0x1F value" (a record without two 0x1F is skipped).
//
// What must hold:
// - writes gathered into one call give what writing them one by one gives;
// - the writer refuses exactly the names and values that cannot stand on a line, and then leaves
//   the file as it was;
// - every accepted value reads back as written: exactly, when it is a value the reader can return
//   unchanged (no blanks or matching quotes around it, at most 299 bytes); otherwise trimmed,
//   unquoted and cut without splitting a double-byte character;
// - every value the writes did not name reads as before;
// - every line of the old file stays byte for byte, in order, but the key lines the writes
//   replaced; the only new lines are the written keys and section headers; a last line without a
//   line end gets CRLF;
// - the file written through writeProfileStrings holds exactly what applyProfileWrites gives.
#include "FuzzSupport.h"

#include <CodePage936.h>
#include <Profile.h>

#include <QList>

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace lorvik;

namespace {

const QByteArray WritesMarker = QByteArrayLiteral("\n@@writes\n");
const QByteArray Crlf = QByteArrayLiteral("\r\n");

bool hasOuterQuotes(const QByteArray &value)
{
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
           value.back() == value.front();
}

// ASCII letters folded, every other byte as it is. Looser than the reader's folding, which leaves the
// second byte of a double-byte character alone: used only where looser can miss a fault but never
// invent one.
QByteArray foldAscii(const QByteArray &name)
{
    return trimBlanks(name).toLower();
}

// The rule the writer documents for names and values that cannot stand on a line.
bool isStorable(const ProfileWrite &w)
{
    const auto breaksLine = [](const QByteArray &t) {
        return t.contains('\r') || t.contains('\n') || t.contains('\0');
    };
    const QByteArray section = trimBlanks(w.section);
    const QByteArray key = trimBlanks(w.key);
    return !section.isEmpty() && !key.isEmpty() && !breaksLine(section) && !breaksLine(key) &&
           !breaksLine(w.value) && !section.contains(']') && !key.contains('=') && !key.startsWith('[') &&
           !key.startsWith(';');
}

// What the reader must return for a value written as given.
void checkReadBack(const QByteArray &read, const QByteArray &written)
{
    const bool plain =
        written.size() <= ProfileValueLimit && trimBlanks(written) == written && !hasOuterQuotes(written);
    if (plain) {
        FUZZ_CHECK(read == written);
        return;
    }
    QByteArray expected = trimBlanks(written);
    if (hasOuterQuotes(expected))
        expected = expected.mid(1, expected.size() - 2);
    FUZZ_CHECK(expected.startsWith(read));
    if (read.size() < expected.size()) {
        // Cut at the limit, or one byte short of it when a double-byte character would straddle it.
        FUZZ_CHECK(
            read.size() == ProfileValueLimit ||
            (read.size() == ProfileValueLimit - 1 && cp936CharLength(expected, ProfileValueLimit - 1) == 2));
    }
}

// The section name of a header line, if the line is one.
std::optional<QByteArray> headerName(const QByteArray &line)
{
    const QByteArray t = trimBlanks(line);
    if (!t.startsWith('['))
        return std::nullopt;
    const qsizetype close = t.indexOf(']');
    return trimBlanks(t.mid(1, (close < 0 ? t.size() : close) - 1));
}

std::vector<ProfileWrite> parseWrites(const QByteArray &records)
{
    std::vector<ProfileWrite> writes;
    for (const QByteArray &record : records.split('\x1e')) {
        const QList<QByteArray> fields = record.split('\x1f');
        if (fields.size() >= 3)
            writes.push_back({fields[0], fields[1], record.mid(fields[0].size() + fields[1].size() + 2)});
    }
    return writes;
}

// The old file's lines must stand in the new content in order, each unchanged or (for a key line
// that a write names) with the written value; every other new line is a written header or key.
void checkLines(const QByteArray &oldContent, const QByteArray &newContent,
                const std::vector<ProfileWrite> &writes)
{
    const std::vector<ProfileLine> before = splitProfileLines(oldContent);
    const std::vector<ProfileLine> after = splitProfileLines(newContent);

    // A new line is a written section's header, or a written key as first spelled with a value
    // written to that key (a later write spelled otherwise keeps the first spelling).
    const auto isWrittenLine = [&](const QByteArray &text) {
        for (const ProfileWrite &first : writes) {
            if (text == '[' + trimBlanks(first.section) + ']')
                return true;
            for (const ProfileWrite &w : writes) {
                if (foldAscii(w.key) == foldAscii(first.key) && text == trimBlanks(first.key) + '=' + w.value)
                    return true;
            }
        }
        return false;
    };
    // A replaced key line keeps the key as the file spelled it and takes a value written to that key
    // of its section (which of several, the read-back checks).
    std::vector<QByteArray> sectionOf; // the section each old line stands in
    QByteArray current;
    for (const ProfileLine &old : before) {
        if (const std::optional<QByteArray> name = headerName(old.text))
            current = *name;
        sectionOf.push_back(current);
    }
    const auto isReplacement = [&](std::size_t oldLine, const QByteArray &newText) {
        const QByteArray &oldText = before[oldLine].text;
        const qsizetype eq = oldText.indexOf('=');
        if (eq < 0 || headerName(oldText))
            return false;
        const QByteArray key = trimBlanks(oldText.left(eq));
        for (const ProfileWrite &w : writes) {
            if (foldAscii(w.key) == foldAscii(key) && foldAscii(w.section) == foldAscii(sectionOf[oldLine]) &&
                newText == key + '=' + w.value)
                return true;
        }
        return false;
    };

    std::size_t i = 0;
    std::size_t inserted = 0;
    for (std::size_t j = 0; j < after.size(); ++j) {
        const ProfileLine &line = after[j];
        FUZZ_CHECK(line.ending == Crlf || line.ending == "\n" || line.ending == "\r");
        if (i < before.size()) {
            const ProfileLine &old = before[i];
            const bool sameEnding =
                line.ending == old.ending || (old.ending.isEmpty() && line.ending == Crlf);
            if (sameEnding && line.text == old.text) {
                ++i;
                continue;
            }
            if (sameEnding && isReplacement(i, line.text)) {
                ++i;
                continue;
            }
        }
        FUZZ_CHECK(line.ending == Crlf);
        FUZZ_CHECK(isWrittenLine(line.text));
        ++inserted;
    }
    FUZZ_CHECK(i == before.size());
    FUZZ_CHECK(inserted <= 2 * writes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype marker = input.indexOf(WritesMarker);
    const QByteArray content = marker < 0 ? QByteArray(input) : input.left(marker);
    const std::vector<ProfileWrite> writes =
        marker < 0 ? std::vector<ProfileWrite>() : parseWrites(input.mid(marker + WritesMarker.size()));

    const ProfileIndex oldIndex = ProfileIndex::parse(content);
    bool allStorable = true;
    for (const ProfileWrite &w : writes)
        allStorable = allStorable && isStorable(w);

    const std::optional<QByteArray> updated = applyProfileWrites(content, writes);
    FUZZ_CHECK(updated.has_value() == allStorable);
    if (updated && !writes.empty()) {
        // Gathered into one replacement, the writes give what writing them one by one gives.
        QByteArray oneByOne = content;
        for (const ProfileWrite &w : writes)
            oneByOne = applyProfileWrites(oneByOne, {w}).value_or(QByteArrayLiteral("\x01refused"));
        FUZZ_CHECK(oneByOne == *updated);
    }

    const QString path = fuzz::writeFreshFile(content);
    const bool written = writeProfileStrings(path, writes).ok();
    FUZZ_CHECK(written == allStorable);
    FUZZ_CHECK(fuzz::readFile(path) == (updated ? *updated : content));
    if (!updated) {
        fuzz::removeFile(path);
        return 0;
    }

    checkLines(content, *updated, writes);

    // Every written value reads back, the last write of a key winning; through the parsed index and
    // through the file.
    const auto names = [](const ProfileWrite &w, const QByteArray &section, const QByteArray &key) {
        const QByteArray alone = '[' + trimBlanks(w.section) + "]\r\n" + trimBlanks(w.key) + "=\r\n";
        return ProfileIndex::parse(alone).find(section, key) != nullptr;
    };
    const ProfileIndex newIndex = ProfileIndex::parse(*updated);
    for (std::size_t k = 0; k < writes.size(); ++k) {
        const ProfileWrite &w = writes[k];
        bool overwritten = false;
        for (std::size_t later = k + 1; later < writes.size() && !overwritten; ++later)
            overwritten = names(w, writes[later].section, writes[later].key);
        if (overwritten)
            continue;
        const ProfileIndex::Entry *entry = newIndex.find(w.section, w.key);
        FUZZ_CHECK(entry);
        checkReadBack(cutToProfileLimit(entry->value), w.value);
        checkReadBack(profileString(w.section, w.key, QByteArrayLiteral("\x01missing"), path), w.value);
    }

    // Every value the writes did not name reads as before.
    QByteArray section;
    bool inSection = false;
    for (const ProfileLine &line : splitProfileLines(content)) {
        if (const std::optional<QByteArray> name = headerName(line.text)) {
            section = *name;
            inSection = true;
            continue;
        }
        const qsizetype eq = line.text.indexOf('=');
        if (!inSection || eq < 0 || trimBlanks(line.text).startsWith(';'))
            continue;
        const QByteArray key = trimBlanks(line.text.left(eq));
        bool named = false;
        for (const ProfileWrite &w : writes)
            named = named || names(w, section, key);
        if (named)
            continue;
        const ProfileIndex::Entry *was = oldIndex.find(section, key);
        const ProfileIndex::Entry *now = newIndex.find(section, key);
        FUZZ_CHECK((was == nullptr) == (now == nullptr));
        FUZZ_CHECK(!was || was->value == now->value);
    }
    fuzz::removeFile(path);
    return 0;
}
