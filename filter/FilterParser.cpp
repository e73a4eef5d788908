#include "FilterParser.h"

#include "ResourceType.h"
#include "RuleRegex.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QVarLengthArray>

#include <algorithm>
#include <array>

namespace lorvik::filter {

namespace {

ParsedLine skipped(const QString &reason)
{
    ParsedLine r;
    r.kind = ParsedLine::Skipped;
    r.skipReason = reason;
    return r;
}

bool isAscii(QByteArrayView s)
{
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// A host of a domain list, lower case and in its ASCII form; empty when it is no host.
QByteArray normalizeHost(const QString &host)
{
    if (host.isEmpty() || host.size() > 253)
        return {};
    QByteArray ascii = QUrl::toAce(host.toLower());
    if (ascii.isEmpty())
        return {};
    for (char c : ascii) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
        if (!ok)
            return {};
    }
    return ascii;
}

// "a.com|~b.a.com" (separator '|') or "a.com,~b.a.com" (separator ','). False for an empty item,
// an entity ("example.*") or a name that is no host.
bool parseDomains(const QString &list, QChar separator, QList<QByteArray> &include,
                  QList<QByteArray> &exclude, QString &reason)
{
    const QStringList items = list.split(separator);
    for (QString item : items) {
        item = item.trimmed();
        bool negated = false;
        if (item.startsWith(u'~')) {
            negated = true;
            item.remove(0, 1);
        }
        if (item.endsWith(QLatin1String(".*"))) {
            reason = QStringLiteral("domain entity (example.*)");
            return false;
        }
        if (item.startsWith(u'/')) {
            reason = QStringLiteral("domain regular expression");
            return false;
        }
        const QByteArray host = normalizeHost(item);
        if (host.isEmpty()) {
            reason = QStringLiteral("bad domain");
            return false;
        }
        (negated ? exclude : include).append(host);
    }
    return true;
}

// Selector syntax that only some engines understand: a stylesheet with it would be dropped whole.
constexpr std::array<const char *, 22> kProceduralOperators = {
    ":has-text(",     ":-abp-",       ":xpath(",           ":upward(",       ":remove(",
    ":style(",        ":matches-css", ":min-text-length(", ":watch-attr(",   ":matches-path(",
    ":matches-attr(", ":others(",     ":remove-attr(",     ":remove-class(", ":matches-prop",
    ":if(",           ":if-not(",     ":nth-ancestor(",    ":contains(",     ":matches-media(",
    ":shadow(",       ":spath(",
};

// Whether the selector is read as a selector list and nothing more when it stands before a
// declaration block of our stylesheet. Outside strings: no '@', ';', '{' or '}', escaped or not (an
// at-rule, the end of our rule, a block of its own), and brackets and parentheses closed in the order
// they were opened. A string ('...' or "...") must be closed; inside it every character is text to
// CSS, so that [href*="{"] is kept. Escapes ("\\37 7e", "\\:") are kept, a backslash at the end is
// not, nor "/*" anywhere: a comment would swallow what follows.
bool isSelectorList(QStringView selector)
{
    if (selector.contains(QLatin1String("/*")))
        return false;
    QVarLengthArray<QChar, 16> open; // the closing character of each bracket or parenthesis open
    QChar quote;                     // the quote of the string we are in, or null
    for (qsizetype i = 0, n = selector.size(); i < n; ++i) {
        const QChar c = selector[i];
        if (c == u'\\') {
            if (++i >= n)
                return false;
            if (quote.isNull() && (selector[i] == u'{' || selector[i] == u'}'))
                return false;
            continue;
        }
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        switch (c.unicode()) {
        case u'"':
        case u'\'':
            quote = c;
            break;
        case u'[':
            open.append(u']');
            break;
        case u'(':
            open.append(u')');
            break;
        case u']':
        case u')':
            if (open.isEmpty() || open.last() != c)
                return false;
            open.removeLast();
            break;
        case u'@':
        case u';':
        case u'{':
        case u'}':
            return false;
        default:
            break;
        }
    }
    return quote.isNull() && open.isEmpty();
}

ParsedLine parseCosmetic(const QString &line, qsizetype at, qsizetype sepLength, bool exception)
{
    const QString domains = line.left(at);
    const QString selector = line.mid(at + sepLength).trimmed();
    if (selector.startsWith(QLatin1String("+js(")))
        return skipped(QStringLiteral("scriptlet (##+js)"));
    if (selector.startsWith(u'^'))
        return skipped(QStringLiteral("html filter (##^)"));
    if (selector.isEmpty())
        return skipped(QStringLiteral("bad element hiding rule"));
    for (const char *op : kProceduralOperators) {
        if (selector.contains(QLatin1String(op)))
            return skipped(QStringLiteral("extended css selector"));
    }
    if (!isSelectorList(selector))
        return skipped(QStringLiteral("bad element hiding rule"));

    ParsedLine r;
    r.kind = ParsedLine::Cosmetic;
    r.cosmetic.selector = selector;
    r.cosmetic.exception = exception;
    if (!domains.isEmpty()) {
        QString reason;
        if (!parseDomains(domains, u',', r.cosmetic.includeDomains, r.cosmetic.excludeDomains, reason))
            return skipped(reason);
    }
    return r;
}

bool applyOption(const QString &raw, NetworkRule &rule, std::uint32_t &included, std::uint32_t &excluded,
                 QString &reason)
{
    QString name = raw.trimmed();
    bool negated = false;
    if (name.startsWith(u'~')) {
        negated = true;
        name.remove(0, 1);
    }
    const QString lower = name.toLower();
    if (lower == QLatin1String("third-party") || lower == QLatin1String("3p")) {
        rule.party = negated ? NetworkRule::FirstPartyOnly : NetworkRule::ThirdPartyOnly;
        return true;
    }
    if (lower == QLatin1String("first-party") || lower == QLatin1String("1p")) {
        rule.party = negated ? NetworkRule::ThirdPartyOnly : NetworkRule::FirstPartyOnly;
        return true;
    }
    if (!negated && lower == QLatin1String("match-case")) {
        rule.matchCase = true;
        return true;
    }
    if (!negated && lower == QLatin1String("important")) {
        rule.important = true;
        return true;
    }
    if (!negated && lower == QLatin1String("badfilter")) {
        rule.badfilter = true;
        return true;
    }
    if (!negated &&
        (lower.startsWith(QLatin1String("domain=")) || lower.startsWith(QLatin1String("from=")))) {
        const QString list = name.mid(name.indexOf(u'=') + 1);
        return parseDomains(list, u'|', rule.includeDomains, rule.excludeDomains, reason);
    }
    if (auto type = resourceTypeFromOption(lower)) {
        (negated ? excluded : included) |= typeBit(*type);
        return true;
    }
    if (lower == QLatin1String("object")) {
        // Plug-in content never reaches us: "~object" changes nothing; "object" adds nothing.
        return true;
    }
    reason = QStringLiteral("option %1").arg(lower.section(u'=', 0, 0).left(32));
    return false;
}

} // namespace

bool isCatastrophicRegex(QByteArrayView regex)
{
    // For each open group: whether it holds something that can match in more than one way (a
    // quantifier, an optional item, an alternative). Such a group repeated is refused.
    QVarLengthArray<bool, 16> groups;
    bool lastGroupAmbiguous = false;
    bool afterGroup = false; // the last item was a group
    bool afterQuantifier =
        false; // the last character was a quantifier: '?' or '+' after it is lazy or possessive
    const qsizetype n = regex.size();
    const auto markGroup = [&] {
        if (!groups.isEmpty())
            groups.last() = true;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char c = regex[i];
        if (c == '\\') {
            const char e = i + 1 < n ? regex[i + 1] : '\0';
            if ((e >= '1' && e <= '9') || e == 'g' || e == 'k')
                return true; // back reference
            if (e == 'Q') {
                // Quoted text up to "\E": plain characters, whatever they look like.
                const qsizetype end = regex.sliced(i + 2).indexOf("\\E");
                i = end < 0 ? n : i + 2 + end + 1;
            } else {
                ++i;
            }
            afterGroup = afterQuantifier = false;
            continue;
        }
        if (c == '[') {
            // A class, with a leading ']' or '^]' its own.
            qsizetype k = i + 1;
            if (k < n && regex[k] == '^')
                ++k;
            if (k < n && regex[k] == ']')
                ++k;
            while (k < n && regex[k] != ']')
                k += regex[k] == '\\' ? 2 : 1;
            i = k;
            afterGroup = afterQuantifier = false;
            continue;
        }
        const bool lazyOrPossessive = afterQuantifier && (c == '?' || c == '+');
        if (lazyOrPossessive) {
            afterQuantifier = false;
            continue;
        }
        const bool repeat =
            c == '*' || c == '+' ||
            (c == '{' && i + 1 < n && ((regex[i + 1] >= '0' && regex[i + 1] <= '9') || regex[i + 1] == ','));
        if (repeat || c == '?') {
            if (repeat && afterGroup && lastGroupAmbiguous)
                return true;
            markGroup();
            afterGroup = false;
            afterQuantifier = true;
            if (c == '{') {
                const qsizetype close = regex.sliced(i).indexOf('}');
                i = close < 0 ? n : i + close;
            }
            continue;
        }
        afterGroup = afterQuantifier = false;
        if (c == '(') {
            if (regex.sliced(i).startsWith("(?#")) {
                // A comment, to its first ')'.
                const qsizetype close = regex.sliced(i).indexOf(')');
                i = close < 0 ? n : i + close;
                continue;
            }
            groups.append(false);
            if (i + 1 < n && regex[i + 1] == '?')
                ++i; // "(?:", "(?=", ...: not an optional item
        } else if (c == ')') {
            if (groups.isEmpty())
                continue;
            lastGroupAmbiguous = groups.last();
            groups.removeLast();
            if (lastGroupAmbiguous)
                markGroup();
            afterGroup = true;
        } else if (c == '|') {
            markGroup();
        }
    }
    return false;
}

ParsedLine parseFilterLine(QByteArrayView bytes)
{
    if (bytes.size() > kMaxLineLength)
        return skipped(QStringLiteral("line too long"));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString line = decoder.decode(bytes);
    if (decoder.hasError())
        return skipped(QStringLiteral("invalid UTF-8"));
    line = line.trimmed();
    ParsedLine r;
    if (line.isEmpty())
        return r;
    if (line.startsWith(u'!') || line.startsWith(u'[')) {
        r.kind = ParsedLine::Comment;
        return r;
    }
    for (QChar c : line) {
        if (c < QChar(0x20) || c == QChar(0x7f))
            return skipped(QStringLiteral("control character"));
    }

    // Element hiding and the other page-content rules: "domains" SEPARATOR "body".
    const qsizetype hash = line.indexOf(u'#');
    if (hash >= 0) {
        struct Separator
        {
            const char *text;
            const char *skip; // nullptr: supported
            bool exception;
        };
        static constexpr std::array<Separator, 9> kSeparators = {{
            {"#@?#", "extended css (#?#)", true},
            {"#@$#", "css injection (#$#)", true},
            {"#@%#", "script injection (#%#)", true},
            {"#@#", nullptr, true},
            {"#?#", "extended css (#?#)", false},
            {"#$#", "css injection (#$#)", false},
            {"#%#", "script injection (#%#)", false},
            {"##", nullptr, false},
            {"$$", "html filter ($$)", false},
        }};
        // Each '#' is looked at in place, and the part before it is asked about through the first
        // request rule character of the line: no copy of the rest or of the prefix per '#', which
        // made a line full of them quadratic.
        const QStringView text(line);
        qsizetype requestChar = line.size();
        for (const QChar c : {u'/', u'$', u'|'}) {
            const qsizetype k = line.indexOf(c);
            if (k >= 0)
                requestChar = std::min(requestChar, k);
        }
        for (qsizetype at = hash; at >= 0; at = line.indexOf(u'#', at + 1)) {
            for (const Separator &s : kSeparators) {
                if (text.sliced(at).startsWith(QLatin1String(s.text))) {
                    if (requestChar < at)
                        break; // a request rule with '#' in its address
                    if (s.skip)
                        return skipped(QString::fromLatin1(s.skip));
                    return parseCosmetic(line, at, qsizetype(qstrlen(s.text)), s.exception);
                }
            }
            if (at + 1 >= line.size())
                break;
        }
    }

    NetworkRule &rule = r.network;
    rule.text = line;
    QString body = line;
    if (body.startsWith(QLatin1String("@@"))) {
        rule.exception = true;
        body.remove(0, 2);
    }

    // Options follow the last '$'; a regular expression may hold '$' of its own.
    QString options;
    const qsizetype dollar = body.lastIndexOf(u'$');
    const bool regexWhole = body.size() > 2 && body.startsWith(u'/') && body.endsWith(u'/');
    if (dollar >= 0 && !regexWhole) {
        options = body.mid(dollar + 1);
        body.truncate(dollar);
        if (options.isEmpty())
            return skipped(QStringLiteral("bad options"));
    }
    std::uint32_t included = 0;
    std::uint32_t excluded = 0;
    if (!options.isEmpty()) {
        QString reason;
        for (const QString &option : options.split(u',')) {
            if (!applyOption(option, rule, included, excluded, reason))
                return skipped(reason.isEmpty() ? QStringLiteral("bad options") : reason);
        }
    }
    rule.types = (included ? included : kDefaultTypes) & ~excluded;
    if (rule.types == 0)
        return skipped(QStringLiteral("no resource type left"));

    if (body.size() > 2 && body.startsWith(u'/') && body.endsWith(u'/')) {
        const QString source = body.mid(1, body.size() - 2);
        if (source.size() > kMaxRegexLength)
            return skipped(QStringLiteral("regular expression too long"));
        const QByteArray utf8 = source.toUtf8();
        if (isCatastrophicRegex(utf8))
            return skipped(QStringLiteral("catastrophic regular expression"));
        if (!RuleRegex::isValid(utf8, rule.matchCase))
            return skipped(QStringLiteral("bad regular expression"));
        rule.regex = true;
        rule.pattern = utf8;
        r.kind = ParsedLine::Network;
        return r;
    }

    if (body.startsWith(QLatin1String("||"))) {
        rule.hostAnchor = true;
        body.remove(0, 2);
    } else if (body.startsWith(u'|')) {
        rule.leftAnchor = true;
        body.remove(0, 1);
    }
    if (body.endsWith(u'|')) {
        rule.rightAnchor = true;
        body.chop(1);
    }
    if (!isAscii(body.toUtf8()))
        return skipped(QStringLiteral("non-ASCII pattern"));
    QByteArray pattern = body.toLatin1();
    // "**" is "*"; a leading or trailing '*' of an open end changes nothing.
    while (pattern.contains("**"))
        pattern.replace("**", "*");
    if (!rule.hostAnchor && !rule.leftAnchor) {
        while (pattern.startsWith('*'))
            pattern.remove(0, 1);
    }
    if (!rule.rightAnchor) {
        while (pattern.endsWith('*'))
            pattern.chop(1);
    }
    if (!rule.matchCase)
        pattern = pattern.toLower();
    const bool restricted =
        !rule.includeDomains.isEmpty() || rule.party != NetworkRule::AnyParty || rule.types != kDefaultTypes;
    if (pattern.isEmpty() && !restricted && !rule.exception && !rule.badfilter)
        return skipped(QStringLiteral("rule matching everything"));
    rule.pattern = pattern;
    r.kind = ParsedLine::Network;
    return r;
}

bool isWholeSiteRule(const QString &rule)
{
    static const QRegularExpression whole(QStringLiteral("^\\|\\|[^/*^$|]+\\^?\\|?(\\$.*)?$"));
    return whole.match(rule).hasMatch();
}

} // namespace lorvik::filter
