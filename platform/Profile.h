#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lorvik {

// Profile (INI) files, read and written the way the program's two data files have always been:
// every name and value is bytes in code page 936, compared and returned as bytes.
//
// Reading: a line whose first non-blank character is "[" opens a section (the name runs to the first
// "]", blanks around it dropped); ";" starts a comment line; a key line is "key=value" split at the
// first "=", blanks (space, tab) around both dropped, then one pair of matching outer quotes (' or ")
// removed from the value. Names match without regard to ASCII letter case. The first key of the
// first section of a name wins. CR, LF and CRLF all end a line.

// The text without the blanks (spaces and tabs) at either end, as the reader trims names and values.
QByteArray trimBlanks(const QByteArray &text);

// The longest value a read delivers, in bytes.
constexpr qsizetype ProfileValueLimit = 299;

// The value of key in section of the file at path, or defaultValue when the file, the section or the
// key is absent ("k=" gives empty text, not the default). At most ProfileValueLimit bytes come back;
// a double-byte character that would straddle the limit is left out whole. Blanks around the names
// asked for are ignored. The parsed file is kept between calls and parsed again only when the file
// changed on disk, so a loop over thousands of keys reads the file once.
QByteArray profileString(const QByteArray &section, const QByteArray &key, const QByteArray &defaultValue,
                         const QString &path);

struct ProfileWrite
{
    QByteArray section;
    QByteArray key;
    QByteArray value;
};

// Writes the values in order, with the same result as writing them one by one: a new file holds
// "[section]" and "key=value" lines ended by CRLF; a new section goes at the end of the file; a new
// key right after the last key line of its section; an existing key gets the new value on its own
// line and keeps its spelling. Every other byte stays as it was (a last line without a line end gets
// one). Values are written as given; names lose surrounding blanks. The file is replaced in one step
// (writeFileAtomically), so a failed write leaves the old file whole; it returns false then, and also
// for a name or value that cannot be stored on a line.
bool writeProfileStrings(const QString &path, const std::vector<ProfileWrite> &writes);
bool writeProfileString(const QByteArray &section, const QByteArray &key, const QByteArray &value,
                        const QString &path);

// The content after the writes, or nullopt when a name or value cannot be stored on a line (a line
// break or NUL anywhere; an empty name; "]" in a section name; "=" in a key, or a key that starts
// with "[" or ";").
std::optional<QByteArray> applyProfileWrites(const QByteArray &content,
                                             const std::vector<ProfileWrite> &writes);

// A value cut to ProfileValueLimit bytes without splitting a double-byte character.
QByteArray cutToProfileLimit(const QByteArray &value);

// One line of a profile file: its text and the line end that followed it (CRLF, LF, CR, or nothing
// on a last line without one).
struct ProfileLine
{
    QByteArray text;
    QByteArray ending;
};
std::vector<ProfileLine> splitProfileLines(const QByteArray &content);

// A profile file's content as the reader sees it.
class ProfileIndex
{
public:
    struct Entry
    {
        QByteArray value; // trimmed, outer quotes removed, not yet cut to the limit
        int line = 0;     // counted from 1
    };

    static ProfileIndex parse(const QByteArray &content);

    const Entry *find(const QByteArray &section, const QByteArray &key) const;
    bool hasSection(const QByteArray &section) const;
    // Every key the reader finds in the section (folded names: lower-case ASCII, blanks dropped),
    // in the order of their lines; empty when the section is absent.
    std::vector<std::pair<QByteArray, Entry>> entries(const QByteArray &section) const;

    // A plain byte hash: names are short, and a keyed hash costs more than the lookup it serves.
    struct NameHash
    {
        std::size_t operator()(const QByteArray &name) const noexcept;
    };

private:
    using Section = std::unordered_map<QByteArray, Entry, NameHash>; // by folded key name
    std::unordered_map<QByteArray, Section, NameHash> m_sections;    // by folded section name
};

// How often files were read from disk and parsed by profileString since the program started.
struct ProfileReadCounts
{
    quint64 fileReads = 0;
    quint64 parses = 0;
};
ProfileReadCounts profileReadCounts();

// Every key of a section of the file at path with its value, in the order of the file, as the reader
// sees them: the first of a repeated key, names folded to lower-case ASCII, values cut to
// ProfileValueLimit as profileString cuts them. Empty when the file or the section is absent. One
// read of the file, however many keys: for sections whose keys the program does not know in advance.
std::vector<std::pair<QByteArray, QByteArray>> profileSectionEntries(const QByteArray &section,
                                                                     const QString &path);

} // namespace lorvik
