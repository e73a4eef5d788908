#pragma once

#include "AtomicFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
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

// A section or key name as names are compared: blanks at either end dropped, single-byte ASCII
// letters in lower case. The second byte of a double-byte character is left alone, even where it
// lies in 'A'..'Z': "\x81A" and "\x81a" are two different names, "A\x81A" and "a\x81A" one.
QByteArray foldProfileName(QByteArrayView name);

// What one line of a profile file is to the reader and the writer alike. The views point into the
// line given.
struct ParsedProfileLine
{
    enum Kind {
        Blank,   // nothing but blanks
        Comment, // the first non-blank character is ";"
        Section, // the first non-blank character is "[": name runs to the first "]" or the line's end
        Key,     // "key=value", split at the first "="
        Other,   // any other line: it holds no value
    } kind = Blank;
    QByteArrayView name;  // a section's or key's name, blanks around it dropped
    QByteArrayView value; // a key's value, blanks around it dropped, quotes kept
};
ParsedProfileLine parseProfileLine(QByteArrayView line);

// A key's value as the reader delivers it (before the cut to ProfileValueLimit): one pair of matching
// outer quotes (' or ") removed.
QByteArrayView unquotedProfileValue(QByteArrayView value);

// The longest value a read delivers, in bytes.
constexpr qsizetype ProfileValueLimit = 299;

// The value of key in section of the file at path, or defaultValue when the file, the section or the
// key is absent ("k=" gives empty text, not the default). At most ProfileValueLimit bytes come back;
// a double-byte character that would straddle the limit is left out whole. Blanks around the names
// asked for are ignored. The parsed file is kept between calls and parsed again only when the file
// changed on disk, so a loop over thousands of keys reads the file once.
QByteArray profileString(const QByteArray &section, const QByteArray &key, const QByteArray &defaultValue,
                         const QString &path);

class ProfileIndex;

// One look at a profile file: its values as profileString gave them when the snapshot was taken,
// however the file changes afterwards; as if no file when there was none to read. For a stage that
// asks thousands of values of one file: the file is looked at (and read and parsed if it changed)
// once, not at every value, and the values agree with one another.
//
// Every key of a section comes as profileSectionEntries gives them. An empty snapshot (made without
// a path) is a file that is not there: every value its default.
class ProfileSnapshot
{
public:
    ProfileSnapshot() = default;
    explicit ProfileSnapshot(const QString &path);
    static ProfileSnapshot read(const QString &path) { return ProfileSnapshot(path); }

    QByteArray value(const QByteArray &section, const QByteArray &key, const QByteArray &defaultValue) const;
    std::vector<std::pair<QByteArray, QByteArray>> entries(const QByteArray &section) const;

private:
    std::shared_ptr<const ProfileIndex> m_index;
};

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
// one). Values are written as given; names lose surrounding blanks. A new file is the user's alone
// (0600); a replaced one keeps its permissions. The file is replaced in one step
// (writeFileAtomically), so a failed write leaves the old file whole; the result then carries the
// system's reason (EINVAL for a name or value that cannot be stored on a line), and the failure is
// logged (lcProfile) with the path.
[[nodiscard]] WriteResult writeProfileStrings(const QString &path, const std::vector<ProfileWrite> &writes);
[[nodiscard]] WriteResult writeProfileString(const QByteArray &section, const QByteArray &key,
                                             const QByteArray &value, const QString &path);

// The content after the writes, or nullopt when a name or value cannot be stored on a line (a line
// break or NUL anywhere; an empty name; "]" in a section name; "=" in a key, or a key that starts
// with "[" or ";").
std::optional<QByteArray> applyProfileWrites(const QByteArray &content,
                                             const std::vector<ProfileWrite> &writes);

// A value cut to ProfileValueLimit bytes without splitting a double-byte character.
QByteArray cutToProfileLimit(const QByteArray &value);

// The lines of a profile file's content, walked in place: CRLF, LF and a lone CR each end one, and a
// last line without a line end is a line too.
class ProfileLineCursor
{
public:
    explicit ProfileLineCursor(QByteArrayView content) : m_content(content) {}

    // Moves to the next line; false when there is none.
    bool next();
    QByteArrayView text() const { return m_text; }
    QByteArrayView ending() const { return m_ending; } // CRLF, LF, CR, or empty on a last line
    int number() const { return m_number; }            // counted from 1

private:
    QByteArrayView m_content;
    qsizetype m_next = 0;
    QByteArrayView m_text;
    QByteArrayView m_ending;
    int m_number = 0;
};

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
// ProfileValueLimit as profileString cuts them. Empty when the file or the section is absent. It shares
// profileString's parsed file, so the file is read once however many keys and sections are asked for:
// for sections whose keys the program does not know in advance.
std::vector<std::pair<QByteArray, QByteArray>> profileSectionEntries(const QByteArray &section,
                                                                     const QString &path);


} // namespace lorvik
