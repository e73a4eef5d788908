#pragma once

#include <QString>
#include <QStringList>

namespace lorvik {

// Traditional Chinese shown in simplified characters, through OpenCC's phrase tables (乾隆 stays,
// 乾燥 becomes 干燥). The tables are loaded the first time they are needed, never at start.

enum class TraditionalVariant {
    Standard, // OpenCC's t2s
    Taiwan,   // tw2sp: Taiwan's own words as well (軟體 → 软件)
};

// The tables for a page of this host: Taiwan's for .tw sites, the standard ones elsewhere.
TraditionalVariant traditionalVariantFor(const QString &host);

// The text in simplified characters; the text as it is when OpenCC or its tables cannot be loaded
// (logged once).
QString toSimplified(const QString &text, TraditionalVariant variant);

// Each text in simplified characters, converted together in one pass (a phrase never spans two).
QStringList toSimplified(const QStringList &texts, TraditionalVariant variant);

// Whether the text is written in traditional characters: among its first Han characters, enough
// are ones that the conversion changes. Simplified text, text without Han characters and text that
// only quotes a few traditional characters are not.
bool isTraditionalText(const QString &text);

// Markup with only its text converted: everything between tags, as an article's text nodes hold it.
// Tags with their attributes (addresses, picture sources), comments and declarations stay as they
// were, byte for byte.
QString toSimplifiedMarkup(const QString &markup, TraditionalVariant variant);

// The text of markup, tags left out: what isTraditionalText measures of an article.
QString markupText(const QString &markup, qsizetype limit);

} // namespace lorvik
