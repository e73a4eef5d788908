/*
 * Turns a UTF-8 source listing of categories and newspapers into a catalog file in the profile
 * format the program reads, and reads such files back for listing, dumping, checking and
 * comparing. parseCatalogSource yields a SourceCatalog, and buildCatalogFile turns that into file
 * bytes. buildCatalogFile can keep each newspaper's index from an older listing through
 * matchNewspapers, then reads its own output back to confirm it. Every read goes through
 * CatalogReader, which wraps one parsed ProfileIndex and gives the same values the program would
 * get. listCatalogFile walks entries with forEachCatalogEntry and feeds dumpCatalogFile and
 * diffCatalogs; formatCatalogDiff then words a diff against both listings.
 */
#include "CatalogTool.h"

#include <CatalogFile.h>
#include <CodePage936.h>
#include <NumberText.h>
#include <Profile.h>
#include <gethttp.h>

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>

namespace lorvik {

namespace {

// The built file ends every line with CR LF, whatever line ends the source used.
const QByteArray Crlf = QByteArrayLiteral("\r\n");
// The largest qint16: counts and indices are held as qint16 when read back, so no more categories
// or newspaper indices than this can be addressed.
constexpr int MaxCount = 32767;

// Each caller builds its own filled table; the same table both scrambles addresses in
// buildCatalogFile and unscrambles them when listing and checking.
KeyTable programKeyTable()
{
    KeyTable table;
    table.fill();
    return table;
}

// The source's lines: LF, CRLF and CR all end one.
QList<QByteArray> sourceLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    for (const ProfileLine &line : splitProfileLines(bytes))
        lines.append(line.text);
    return lines;
}

bool isHttpAddress(const QString &address)
{
    // The scheme is checked on the raw text, case-insensitively, before QUrl parses it, so a bare
    // "example.com" or another scheme is refused even where QUrl accepts it.
    const bool http = address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
    const bool https = address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    if (!http && !https)
        return false;
    const QUrl url(address);
    return url.isValid() && !url.host().isEmpty();
}

// Callers pass trimmed text, so in practice this finds blanks or control characters inside an
// address.
bool hasBlankOrControl(const QString &text)
{
    for (QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// Text to code page 936 bytes, or nullopt when the code page cannot hold all of it.
std::optional<QByteArray> cp936Of(const QString &text)
{
    const QByteArray bytes = toCp936(text);
    // A character the code page lacks does not survive the round trip, so comparing the decoded
    // bytes with the input reveals any loss.
    if (fromCp936(bytes) != text)
        return std::nullopt;
    return bytes;
}

bool hasOuterQuotes(const QByteArray &value)
{
    // Needs the same quote at both ends: "'a'" counts, "'a\"" does not, and a lone quote is too
    // short to count.
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
           value.back() == value.front();
}

QString quoted(const QString &text)
{
    return QStringLiteral("“%1”").arg(text);
}

// A profile file as the program reads it.
class CatalogReader
{
public:
    // The content is parsed once; every later lookup searches the same index.
    explicit CatalogReader(const QByteArray &content) : m_index(ProfileIndex::parse(content)) {}

    QByteArray value(const QByteArray &section, const QByteArray &key, const QByteArray &defaultValue) const
    {
        const ProfileIndex::Entry *entry = m_index.find(section, key);
        // A missing key yields the default; either is cut to the profile value limit, as the
        // program's own reading cuts it.
        return cutToProfileLimit(entry ? entry->value : defaultValue);
    }
    // The reader the catalog walk reads through: what ReadIni would give for the same file.
    CatalogValueReader values() const
    {
        // The returned function captures this, so it must not outlive the CatalogReader it came
        // from.
        return [this](const QByteArray &section, const QByteArray &key, const QByteArray &defaultValue) {
            return value(section, key, defaultValue);
        };
    }
    const ProfileIndex::Entry *entry(const QByteArray &section, const QByteArray &key) const
    {
        return m_index.find(section, key);
    }
    int lineOf(const QByteArray &section, const QByteArray &key) const
    {
        const ProfileIndex::Entry *e = m_index.find(section, key);
        // Gives 0 for a missing key, which the problem lists use to mean "no particular line".
        return e ? e->line : 0;
    }
    // Goes through catalogCount on the same values, so a num the program would reject yields the
    // count the program would see; the checks treat 0 or less as a section that loads nothing.
    qint16 count(const QByteArray &section) const { return catalogCount(values(), section); }

private:
    ProfileIndex m_index;
};

} // namespace

SourceCatalog parseCatalogSource(const QByteArray &utf8, std::vector<CatalogProblem> *problems,
                                 SourceAddresses addresses)
{
    // With unchecked addresses, any non-empty text after "=" is kept as written; only checked
    // parsing refuses blanks, control characters and non-http addresses.
    const bool checked = addresses == SourceAddresses::Checked;
    SourceCatalog catalog;
    QHash<QString, int> categoryLines;
    // problems must not be null: it is dereferenced for every problem without a check.
    const auto problem = [problems](int line, const QString &message) {
        problems->push_back({line, message});
    };

    QList<QByteArray> lines = sourceLines(utf8);
    // Only the first line can carry the byte order mark, and it is dropped before decoding so that
    // it does not stick to the first name.
    if (!lines.isEmpty() && lines.first().startsWith("\xEF\xBB\xBF"))
        lines.first().remove(0, 3);
    int lineNumber = 0;
    for (const QByteArray &raw : lines) {
        ++lineNumber;
        // A fresh stateless decoder per line keeps one bad line's error from spilling into the
        // next, and hasError then refers to this line alone.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = QString(decoder(raw)).trimmed();
        if (decoder.hasError()) {
            problem(lineNumber, QStringLiteral("不是有效的 UTF-8 文本"));
            continue;
        }
        // A "#" counts as a comment only at the start of the trimmed line; elsewhere it is part of
        // a name or address.
        if (text.isEmpty() || text.startsWith(u'#'))
            continue;

        if (text.startsWith(u'[')) {
            if (!text.endsWith(u']')) {
                problem(lineNumber, QStringLiteral("分类行缺少“]”"));
                continue;
            }
            // "[ News ]" yields the name "News"; duplicates are compared on this trimmed text,
            // exactly and case-sensitively.
            const QString name = text.mid(1, text.size() - 2).trimmed();
            if (name.isEmpty()) {
                problem(lineNumber, QStringLiteral("分类名称为空"));
            } else if (categoryLines.contains(name)) {
                problem(lineNumber,
                        QStringLiteral("分类%1已在第 %2 行出现").arg(quoted(name)).arg(categoryLines[name]));
            } else {
                categoryLines.insert(name, lineNumber);
                // The newspapers of this category are appended to it below while it stays the last
                // one pushed.
                catalog.categories.push_back({name, lineNumber, {}});
                continue;
            }
            // A category that cannot be used still takes the lines under it, so that they are not
            // added to the category before it; a placeholder without a line keeps them apart.
            catalog.categories.push_back({{}, 0, {}});
            continue;
        }

        const qsizetype equals = text.indexOf(u'=');
        if (equals < 0) {
            problem(lineNumber, QStringLiteral("不是分类、条目或注释（条目写作“名称 = 地址”）"));
            continue;
        }
        // Only lines before any category line reach this; after a refused category the placeholder
        // is present, so they go on.
        if (catalog.categories.empty()) {
            problem(lineNumber, QStringLiteral("条目前面没有分类"));
            continue;
        }
        const QString name = text.left(equals).trimmed();
        const QString address = text.mid(equals + 1).trimmed();
        if (name.isEmpty()) {
            problem(lineNumber, QStringLiteral("名称为空"));
        } else if (name.contains(u',')) {
            problem(lineNumber, QStringLiteral("名称%1含有逗号").arg(quoted(name)));
        } else if (address.isEmpty()) {
            problem(lineNumber, QStringLiteral("%1没有地址").arg(quoted(name)));
        } else if (checked && hasBlankOrControl(address)) {
            problem(lineNumber, QStringLiteral("地址%1含有空白或控制字符").arg(quoted(address)));
        } else if (checked && !isHttpAddress(address)) {
            problem(lineNumber, QStringLiteral("地址%1不是 http 或 https 地址").arg(quoted(address)));
        } else if (catalog.categories.back().line != 0) {
            catalog.categories.back().newspapers.push_back({name, address, lineNumber});
        }
    }
    // Drop the placeholders of refused categories.
    std::erase_if(catalog.categories, [](const SourceCategory &c) { return c.line == 0; });
    return catalog;
}

// For each newer newspaper, in order, the index of the older one taken as the same, or nullopt
// when none is.
std::vector<std::optional<qint16>> matchNewspapers(const CatalogListing &older,
                                                   const std::vector<NewspaperIdentity> &newer)
{
    std::vector<std::optional<qint16>> match(newer.size());
    std::vector<bool> taken(older.newspapers.size(), false);
    // By address first, so that a renamed newspaper is still itself; then by name, so that one that
    // moved its site is too. Each older newspaper is matched once, the lowest index first.
    const auto pass = [&](QString NewspaperIdentity::*field) {
        // Rebuilt on each pass from the older newspapers still free, so the name pass sees only
        // those the address pass left.
        QHash<QString, std::vector<std::size_t>> olderBy;
        for (std::size_t i = 0; i < older.newspapers.size(); ++i) {
            if (!taken[i]) {
                const CatalogListing::Newspaper &paper = older.newspapers[i];
                olderBy[NewspaperIdentity{paper.name, paper.address}.*field].push_back(i);
            }
        }
        for (std::size_t n = 0; n < newer.size(); ++n) {
            const auto candidates = olderBy.constFind(newer[n].*field);
            // A newer newspaper already matched by address is skipped in the name pass.
            if (match[n] || candidates == olderBy.cend())
                continue;
            // Candidates are in older list order. Example: two older newspapers at positions 2 and
            // 5 share an address with newer ones 0 and 1; newer 0 takes position 2's index and
            // newer 1 takes position 5's, and a third newer one with that address finds none
            // taken-free and waits for the name pass.
            for (const std::size_t i : *candidates) {
                if (!taken[i]) {
                    taken[i] = true;
                    match[n] = older.newspapers[i].index;
                    break;
                }
            }
        }
    };
    pass(&NewspaperIdentity::address);
    pass(&NewspaperIdentity::name);
    return match;
}

// problems must not be null. The file comes back only when no problem was added by this call;
// keepFrom, when given, decides the indices.
std::optional<QByteArray> buildCatalogFile(const SourceCatalog &source, std::vector<CatalogProblem> *problems,
                                           const CatalogListing *keepFrom)
{
    // Problems already in the list, from parsing for example, do not by themselves stop the build;
    // only those added from here on do.
    const std::size_t before = problems->size();
    const auto problem = [problems](int line, const QString &message) {
        problems->push_back({line, message});
    };
    const KeyTable table = programKeyTable();

    std::vector<QByteArray> categoryValues;
    std::vector<QByteArray> entries; // in source order
    std::vector<NewspaperIdentity> identities;
    for (const SourceCategory &category : source.categories) {
        // A category's key is its position in the output, so the categories are numbered 0, 1, 2
        // in source order.
        const QByteArray categoryKey = QByteArray::number(qsizetype(categoryValues.size()));
        const std::optional<QByteArray> name = cp936Of(category.name);
        if (!name)
            problem(category.line,
                    QStringLiteral("分类名称%1含有代码页 936 无法表示的字符").arg(quoted(category.name)));
        else if (name->size() > ProfileValueLimit)
            problem(
                category.line,
                QStringLiteral("分类名称长 %1 字节，超过 %2 字节").arg(name->size()).arg(ProfileValueLimit));
        else if (hasOuterQuotes(*name))
            problem(category.line, QStringLiteral("分类名称两端的引号读取时会被去掉"));
        // An empty value keeps later categories numbered correctly even after a failed one, so
        // further problems can still be reported.
        categoryValues.push_back(name.value_or(QByteArray()));

        for (const SourceNewspaper &paper : category.newspapers) {
            // Pushed for every newspaper, failing ones too, with an empty entry below, so
            // identities, entries and indices stay aligned by position.
            identities.push_back({paper.name, paper.address});
            const std::optional<QByteArray> paperName = cp936Of(paper.name);
            const std::optional<QByteArray> address = cp936Of(paper.address);
            if (!paperName || !address) {
                problem(paper.line, QStringLiteral("%1含有代码页 936 无法表示的字符")
                                        .arg(paperName ? QStringLiteral("地址") : QStringLiteral("名称")));
                entries.emplace_back();
                continue;
            }
            // The same DecodeStr scrambles here and unscrambles when reading; the round trip is
            // checked below.
            const QByteArray scrambled = DecodeStr(*address, table);
            const QByteArray entry = categoryKey + ',' + *paperName + ',' + scrambled;
            // A line break or NUL inside the scrambled bytes would end the profile line early, and
            // a trailing blank would be trimmed away on reading.
            if (scrambled.contains('\r') || scrambled.contains('\n') || scrambled.contains('\0'))
                problem(paper.line, QStringLiteral("地址加扰后含有换行或空字符，会把条目断开"));
            else if (scrambled.endsWith(' ') || scrambled.endsWith('\t'))
                problem(paper.line, QStringLiteral("地址加扰后以空白结尾，读取时会丢掉最后一个字符"));
            else if (DecodeStr(scrambled, table) != *address)
                problem(paper.line, QStringLiteral("地址加扰后无法原样还原"));
            else if (entry.size() > ProfileValueLimit)
                problem(paper.line, QStringLiteral("条目长 %1 字节，超过 %2 字节，地址会被截断")
                                        .arg(entry.size())
                                        .arg(ProfileValueLimit));
            // Kept even after a problem: the positions must stay aligned, and any problem stops
            // the file from being returned anyway.
            entries.push_back(entry);
        }
    }
    // More than MaxCount categories means at least 32768 exist, so position MaxCount is the first
    // category whose number no longer fits.
    if (categoryValues.size() > MaxCount)
        problem(source.categories[MaxCount].line, QStringLiteral("分类超过 %1 个").arg(MaxCount));

    // Each newspaper's index: its place in the source, or, kept from an older catalog, the index it
    // had there; a newspaper the older one did not have goes after every index it ever used, and an
    // index of a newspaper since removed stays empty, so that a favourite of it opens nothing.
    std::vector<qsizetype> indices(entries.size());
    qsizetype count = qsizetype(entries.size());
    if (keepFrom) {
        const std::vector<std::optional<qint16>> kept = matchNewspapers(*keepFrom, identities);
        // Every index the older catalog used lies below its count (its num).
        qsizetype next = keepFrom->newspaperCount;
        for (std::size_t n = 0; n < entries.size(); ++n)
            indices[n] = kept[n] ? *kept[n] : next++;
        count = next;
    } else {
        for (std::size_t n = 0; n < entries.size(); ++n)
            indices[n] = qsizetype(n);
    }
    if (count > MaxCount)
        problem(0, QStringLiteral("报纸序号超过 %1").arg(MaxCount));
    if (problems->size() != before)
        return std::nullopt;
    // Indices no newspaper holds default to empty values and are written as "n=", which
    // checkCatalogFile accepts as deliberately unused.
    std::vector<QByteArray> newspaperValues(static_cast<std::size_t>(count));
    for (std::size_t n = 0; n < entries.size(); ++n)
        newspaperValues[std::size_t(indices[n])] = entries[n];

    QByteArray file;
    // Writes the section header, then num with the number of values, then one key per value from 0
    // to num−1.
    const auto writeSection = [&file](const QByteArray &section, const std::vector<QByteArray> &values) {
        file += '[' + section + ']' + Crlf;
        file += CatalogCountKey + '=' + QByteArray::number(qsizetype(values.size())) + Crlf;
        for (std::size_t i = 0; i < values.size(); ++i)
            file += QByteArray::number(qsizetype(i)) + '=' + values[i] + Crlf;
    };
    writeSection(CatalogCategorySection, categoryValues);
    writeSection(CatalogNewspaperSection, newspaperValues);

    // What the program will read must be what was meant.
    const CatalogReader reader(file);
    // Only the newspaper values are read back and compared; the first one that differs stops the
    // build.
    for (std::size_t i = 0; i < newspaperValues.size(); ++i) {
        if (reader.value(CatalogNewspaperSection, QByteArray::number(qsizetype(i)), {}) !=
            newspaperValues[i]) {
            problem(0, QStringLiteral("条目 %1 读回与写入不同").arg(i));
            return std::nullopt;
        }
    }
    return file;
}

CatalogListing listCatalogFile(const QByteArray &catalogFile)
{
    const CatalogReader reader(catalogFile);
    const KeyTable table = programKeyTable();
    CatalogListing listing;
    // Taken from num, which can exceed the number of newspapers listed when indices are unused or
    // entries are skipped.
    listing.newspaperCount = reader.count(CatalogNewspaperSection);
    forEachCatalogEntry(
        reader.values(),
        [&](qint16, const QByteArray &name) { listing.categories.push_back(fromCp936(name)); },
        [&](const CatalogNewspaper &paper) {
            // A newspaper whose category does not resolve is left out, as the program leaves it
            // out.
            if (!paper.category)
                return;
            listing.newspapers.push_back({paper.index, *paper.category, fromCp936(paper.fields->name),
                                          fromCp936(DecodeStr(paper.fields->scrambledAddress, table))});
        });
    return listing;
}

// Writes the listing back out in the source format: each category line followed by its newspapers
// as "name = address", with a blank line between categories.
QString dumpCatalogFile(const QByteArray &catalogFile)
{
    const CatalogListing listing = listCatalogFile(catalogFile);
    std::vector<QString> lines;
    for (const QString &category : listing.categories)
        lines.push_back(u'[' + category + QStringLiteral("]\n"));
    for (const CatalogListing::Newspaper &paper : listing.newspapers)
        lines[paper.category] += paper.name + QStringLiteral(" = ") + paper.address + u'\n';

    QString out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += u'\n';
        out += lines[i];
    }
    return out;
}

// Reports every place where the program would read the file differently from how it reads at a
// glance: first line by line, then the num keys, then entry by entry as the program loads them;
// the results are sorted by line.
std::vector<CatalogProblem> checkCatalogFile(const QByteArray &catalogFile)
{
    std::vector<CatalogProblem> problems;
    const auto problem = [&problems](int line, const QString &message) {
        problems.push_back({line, message});
    };
    const CatalogReader reader(catalogFile);
    const KeyTable table = programKeyTable();

    // Lines that do not read the way they were meant to, each line read as the program reads it.
    QByteArray section;
    QHash<QByteArray, int> sectionLines;
    QHash<QByteArray, int> keyLines;
    ProfileLineCursor lines(catalogFile);
    while (lines.next()) {
        const int lineNumber = lines.number();
        const ParsedProfileLine line = parseProfileLine(lines.text());
        if (line.kind == ParsedProfileLine::Blank || line.kind == ParsedProfileLine::Comment)
            continue;
        if (line.kind == ParsedProfileLine::Section) {
            // Folded as the reader folds names, so two headers that the reader treats as the same
            // section are reported as a duplicate.
            section = foldProfileName(line.name);
            if (sectionLines.contains(section))
                problem(lineNumber, QStringLiteral("节 [%1] 重复（第一次在第 %2 行），其中的键不会被读取")
                                        .arg(fromCp936(section))
                                        .arg(sectionLines[section]));
            else
                sectionLines.insert(section, lineNumber);
            continue;
        }
        // Lines in any other section are not looked at.
        if (section != CatalogCategorySection && section != CatalogNewspaperSection)
            continue;
        // Inside a catalog section, such a line is often the tail of an entry split by a line
        // break.
        if (line.kind != ParsedProfileLine::Key) {
            problem(lineNumber, QStringLiteral("不是“键=值”行（被换行断开的条目？），不会被读取"));
            continue;
        }
        const QByteArray key = foldProfileName(line.name);
        // The line break cannot occur inside a section or key name, so distinct section and key
        // pairs never join to the same text.
        const QByteArray sectionKey = section + '\n' + key;
        if (keyLines.contains(sectionKey)) {
            problem(lineNumber, QStringLiteral("键 %1 重复（第一次在第 %2 行），这一行不会被读取")
                                    .arg(fromCp936(key))
                                    .arg(keyLines[sectionKey]));
            // Only the first of duplicate keys is read, so the rest are reported and not checked
            // further.
            continue;
        }
        keyLines.insert(sectionKey, lineNumber);
        // num is checked after this loop, against what the reader makes of it.
        if (key == CatalogCountKey)
            continue;
        if (line.value.contains('\0'))
            problem(lineNumber, QStringLiteral("值含有空字符，其后的内容读不到"));
        else if (!line.value.isEmpty() && (lines.text().endsWith(' ') || lines.text().endsWith('\t')))
            problem(lineNumber, QStringLiteral("值以空白结尾，读取时会被去掉"));
        // The key must be canonical decimal within 0 to num−1: "07" or "+7" fail because
        // QByteArray::number(7) gives "7", and when num is 0 or less every key fails.
        const std::optional<qint16> number = integerTextToInt16(key);
        if (!number || QByteArray::number(*number) != key || *number < 0 || *number >= reader.count(section))
            problem(lineNumber, QStringLiteral("键 %1 不在 0 到 num−1 之间，不会载入").arg(fromCp936(key)));
    }

    // The counts.
    for (const QByteArray &s : {CatalogCategorySection, CatalogNewspaperSection}) {
        const ProfileIndex::Entry *num = reader.entry(s, CatalogCountKey);
        if (!num)
            problem(0, QStringLiteral("节 [%1] 没有 num，不会载入任何内容").arg(QString::fromLatin1(s)));
        else if (reader.count(s) <= 0)
            problem(num->line, QStringLiteral("num 的值%1不是大于 0 的整数，这一节不会载入任何内容")
                                   .arg(quoted(QString::fromLatin1(cutToProfileLimit(num->value)))));
    }

    // The entries, walked as the program loads them.
    const int categoryCountLine = reader.lineOf(CatalogCategorySection, CatalogCountKey);
    const int newspaperCountLine = reader.lineOf(CatalogNewspaperSection, CatalogCountKey);
    // Matches "07" or "-00" but not "0" alone.
    static const QRegularExpression leadingZero(QStringLiteral("^-?0[0-9]+$"));
    const auto checkCategory = [&](qint16 i, const QByteArray &) {
        const ProfileIndex::Entry *entry = reader.entry(CatalogCategorySection, QByteArray::number(i));
        // The walk asks for every category number below num, so a gap is reported at the num line.
        if (!entry) {
            problem(categoryCountLine, QStringLiteral("分类 %1 没有名称，显示为空").arg(i));
            return;
        }
        // The raw stored size is measured here, since value() already cuts to the limit.
        if (entry->value.size() > ProfileValueLimit)
            problem(entry->line, QStringLiteral("分类名称长 %1 字节，读取时截为 %2 字节")
                                     .arg(entry->value.size())
                                     .arg(ProfileValueLimit));
        if (!isCp936Text(entry->value))
            problem(entry->line, QStringLiteral("分类名称含有代码页 936 无法表示的字节"));
    };
    const auto checkNewspaper = [&](const CatalogNewspaper &paper) {
        const qint16 j = paper.index;
        const ProfileIndex::Entry *stored = reader.entry(CatalogNewspaperSection, QByteArray::number(j));
        // A missing key has no line of its own, so its problem goes to the num line.
        const int line = stored ? stored->line : newspaperCountLine;
        if (paper.value.isEmpty()) {
            // A key written empty on purpose ("7=") keeps the index of a removed newspaper unused
            // (build --keep-from): only a missing key is a fault.
            if (!stored)
                problem(line, QStringLiteral("条目 %1 缺失或为空，跳过").arg(j));
            return;
        }
        if (!paper.fields) {
            problem(line, QStringLiteral("条目 %1 没有逗号，跳过").arg(j));
            return;
        }
        const NewspaperEntry &fields = *paper.fields;
        // Checked before whether the category exists, so "07" is reported for its zero rather than
        // as an unknown category.
        if (leadingZero.match(QString::fromLatin1(fields.category)).hasMatch()) {
            problem(line, QStringLiteral("条目 %1 的分类号%2有前导零，跳过")
                              .arg(j)
                              .arg(quoted(fromCp936(fields.category))));
            return;
        }
        if (!paper.category) {
            problem(line, QStringLiteral("条目 %1 的分类%2不存在，跳过")
                              .arg(j)
                              .arg(quoted(fromCp936(fields.category))));
            return;
        }
        // A value over the limit loses its end, which is the scrambled address.
        if (stored && stored->value.size() > ProfileValueLimit)
            problem(line, QStringLiteral("条目 %1 长 %2 字节，读取时截为 %3 字节，地址不完整")
                              .arg(j)
                              .arg(stored->value.size())
                              .arg(ProfileValueLimit));
        if (!isCp936Text(fields.name))
            problem(line, QStringLiteral("条目 %1 的名称含有代码页 936 无法表示的字节").arg(j));
        const QByteArray scrambled = fields.scrambledAddress;
        if (scrambled.isEmpty()) {
            problem(line, QStringLiteral("条目 %1 没有地址").arg(j));
            return;
        }
        const QByteArray address = DecodeStr(scrambled, table);
        if (!isCp936Text(address)) {
            problem(line, QStringLiteral("条目 %1 的地址还原后含有代码页 936 无法表示的字节").arg(j));
            return;
        }
        if (isHttpAddress(fromCp936(address)))
            return;
        // A name with a comma: the address then starts after a later comma.
        bool nameHasComma = false;
        // Each later comma in the address field is tried as the start of the address. Example: the
        // entry "0,A,B,xyz" gives the name "A" and the field "B,xyz"; if "xyz" unscrambles to an
        // http address, the real name was "A,B".
        for (qsizetype at = scrambled.indexOf(','); at >= 0 && !nameHasComma;
             at = scrambled.indexOf(',', at + 1))
            nameHasComma = isHttpAddress(fromCp936(DecodeStr(scrambled.mid(at + 1), table)));
        if (nameHasComma)
            problem(line,
                    QStringLiteral("条目 %1 的名称含有逗号，树中只显示逗号前的部分，地址也无法还原").arg(j));
        else
            problem(line, QStringLiteral("条目 %1 的地址还原后%2不是 http 或 https 地址")
                              .arg(j)
                              .arg(quoted(fromCp936(address))));
    };
    // Categories are checked as they are met and newspapers after them, in the order the program
    // loads them.
    forEachCatalogEntry(reader.values(), checkCategory, checkNewspaper);

    std::stable_sort(problems.begin(), problems.end(),
                     [](const CatalogProblem &a, const CatalogProblem &b) { return a.line < b.line; });
    return problems;
}

// Sorts newer newspapers into added, moved (another index) and changed (same index, other
// content), older ones that no newer one took into removed, and every index below the older count
// that now names another newspaper into misdirected.
CatalogDiff diffCatalogs(const CatalogListing &older, const CatalogListing &newer)
{
    CatalogDiff diff;
    std::vector<NewspaperIdentity> identities;
    for (const CatalogListing::Newspaper &paper : newer.newspapers)
        identities.push_back({paper.name, paper.address});
    const std::vector<std::optional<qint16>> match = matchNewspapers(older, identities);

    // Holds pointers into older, which must outlive this call; a matched index always comes from
    // older, so the lookup below finds a newspaper.
    QHash<qint16, const CatalogListing::Newspaper *> olderAt;
    for (const CatalogListing::Newspaper &paper : older.newspapers)
        olderAt.insert(paper.index, &paper);
    QSet<qint16> matchedOlder;
    for (std::size_t n = 0; n < newer.newspapers.size(); ++n) {
        const CatalogListing::Newspaper &after = newer.newspapers[n];
        if (!match[n]) {
            diff.added.push_back(after);
        } else {
            matchedOlder.insert(*match[n]);
            const CatalogListing::Newspaper &before = *olderAt.value(*match[n]);
            const auto categoryName = [](const CatalogListing &catalog, qint16 number) {
                return catalog.categories[std::size_t(number)];
            };
            // A new index wins over changed content: such a newspaper is only listed as moved.
            if (before.index != after.index)
                diff.moved.push_back({before, after});
            else if (before.name != after.name || before.address != after.address ||
                     categoryName(older, before.category) != categoryName(newer, after.category))
                diff.changed.push_back({before, after});
        }
        // A favourite of this index, made with the older catalog, opens this newspaper now: another
        // one, unless the older catalog had this very newspaper there. Past the older count no
        // favourite can name it.
        if (after.index < older.newspaperCount && match[n] != after.index) {
            const CatalogListing::Newspaper *was = olderAt.value(after.index);
            diff.misdirected.push_back({was ? std::optional(*was) : std::nullopt, after});
        }
    }
    for (const CatalogListing::Newspaper &paper : older.newspapers) {
        // Each older newspaper taken by no newer one is removed, wherever it sits.
        if (!matchedOlder.contains(paper.index))
            diff.removed.push_back(paper);
    }
    return diff;
}

// Words the diff in a fixed order of sections (added, removed, moved, changed, misdirected), each
// with a count heading; removed entries are described from the older listing, the others mostly
// from the newer.
QString formatCatalogDiff(const CatalogDiff &diff, const CatalogListing &older, const CatalogListing &newer)
{
    const auto describe = [](const CatalogListing &catalog, const CatalogListing::Newspaper &paper) {
        return QStringLiteral("[%1] %2 = %3")
            .arg(catalog.categories[std::size_t(paper.category)], paper.name, paper.address);
    };
    QString out;
    // A blank line goes before every heading except the first.
    const auto heading = [&out](std::size_t count, const QString &text) {
        if (!out.isEmpty())
            out += u'\n';
        out += text.arg(count) + u'\n';
    };
    if (!diff.added.empty()) {
        heading(diff.added.size(), QStringLiteral("新增 %1 份："));
        for (const CatalogListing::Newspaper &paper : diff.added)
            out += QStringLiteral("  序号 %1：%2\n").arg(paper.index).arg(describe(newer, paper));
    }
    if (!diff.removed.empty()) {
        heading(diff.removed.size(), QStringLiteral("删除 %1 份（收藏它们的，以后打不开）："));
        for (const CatalogListing::Newspaper &paper : diff.removed)
            out += QStringLiteral("  序号 %1：%2\n").arg(paper.index).arg(describe(older, paper));
    }
    if (!diff.moved.empty()) {
        heading(diff.moved.size(), QStringLiteral("序号改变 %1 份（收藏它们的，会打开别的报纸或打不开）："));
        for (const CatalogDiff::Change &change : diff.moved)
            out += QStringLiteral("  序号 %1 → %2：%3\n")
                       .arg(change.before->index)
                       .arg(change.after.index)
                       .arg(describe(newer, change.after));
    }
    if (!diff.changed.empty()) {
        heading(diff.changed.size(), QStringLiteral("序号不变、内容改变 %1 份（收藏照常打开它们）："));
        for (const CatalogDiff::Change &change : diff.changed)
            out += QStringLiteral("  序号 %1：%2\n         → %3\n")
                       .arg(change.after.index)
                       .arg(describe(older, *change.before), describe(newer, change.after));
    }
    if (!diff.misdirected.empty()) {
        heading(diff.misdirected.size(),
                QStringLiteral("%1 个序号改由别的报纸使用（收藏这些序号的，会打开别的报纸）："));
        for (const CatalogDiff::Change &change : diff.misdirected)
            out += QStringLiteral("  序号 %1：原为%2，现为“%3”\n")
                       .arg(change.after.index)
                       .arg(change.before ? QStringLiteral("“%1”").arg(change.before->name)
                                          : QStringLiteral("空（已停用）"),
                            change.after.name);
    }
    if (!out.isEmpty())
        out += u'\n';
    // The closing sentence is chosen in order: first whether favourites move, pointing to a build
    // with --keep-from; else, with no sections at all, that both catalogs match; else that
    // favourites still open their newspapers.
    if (diff.favouritesMove())
        out += QStringLiteral(
            "旧目录的收藏会移到别的报纸上。用 lorvik-catalog build 源文件 -o 新目录 --keep-from 旧目录 "
            "生成的目录不会这样。\n");
    else if (out.isEmpty())
        out += QStringLiteral("两个目录的报纸和序号相同。\n");
    else
        out += QStringLiteral("旧目录的收藏都打开原来的报纸（已删除的打不开）。\n");
    return out;
}

} // namespace lorvik
