#include "Profile.h"

#include "AtomicFile.h"
#include "CodePage936.h"
#include "PlatformLog.h"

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
#include <unordered_set>

namespace lorvik {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmedView(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// True when the name needs no folding: no blank at either end and no upper-case ASCII letter. Any
// byte from 0x80 up takes the slow path, which tells letters from trail bytes.
bool isFolded(QByteArrayView name)
{
    if (!name.isEmpty() && (isBlank(name.front()) || isBlank(name.back())))
        return false;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || b >= 0x80)
            return false;
    }
    return true;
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
    // Shared with the snapshots taken of it, which keep it after the cache has moved on.
    std::shared_ptr<const ProfileIndex> index;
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
    std::unordered_set<QString, PathHash> unreadable; // logged already
    ProfileReadCounts counts;
};

Cache &cache()
{
    static Cache c;
    return c;
}

// Reads the whole file; the stamp comes from the open descriptor, so it describes what was read.
// nullopt, and the error number in *error, when it cannot be read.
std::optional<QByteArray> readWhole(const QByteArray &nativePath, FileStamp *stamp, int *error)
{
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return std::nullopt;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        *error = errno;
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
            *error = errno;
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

// A file that is there but cannot be read is logged once, not at every value asked of it: a catalog
// asks thousands.
void noteUnreadable(Cache &c, const QString &path, int error)
{
    if (c.unreadable.insert(path).second)
        qCWarning(lcProfile).noquote()
            << QStringLiteral("%1：无法读取：%2").arg(path, systemErrorText(error));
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

// A name asked for, folded as foldProfileName folds it; one that needs no folding is shared, not
// copied: a catalog asks thousands.
QByteArray foldedAskedName(const QByteArray &name)
{
    return isFolded(name) ? name : foldProfileName(name);
}

} // namespace

QByteArray trimBlanks(const QByteArray &text)
{
    return trimmedView(text).toByteArray();
}

QByteArray foldProfileName(QByteArrayView name)
{
    if (isFolded(name))
        return name.toByteArray();
    QByteArray folded = trimmedView(name).toByteArray();
    for (qsizetype pos = 0; pos < folded.size();) {
        const qsizetype len = cp936CharLength(folded, pos);
        if (len == 1 && folded[pos] >= 'A' && folded[pos] <= 'Z')
            folded[pos] = static_cast<char>(folded[pos] - 'A' + 'a');
        pos += len;
    }
    return folded;
}

ParsedProfileLine parseProfileLine(QByteArrayView line)
{
    qsizetype first = 0;
    while (first < line.size() && isBlank(line[first]))
        ++first;
    if (first == line.size())
        return {ParsedProfileLine::Blank, {}, {}};
    if (line[first] == ';')
        return {ParsedProfileLine::Comment, {}, {}};
    if (line[first] == '[') {
        qsizetype close = line.indexOf(']', first + 1);
        if (close < 0)
            close = line.size();
        return {ParsedProfileLine::Section, trimmedView(line.sliced(first + 1, close - first - 1)), {}};
    }
    const qsizetype equals = line.indexOf('=', first);
    if (equals < 0)
        return {ParsedProfileLine::Other, {}, {}};
    return {ParsedProfileLine::Key, trimmedView(line.sliced(first, equals - first)),
            trimmedView(line.sliced(equals + 1))};
}

QByteArrayView unquotedProfileValue(QByteArrayView value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

bool ProfileLineCursor::next()
{
    const qsizetype n = m_content.size();
    const qsizetype start = m_next;
    if (start >= n)
        return false;
    qsizetype end = start;
    while (end < n && m_content[end] != '\r' && m_content[end] != '\n')
        ++end;
    qsizetype after = end;
    if (after < n && m_content[after] == '\r')
        ++after;
    if (after < n && m_content[after] == '\n')
        ++after; // LF alone, or the LF of CRLF
    m_text = m_content.sliced(start, end - start);
    m_ending = m_content.sliced(end, after - end);
    m_next = after;
    ++m_number;
    return true;
}

std::vector<ProfileLine> splitProfileLines(const QByteArray &content)
{
    std::vector<ProfileLine> lines;
    ProfileLineCursor cursor(content);
    while (cursor.next())
        lines.push_back({cursor.text().toByteArray(), cursor.ending().toByteArray()});
    return lines;
}

ProfileIndex ProfileIndex::parse(const QByteArray &content)
{
    // One pass over the bytes, looking at each line in place: only names and values are copied.
    ProfileIndex index;
    Section *current = nullptr;
    ProfileLineCursor cursor(content);
    while (cursor.next()) {
        const ParsedProfileLine line = parseProfileLine(cursor.text());
        if (line.kind == ParsedProfileLine::Section) {
            // A repeated header opens nothing new: its keys are not read.
            const auto [section, added] = index.m_sections.try_emplace(foldProfileName(line.name));
            current = added ? &section->second : nullptr;
        } else if (line.kind == ParsedProfileLine::Key && current) {
            // The first key of a name wins.
            const auto [entry, added] = current->try_emplace(foldProfileName(line.name));
            if (added)
                entry->second = Entry{unquotedProfileValue(line.value).toByteArray(), cursor.number()};
        }
    }
    return index;
}

const ProfileIndex::Entry *ProfileIndex::find(const QByteArray &section, const QByteArray &key) const
{
    const auto s = m_sections.find(foldedAskedName(section));
    if (s == m_sections.end())
        return nullptr;
    const auto e = s->second.find(foldedAskedName(key));
    return e == s->second.end() ? nullptr : &e->second;
}

bool ProfileIndex::hasSection(const QByteArray &section) const
{
    return m_sections.count(foldProfileName(section)) > 0;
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

namespace {

// The parsed file at path, read again only when it changed on disk; null when there is no file to
// read. Called with the cache's lock held.
const std::shared_ptr<const ProfileIndex> *cachedIndex(Cache &c, const QString &path)
{
    auto it = c.files.find(path);
    const QByteArray nativePath = it != c.files.end() ? it->second.nativePath : QFile::encodeName(path);
    struct stat st = {};
    const int statError = path.isEmpty() || ::stat(nativePath.constData(), &st) == 0 ? 0 : errno;
    if (path.isEmpty() || statError != 0 || !S_ISREG(st.st_mode)) {
        // A missing file is no fault (config.ini before the first close); anything else is.
        if (!path.isEmpty() && statError != ENOENT)
            noteUnreadable(c, path, statError != 0 ? statError : S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        c.files.erase(path);
        return nullptr;
    }

    if (it == c.files.end() || !(it->second.stamp == FileStamp::of(st)) || it->second.racy) {
        const qint64 readAt = nowNs();
        FileStamp stamp;
        int error = 0;
        const std::optional<QByteArray> content = readWhole(nativePath, &stamp, &error);
        if (!content) {
            noteUnreadable(c, path, error);
            c.files.erase(path);
            return nullptr;
        }
        c.unreadable.erase(path);
        ++c.counts.fileReads;
        const bool racy = readAt - nanoseconds(stamp.modified) < RacyMarginNs;
        if (it == c.files.end() || !(it->second.stamp == stamp) || *content != it->second.content) {
            ++c.counts.parses;
            if (it == c.files.end() && c.files.size() >= 32)
                c.files.clear();
            it = c.files
                     .insert_or_assign(
                         path, CachedFile{nativePath,
                                          stamp,
                                          std::make_shared<const ProfileIndex>(ProfileIndex::parse(*content)),
                                          racy,
                                          {}})
                     .first;
        }
        it->second.racy = racy;
        it->second.content = racy ? *content : QByteArray();
    }

    return &it->second.index;
}

} // namespace

QByteArray profileString(const QByteArray &section, const QByteArray &key, const QByteArray &defaultValue,
                         const QString &path)
{
    Cache &c = cache();
    std::lock_guard lock(c.mutex);
    const std::shared_ptr<const ProfileIndex> *index = cachedIndex(c, path);
    const ProfileIndex::Entry *entry = index ? (*index)->find(section, key) : nullptr;
    return cutToProfileLimit(entry ? entry->value : defaultValue);
}

ProfileSnapshot::ProfileSnapshot(const QString &path)
{
    Cache &c = cache();
    std::lock_guard lock(c.mutex);
    if (const std::shared_ptr<const ProfileIndex> *index = cachedIndex(c, path))
        m_index = *index;
}

QByteArray ProfileSnapshot::value(const QByteArray &section, const QByteArray &key,
                                  const QByteArray &defaultValue) const
{
    const ProfileIndex::Entry *entry = m_index ? m_index->find(section, key) : nullptr;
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
        const ParsedProfileLine line = parseProfileLine(lines[i].text);
        if (line.kind == ParsedProfileLine::Section) {
            const QByteArray folded = foldProfileName(line.name);
            current = nullptr;
            if (!sections.contains(folded)) {
                plans.push_back(std::make_unique<SectionPlan>());
                current = plans.back().get();
                current->after = i;
                sections.insert(folded, current);
            }
        } else if (line.kind == ParsedProfileLine::Key && current) {
            current->after = i;
            const QByteArray folded = foldProfileName(line.name);
            if (!current->keys.contains(folded))
                current->keys.insert(folded, {false, i, line.name.toByteArray()});
        }
    }
    const std::size_t existingSections = plans.size();

    for (const ProfileWrite &w : writes) {
        const QByteArray section = trimBlanks(w.section);
        const QByteArray key = trimBlanks(w.key);
        SectionPlan *&plan = sections[foldProfileName(section)];
        if (!plan) {
            plans.push_back(std::make_unique<SectionPlan>());
            plan = plans.back().get();
            plan->header = '[' + section + ']';
        }
        const QByteArray keyFolded = foldProfileName(key);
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

WriteResult writeProfileStrings(const QString &path, const std::vector<ProfileWrite> &writes)
{
    const auto failed = [&path](int error, const char *what) {
        const WriteResult result = WriteResult::failed(error);
        qCWarning(lcProfile).noquote()
            << QStringLiteral("%1：%2：%3").arg(path, QString::fromUtf8(what), result.reason());
        return result;
    };
    QByteArray old;
    const QByteArray nativePath = QFile::encodeName(path);
    struct stat st = {};
    if (::stat(nativePath.constData(), &st) == 0) {
        int error = 0;
        const std::optional<QByteArray> content = readWhole(nativePath, nullptr, &error);
        if (!content)
            return failed(error, "无法读取，未写入");
        old = *content;
    } else if (errno != ENOENT) {
        return failed(errno, "无法写入");
    }

    const std::optional<QByteArray> updated = applyProfileWrites(old, writes);
    if (!updated)
        return failed(EINVAL, "名称或值含有换行、空字符或不能写在一行上的字符，未写入");

    const WriteResult written =
        writeFileAtomically(path, *updated, FileKind::Durable, NewFileAccess::OwnerOnly);
    {
        Cache &c = cache();
        std::lock_guard lock(c.mutex);
        c.files.erase(path);
    }
    if (!written)
        return failed(written.error, "无法写入，原文件保持不变");
    return written;
}

WriteResult writeProfileString(const QByteArray &section, const QByteArray &key, const QByteArray &value,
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
    const auto s = m_sections.find(foldProfileName(section));
    if (s == m_sections.end())
        return found;
    found.assign(s->second.begin(), s->second.end());
    std::sort(found.begin(), found.end(),
              [](const auto &a, const auto &b) { return a.second.line < b.second.line; });
    return found;
}

namespace {

std::vector<std::pair<QByteArray, QByteArray>> limitedEntries(const ProfileIndex &index, const QByteArray &section)
{
    std::vector<std::pair<QByteArray, QByteArray>> values;
    for (auto &[key, entry] : index.entries(section))
        values.emplace_back(std::move(key), cutToProfileLimit(entry.value));
    return values;
}

} // namespace

std::vector<std::pair<QByteArray, QByteArray>> profileSectionEntries(const QByteArray &section,
                                                                     const QString &path)
{
    Cache &c = cache();
    std::lock_guard lock(c.mutex);
    if (const std::shared_ptr<const ProfileIndex> *index = cachedIndex(c, path))
        return limitedEntries(**index, section);
    return {};
}

std::vector<std::pair<QByteArray, QByteArray>> ProfileSnapshot::entries(const QByteArray &section) const
{
    return m_index ? limitedEntries(*m_index, section) : std::vector<std::pair<QByteArray, QByteArray>>();
}

} // namespace lorvik
