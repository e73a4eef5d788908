#include "Profile.h"

#include "AtomicFile.h"
#include "CodePage936.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace lorvik {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Names compare without regard to ASCII letter case. The second byte of a double-byte character is
// left alone: 0x41..0x5A there is not a letter.
// True when the name needs no folding: no blank at either end and no upper-case ASCII letter.
bool isFolded(QByteArrayView name)
{
    if (!name.isEmpty() && (isBlank(name.front()) || isBlank(name.back())))
        return false;
    for (qsizetype pos = 0; pos < name.size(); ++pos) {
        const auto b = static_cast<unsigned char>(name[pos]);
        if (b >= 'A' && b <= 'Z')
            return false;
        if (b >= 0x80)
            return false; // the slow path tells letters from trail bytes
    }
    return true;
}

QByteArray foldName(const QByteArray &name)
{
    if (isFolded(name))
        return name;
    QByteArray folded = trimBlanks(name);
    for (qsizetype pos = 0; pos < folded.size();) {
        const qsizetype len = cp936CharLength(folded, pos);
        if (len == 1 && folded[pos] >= 'A' && folded[pos] <= 'Z')
            folded[pos] = static_cast<char>(folded[pos] - 'A' + 'a');
        pos += len;
    }
    return folded;
}

// What a line is, for the reader and the writer alike.
struct LineKind
{
    enum Kind { Other, Section, Key } kind = Other;
    QByteArray name;  // section name or key name, trimmed
    QByteArray value; // a key's raw value, trimmed
};

LineKind classify(const QByteArray &text)
{
    qsizetype start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    if (start == text.size())
        return {};
    if (text[start] == '[') {
        qsizetype close = text.indexOf(']', start + 1);
        if (close < 0)
            close = text.size();
        return {LineKind::Section, trimBlanks(text.mid(start + 1, close - start - 1)), {}};
    }
    if (text[start] == ';')
        return {};
    const qsizetype eq = text.indexOf('=', start);
    if (eq < 0)
        return {};
    return {LineKind::Key, trimBlanks(text.mid(start, eq - start)), trimBlanks(text.mid(eq + 1))};
}

// The file as it stands on disk: any change made to it alters at least one of these.
struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileStamp of(const struct stat &st)
    {
        return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    bool operator==(const FileStamp &o) const
    {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

// File times advance in clock ticks, not nanoseconds: a file rewritten in place, to the same size,
// within the tick of an earlier write keeps its stamp. A file read within this margin of its last
// change is therefore compared byte for byte at the next read, until the margin has passed.
constexpr qint64 RacyMarginNs = 50'000'000;

qint64 nanoseconds(const timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

qint64 nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

struct CachedFile
{
    QByteArray nativePath;
    FileStamp stamp;
    ProfileIndex index;
    bool racy = false;
    QByteArray content; // kept only while racy
};

struct PathHash
{
    std::size_t operator()(const QString &path) const noexcept
    {
        std::size_t hash = 14695981039346656037ull;
        for (const QChar c : path) {
            hash ^= c.unicode();
            hash *= 1099511628211ull;
        }
        return hash;
    }
};

struct Cache
{
    std::mutex mutex;
    std::unordered_map<QString, CachedFile, PathHash> files;
    ProfileReadCounts counts;
};

Cache &cache()
{
    static Cache c;
    return c;
}

// Reads the whole file; the stamp comes from the open descriptor, so it describes what was read.
std::optional<QByteArray> readWhole(const QByteArray &nativePath, FileStamp *stamp)
{
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray content;
    content.reserve(st.st_size);
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        content.append(buffer, got);
    }
    ::close(fd);
    if (stamp)
        *stamp = FileStamp::of(st);
    return content;
}

bool isStorable(const QByteArray &text)
{
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

bool isStorableWrite(const ProfileWrite &w)
{
    const QByteArray section = trimBlanks(w.section);
    const QByteArray key = trimBlanks(w.key);
    return !section.isEmpty() && !key.isEmpty() && isStorable(section) && isStorable(key) &&
           isStorable(w.value) && !section.contains(']') && !key.contains('=') && !key.startsWith('[') &&
           !key.startsWith(';');
}

const QByteArray Crlf = QByteArrayLiteral("\r\n");

} // namespace

QByteArray trimBlanks(const QByteArray &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

std::vector<ProfileLine> splitProfileLines(const QByteArray &content)
{
    std::vector<ProfileLine> lines;
    qsizetype start = 0;
    const qsizetype n = content.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && content[end] != '\r' && content[end] != '\n')
            ++end;
        qsizetype next = end;
        if (next < n && content[next] == '\r')
            ++next;
        if (next < n && content[next] == '\n')
            ++next; // LF alone, or the LF of CRLF
        lines.push_back({content.mid(start, end - start), content.mid(end, next - end)});
        start = next;
    }
    return lines;
}

ProfileIndex ProfileIndex::parse(const QByteArray &content)
{
    // One pass over the bytes, looking at each line in place: only names and values are copied.
    ProfileIndex index;
    Section *current = nullptr;
    int lineNumber = 0;
    const char *const data = content.constData();
    const qsizetype n = content.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && data[end] != '\n' && data[end] != '\r')
            ++end;
        ++lineNumber;
        const QByteArrayView line(data + start, end - start);
        start = end;
        if (start < n && data[start] == '\r')
            ++start;
        if (start < n && data[start] == '\n')
            ++start;

        qsizetype first = 0;
        while (first < line.size() && isBlank(line[first]))
            ++first;
        if (first == line.size() || line[first] == ';')
            continue;
        if (line[first] == '[') {
            qsizetype close = line.indexOf(']', first + 1);
            if (close < 0)
                close = line.size();
            const QByteArray name = foldName(line.sliced(first + 1, close - first - 1).toByteArray());
            // A repeated header opens nothing new: its keys are not read.
            const auto [section, added] = index.m_sections.try_emplace(name);
            current = added ? &section->second : nullptr;
            continue;
        }
        if (!current)
            continue;
        const qsizetype equals = line.indexOf('=', first);
        if (equals < 0)
            continue;
        qsizetype keyEnd = equals;
        while (keyEnd > first && isBlank(line[keyEnd - 1]))
            --keyEnd;
        const QByteArray key = foldName(line.sliced(first, keyEnd - first).toByteArray());
        if (current->count(key))
            continue;
        qsizetype valueStart = equals + 1;
        qsizetype valueEnd = line.size();
        while (valueStart < valueEnd && isBlank(line[valueStart]))
            ++valueStart;
        while (valueEnd > valueStart && isBlank(line[valueEnd - 1]))
            --valueEnd;
        QByteArrayView value = line.sliced(valueStart, valueEnd - valueStart);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.sliced(1, value.size() - 2);
        current->emplace(key, Entry{value.toByteArray(), lineNumber});
    }
    return index;
}

const ProfileIndex::Entry *ProfileIndex::find(const QByteArray &section, const QByteArray &key) const
{
    const auto s = m_sections.find(foldName(section));
    if (s == m_sections.end())
        return nullptr;
    const auto e = s->second.find(foldName(key));
    return e == s->second.end() ? nullptr : &e->second;
}

bool ProfileIndex::hasSection(const QByteArray &section) const
{
    return m_sections.count(foldName(section)) > 0;
}

std::size_t ProfileIndex::NameHash::operator()(const QByteArray &name) const noexcept
{
    // FNV-1a
    std::size_t hash = 14695981039346656037ull;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

QByteArray cutToProfileLimit(const QByteArray &value)
{
    QByteArray result = value;
    const qsizetype nul = result.indexOf('\0');
    if (nul >= 0)
        result.truncate(nul);
    if (result.size() <= ProfileValueLimit)
        return result;
    qsizetype pos = 0;
    while (pos < result.size()) {
        const qsizetype len = cp936CharLength(result, pos);
        if (pos + len > ProfileValueLimit)
            break;
        pos += len;
    }
    result.truncate(pos);
    return result;
}

QByteArray profileString(const QByteArray &section, const QByteArray &key, const QByteArray &defaultValue,
                         const QString &path)
{
    Cache &c = cache();
    std::lock_guard lock(c.mutex);
    auto it = c.files.find(path);
    const QByteArray nativePath = it != c.files.end() ? it->second.nativePath : QFile::encodeName(path);
    struct stat st = {};
    if (path.isEmpty() || ::stat(nativePath.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        c.files.erase(path);
        return cutToProfileLimit(defaultValue);
    }

    if (it == c.files.end() || !(it->second.stamp == FileStamp::of(st)) || it->second.racy) {
        const qint64 readAt = nowNs();
        FileStamp stamp;
        const std::optional<QByteArray> content = readWhole(nativePath, &stamp);
        if (!content) {
            c.files.erase(path);
            return cutToProfileLimit(defaultValue);
        }
        ++c.counts.fileReads;
        const bool racy = readAt - nanoseconds(stamp.modified) < RacyMarginNs;
        if (it == c.files.end() || !(it->second.stamp == stamp) || *content != it->second.content) {
            ++c.counts.parses;
            if (it == c.files.end() && c.files.size() >= 32)
                c.files.clear();
            it = c.files
                     .insert_or_assign(path,
                                       CachedFile{nativePath, stamp, ProfileIndex::parse(*content), racy, {}})
                     .first;
        }
        it->second.racy = racy;
        it->second.content = racy ? *content : QByteArray();
    }

    const ProfileIndex::Entry *entry = it->second.index.find(section, key);
    return cutToProfileLimit(entry ? entry->value : defaultValue);
}

std::optional<QByteArray> applyProfileWrites(const QByteArray &content,
                                             const std::vector<ProfileWrite> &writes)
{
    for (const ProfileWrite &w : writes) {
        if (!isStorableWrite(w))
            return std::nullopt;
    }
    std::vector<ProfileLine> lines = splitProfileLines(content);

    // Every write's place is looked up, not searched for: a close writes as many values as there
    // are favourites, and a scan of the file per value would grow with their square.
    struct KeyPlace
    {
        bool added = false; // a line of this batch rather than one of the file
        std::size_t at = 0; // the file's line, or the section's added line
        QByteArray name;    // the key as first spelled
    };
    struct SectionPlan
    {
        std::size_t after = 0; // the header or the last key line of an existing section
        QByteArray header;     // the header line of a section this batch adds
        std::vector<QByteArray> added;
        QHash<QByteArray, KeyPlace> keys; // by folded name
    };
    std::vector<std::unique_ptr<SectionPlan>> plans; // existing sections in file order, then new ones
    QHash<QByteArray, SectionPlan *> sections;       // by folded name; a repeated header is not one
    SectionPlan *current = nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LineKind kind = classify(lines[i].text);
        if (kind.kind == LineKind::Section) {
            const QByteArray folded = foldName(kind.name);
            current = nullptr;
            if (!sections.contains(folded)) {
                plans.push_back(std::make_unique<SectionPlan>());
                current = plans.back().get();
                current->after = i;
                sections.insert(folded, current);
            }
        } else if (kind.kind == LineKind::Key && current) {
            current->after = i;
            const QByteArray folded = foldName(kind.name);
            if (!current->keys.contains(folded))
                current->keys.insert(folded, {false, i, kind.name});
        }
    }
    const std::size_t existingSections = plans.size();

    for (const ProfileWrite &w : writes) {
        const QByteArray section = trimBlanks(w.section);
        const QByteArray key = trimBlanks(w.key);
        SectionPlan *&plan = sections[foldName(section)];
        if (!plan) {
            plans.push_back(std::make_unique<SectionPlan>());
            plan = plans.back().get();
            plan->header = '[' + section + ']';
        }
        const QByteArray keyFolded = foldName(key);
        const auto place = plan->keys.constFind(keyFolded);
        if (place == plan->keys.cend()) {
            plan->keys.insert(keyFolded, {true, plan->added.size(), key});
            plan->added.push_back(key + '=' + w.value);
        } else if (place->added) {
            plan->added[place->at] = place->name + '=' + w.value;
        } else {
            lines[place->at].text = place->name + '=' + w.value;
        }
    }

    // A last line without a line end gets one, whether or not lines follow it.
    if (!lines.empty() && lines.back().ending.isEmpty() && !lines.back().text.isEmpty())
        lines.back().ending = Crlf;
    std::vector<const SectionPlan *> addedAfter(lines.size(), nullptr);
    for (std::size_t p = 0; p < existingSections; ++p) {
        if (!plans[p]->added.empty())
            addedAfter[plans[p]->after] = plans[p].get();
    }
    QByteArray out;
    out.reserve(content.size() + 64 * qsizetype(writes.size()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i].text;
        out += lines[i].ending;
        if (const SectionPlan *plan = addedAfter[i]) {
            for (const QByteArray &line : plan->added)
                out += line + Crlf;
        }
    }
    for (std::size_t p = existingSections; p < plans.size(); ++p) {
        out += plans[p]->header + Crlf;
        for (const QByteArray &line : plans[p]->added)
            out += line + Crlf;
    }
    return out;
}

bool writeProfileStrings(const QString &path, const std::vector<ProfileWrite> &writes)
{
    QByteArray old;
    const QByteArray nativePath = QFile::encodeName(path);
    struct stat st = {};
    if (::stat(nativePath.constData(), &st) == 0) {
        const std::optional<QByteArray> content = readWhole(nativePath, nullptr);
        if (!content)
            return false;
        old = *content;
    } else if (errno != ENOENT) {
        return false;
    }

    const std::optional<QByteArray> updated = applyProfileWrites(old, writes);
    if (!updated)
        return false;

    const bool ok = writeFileAtomically(path, *updated);

    Cache &c = cache();
    std::lock_guard lock(c.mutex);
    c.files.erase(path);
    return ok;
}

bool writeProfileString(const QByteArray &section, const QByteArray &key, const QByteArray &value,
                        const QString &path)
{
    return writeProfileStrings(path, {{section, key, value}});
}

ProfileReadCounts profileReadCounts()
{
    Cache &c = cache();
    std::lock_guard lock(c.mutex);
    return c.counts;
}

std::vector<std::pair<QByteArray, ProfileIndex::Entry>> ProfileIndex::entries(const QByteArray &section) const
{
    std::vector<std::pair<QByteArray, Entry>> found;
    const auto s = m_sections.find(foldName(section));
    if (s == m_sections.end())
        return found;
    found.assign(s->second.begin(), s->second.end());
    std::sort(found.begin(), found.end(),
              [](const auto &a, const auto &b) { return a.second.line < b.second.line; });
    return found;
}

std::vector<std::pair<QByteArray, QByteArray>> profileSectionEntries(const QByteArray &section,
                                                                     const QString &path)
{
    std::vector<std::pair<QByteArray, QByteArray>> values;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return values;
    const ProfileIndex index = ProfileIndex::parse(file.readAll());
    for (auto &[key, entry] : index.entries(section))
        values.emplace_back(std::move(key), cutToProfileLimit(entry.value));
    return values;
}

} // namespace lorvik
