/*
 * Makes the forms the search index stores and is queried with, and finds where a query's words lie
 * in a shown text. Letters and numbers of the Han, Hiragana and Katakana scripts are each a token
 * of their own; other letters, numbers and non-spacing marks join into runs, folded to lowercase
 * without accents. searchForm sets single characters apart with spaces and pairForm turns runs of
 * them into overlapping pairs; matchExpression builds the index query from these forms.
 * queryTokens, findPhrases and makeSnippet then find the matched places in an article's title or
 * text and cut a line around them.
 */
#include "SearchText.h"

#include <QChar>
#include <QRegularExpression>

#include <algorithm>

namespace lorvik::library::search {

namespace {

// Only letters and numbers of these scripts stand alone; their punctuation falls to the other
// cases, ending a run.
bool isSingleCharacterToken(char32_t c)
{
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
        return QChar::isLetterOrNumber(c);
    default:
        return false;
    }
}

// A lone or misplaced surrogate is returned as it is, taking one unit.
char32_t codePointAt(const QString &s, int i, int *units)
{
    const QChar c = s.at(i);
    if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(c, s.at(i + 1));
    }
    *units = 1;
    return c.unicode();
}

struct Token
{
    TextRange range;
    QString folded;
};

// ASCII-only tokens are only lowercased; others are case-folded, decomposed (NFKD) and stripped of
// combining marks, so "Café" becomes "cafe".
QString fold(const QString &token)
{
    bool ascii = true;
    for (const QChar c : token)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        return token.toLower();
    const QString decomposed = token.toCaseFolded().normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_SpacingCombining &&
            c.category() != QChar::Mark_Enclosing)
            folded.append(c);
    }
    return folded;
}

// The text's tokens as the index's tokenizer sees them in the search form.
QList<Token> tokens(const QString &text)
{
    QList<Token> result;
    int runStart = -1;
    auto endRun = [&](int at) {
        if (runStart >= 0)
            result.append({{runStart, at - runStart}, fold(text.mid(runStart, at - runStart))});
        runStart = -1;
    };
    for (int i = 0; i < text.size();) {
        int units = 1;
        const char32_t c = codePointAt(text, i, &units);
        if (isSingleCharacterToken(c)) {
            endRun(i);
            // A single character is kept unfolded, as the index stores it.
            result.append({{i, units}, text.mid(i, units)});
        } else if (QChar::isLetterOrNumber(c) || QChar::category(c) == QChar::Mark_NonSpacing) {
            if (runStart < 0)
                runStart = i;
        } else {
            endRun(i);
        }
        i += units;
    }
    endRun(int(text.size()));
    return result;
}

} // namespace

// Each single character gets a space on each side, so "東京x" becomes " 東  京 x"; three units per
// input unit covers the worst case.
QString searchForm(const QString &text)
{
    QString form;
    form.reserve(text.size() * 3);
    for (int i = 0; i < text.size();) {
        int units = 1;
        const char32_t c = codePointAt(text, i, &units);
        if (isSingleCharacterToken(c)) {
            form.append(QLatin1Char(' '));
            form.append(QStringView(text).mid(i, units));
            form.append(QLatin1Char(' '));
        } else {
            form.append(QStringView(text).mid(i, units));
        }
        i += units;
    }
    return form;
}

// A run of single characters becomes its overlapping pairs between spaces, so "東京都" becomes " 東京
// 京都  "; a run of one character is written alone as " 東  ". Other characters are copied unchanged.
QString pairForm(const QString &text)
{
    QString form;
    form.reserve(text.size() * 3);
    int runStart = -1; // where the current run of Chinese characters began
    auto endRun = [&](int at) {
        if (runStart < 0)
            return;
        const QStringView run = QStringView(text).mid(runStart, at - runStart);
        QList<QStringView> characters;
        for (int i = 0; i < run.size();) {
            // Runs hold only whole code points taken by codePointAt, so a high surrogate with a
            // unit after it starts a pair.
            const int units = run.at(i).isHighSurrogate() && i + 1 < run.size() ? 2 : 1;
            characters.append(run.mid(i, units));
            i += units;
        }
        form.append(QLatin1Char(' '));
        if (characters.size() == 1)
            form.append(characters.first());
        for (qsizetype k = 0; k + 1 < characters.size(); ++k) {
            form.append(characters[k]);
            form.append(characters[k + 1]);
            form.append(QLatin1Char(' '));
        }
        form.append(QLatin1Char(' '));
        runStart = -1;
    };
    for (int i = 0; i < text.size();) {
        int units = 1;
        const char32_t c = codePointAt(text, i, &units);
        if (isSingleCharacterToken(c)) {
            if (runStart < 0)
                runStart = i;
        } else {
            endRun(i);
            form.append(QStringView(text).mid(i, units));
        }
        i += units;
    }
    endRun(int(text.size()));
    return form;
}

Expression matchExpression(const QString &query)
{
    QStringList anywhere;
    QStringList inTitle;
    for (const QString &part : query.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        // Parts with no token, such as punctuation alone, add no condition.
        if (tokens(part).isEmpty())
            continue;
        // A Chinese character standing alone in the part may be the middle of a word in the text,
        // where no pair starts or ends with it alone: such a part is looked for character by character.
        const QString pairs = pairForm(part);
        bool single = false;
        for (const QString &word : pairs.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            int units = 1;
            // True only for a word of one character: a pair of two one-unit characters has units 1
            // but size 2.
            if (word.size() <= 2 && isSingleCharacterToken(codePointAt(word, 0, &units)) &&
                units == word.size())
                single = true;
        }
        QString quoted = single ? searchForm(part) : pairs;
        // Quotes are doubled so that the part stays one quoted string in the expression.
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
        // For example, "news" gives {title_pairs body_pairs} : "news", and "東" gives {title body}
        // : " 東 ". Every part must match, as the AND join requires.
        anywhere.append(
            (single ? QLatin1String("{title body} : ") : QLatin1String("{title_pairs body_pairs} : ")) +
            quoted);
        inTitle.append((single ? QLatin1String("{title} : ") : QLatin1String("{title_pairs} : ")) + quoted);
    }
    return {anywhere.join(QLatin1String(" AND ")), inTitle.join(QLatin1String(" AND "))};
}

// Splits the query as matchExpression does, so each list of folded words mirrors one part that was
// searched.
QList<QStringList> queryTokens(const QString &query)
{
    QList<QStringList> phrases;
    for (const QString &part : query.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        QStringList words;
        for (const Token &token : tokens(part))
            words.append(token.folded);
        if (!words.isEmpty())
            phrases.append(words);
    }
    return phrases;
}

QList<TextRange> findPhrases(const QString &text, const QList<QStringList> &phrases)
{
    const QList<Token> all = tokens(text);
    QList<TextRange> found;
    for (const QStringList &phrase : phrases) {
        const qsizetype n = phrase.size();
        // A phrase matches where its words are consecutive tokens; the index then jumps past the
        // match so that one phrase never overlaps itself.
        for (qsizetype i = 0; i + n <= all.size(); ++i) {
            qsizetype k = 0;
            while (k < n && all[i + k].folded == phrase[k])
                ++k;
            if (k == n) {
                const int start = all[i].range.start;
                const TextRange &last = all[i + n - 1].range;
                found.append({start, last.start + last.length - start});
                i += n - 1;
            }
        }
    }
    // Earlier starts come first and, at the same start, the longer range, so the overlap pass
    // keeps the longest of ranges starting together.
    std::sort(found.begin(), found.end(), [](const TextRange &a, const TextRange &b) {
        return a.start < b.start || (a.start == b.start && a.length > b.length);
    });
    QList<TextRange> apart;
    for (const TextRange &r : found) {
        if (!apart.isEmpty() && r.start < apart.last().start + apart.last().length)
            continue;
        apart.append(r);
    }
    return apart;
}

// The window starts 30 units before the first range; near the end it slides back to keep width
// units. With a text of 100, a range at 90 and width 60: start 60, end 100, then start 40.
Snippet makeSnippet(const QString &text, const QList<TextRange> &ranges, int width)
{
    static constexpr int Before = 30;
    static const QString Ellipsis = QStringLiteral("…");
    int start = ranges.isEmpty() ? 0 : std::max(0, ranges.first().start - Before);
    int end = std::min(int(text.size()), start + width);
    if (end - start < width)
        start = std::max(0, end - width);
    // Moving the edges inward keeps a surrogate pair from being cut in half.
    if (start > 0 && text.at(start).isLowSurrogate())
        ++start;
    if (end < text.size() && end > 0 && text.at(end - 1).isHighSurrogate())
        --end;

    Snippet snippet;
    if (start > 0)
        snippet.text = Ellipsis;
    // Marks move by the ellipsis's length minus the cut start, so with start 40 a range at 90 is
    // marked at 51.
    const int shift = int(snippet.text.size()) - start;
    QString piece = text.mid(start, end - start);
    // Newlines and tabs become spaces so that the snippet is one line.
    for (QChar &c : piece) {
        if (c.isSpace())
            c = QLatin1Char(' ');
    }
    snippet.text += piece;
    if (end < text.size())
        snippet.text += Ellipsis;
    for (const TextRange &r : ranges) {
        // Ranges not wholly inside the window get no mark.
        if (r.start >= start && r.start + r.length <= end)
            snippet.marks.append({r.start + shift, r.length});
    }
    return snippet;
}

} // namespace lorvik::library::search
