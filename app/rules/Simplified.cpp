#include "Simplified.h"

#include <QLoggingCategory>

#include <opencc/opencc.h>

#include <algorithm>
#include <vector>

namespace lorvik {

namespace {

Q_LOGGING_CATEGORY(lcSimplified, "lorvik.app")

// How much text the measure looks at: enough for a verdict, little for a 5 MB article.
constexpr qsizetype SampleChars = 20000;

// One OpenCC converter per variant, opened when first asked for and kept for the run.
class Converter
{
public:
    explicit Converter(const char *config)
    {
        m_handle = opencc_open(config);
        if (m_handle == reinterpret_cast<opencc_t>(-1)) {
            qCWarning(lcSimplified) << "traditional characters stay: OpenCC's" << config
                                    << "cannot be loaded:" << opencc_error();
            m_handle = nullptr;
        }
    }
    ~Converter()
    {
        if (m_handle)
            opencc_close(m_handle);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    QString convert(const QString &text) const
    {
        if (!m_handle || text.isEmpty())
            return text;
        // UTF-8 from a QString is always well formed: a lone surrogate has become U+FFFD.
        const QByteArray utf8 = text.toUtf8();
        char *converted = opencc_convert_utf8(m_handle, utf8.constData(), std::size_t(utf8.size()));
        if (!converted)
            return text;
        QString result = QString::fromUtf8(converted);
        opencc_convert_utf8_free(converted);
        return result;
    }

private:
    opencc_t m_handle = nullptr;
};

const Converter &converter(TraditionalVariant variant)
{
    if (variant == TraditionalVariant::Taiwan) {
        static const Converter taiwan("tw2sp.json");
        return taiwan;
    }
    static const Converter standard("t2s.json");
    return standard;
}

bool isHan(char32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x3134F) ||
           (c >= 0xF900 && c <= 0xFAFF);
}

// Where a tag, comment or declaration starts: "<" and then a letter, "/", "!" or "?", as an HTML
// parser reads it; any other "<" is text.
bool startsTag(const QString &markup, qsizetype at)
{
    if (at + 1 >= markup.size() || markup[at] != u'<')
        return false;
    const QChar next = markup[at + 1];
    return (next.unicode() < 128 && next.isLetter()) || next == u'/' || next == u'!' || next == u'?';
}

// The end of the tag that starts at at (one past its ">"), quotes in attribute values respected;
// comments end at "-->".
qsizetype tagEnd(const QString &markup, qsizetype at)
{
    if (markup.mid(at, 4) == QLatin1String("<!--")) {
        const qsizetype end = markup.indexOf(QLatin1String("-->"), at + 4);
        return end < 0 ? markup.size() : end + 3;
    }
    QChar quote;
    for (qsizetype i = at + 1; i < markup.size(); ++i) {
        const QChar c = markup[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i + 1;
        }
    }
    return markup.size();
}

// Calls text(from, to) for each run of text and tag(from, to) for each tag, in order.
template <class Text, class Tag>
void walkMarkup(const QString &markup, Text text, Tag tag)
{
    qsizetype at = 0;
    while (at < markup.size()) {
        qsizetype next = at;
        while (next < markup.size() && !startsTag(markup, next))
            ++next;
        if (next > at)
            text(at, next);
        if (next >= markup.size())
            break;
        const qsizetype end = tagEnd(markup, next);
        tag(next, end);
        at = end;
    }
}

} // namespace

TraditionalVariant traditionalVariantFor(const QString &host)
{
    const QString h = host.toLower();
    return h == QLatin1String("tw") || h.endsWith(QLatin1String(".tw")) ? TraditionalVariant::Taiwan
                                                                      : TraditionalVariant::Standard;
}

QString toSimplified(const QString &text, TraditionalVariant variant)
{
    return converter(variant).convert(text);
}

QStringList toSimplified(const QStringList &texts, TraditionalVariant variant)
{
    // The texts go to OpenCC in one call, between marks no table knows; if the marks do not come
    // back as they went (a text holding one itself), text by text.
    const QChar mark(0xE000);
    QStringList converted;
    if (!std::any_of(texts.begin(), texts.end(), [mark](const QString &t) { return t.contains(mark); }))
        converted = toSimplified(texts.join(mark), variant).split(mark);
    if (converted.size() != texts.size()) {
        converted.clear();
        for (const QString &text : texts)
            converted.append(toSimplified(text, variant));
    }
    return converted;
}

bool isTraditionalText(const QString &text)
{
    const QString sample = text.left(SampleChars);
    const QString converted = toSimplified(sample, TraditionalVariant::Standard);
    const QList<uint> before = sample.toUcs4();
    const QList<uint> after = converted.toUcs4();
    qsizetype han = 0;
    qsizetype changed = 0;
    const qsizetype common = std::min(before.size(), after.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (!isHan(before[i]))
            continue;
        ++han;
        if (i >= common || before[i] != after[i])
            ++changed;
    }
    // About one Han character in four differs between the two sets in running text; a simplified
    // article quoting a name or two in traditional characters stays well under one in twenty.
    return changed >= 2 && changed * 20 >= han;
}

QString toSimplifiedMarkup(const QString &markup, TraditionalVariant variant)
{
    struct Piece
    {
        qsizetype from;
        qsizetype to;
        bool text;
    };
    std::vector<Piece> pieces;
    walkMarkup(
        markup, [&](qsizetype from, qsizetype to) { pieces.push_back({from, to, true}); },
        [&](qsizetype from, qsizetype to) { pieces.push_back({from, to, false}); });

    QStringList runs;
    for (const Piece &p : pieces) {
        if (p.text)
            runs.append(markup.mid(p.from, p.to - p.from));
    }
    const QStringList converted = toSimplified(runs, variant);

    QString result;
    result.reserve(markup.size());
    qsizetype run = 0;
    for (const Piece &p : pieces)
        result += p.text ? QStringView(converted[run++]) : QStringView(markup).mid(p.from, p.to - p.from);
    return result;
}

QString markupText(const QString &markup, qsizetype limit)
{
    QString text;
    walkMarkup(
        markup,
        [&](qsizetype from, qsizetype to) {
            if (text.size() < limit)
                text += QStringView(markup).mid(from, std::min(to - from, limit - text.size()));
        },
        [](qsizetype, qsizetype) {});
    return text;
}

} // namespace lorvik
