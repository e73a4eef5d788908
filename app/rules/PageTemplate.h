#pragma once

#include <QHash>
#include <QString>

namespace lorvik {

// The program's own pages (the blocked page, later the welcome page's parts) are templates kept as
// resources: "{{name}}" marks where a value goes. fillTemplate puts each value in HTML-escaped, in
// one pass, so a value is text and never markup, and a value that holds "{{other}}" stays as it is.
// A mark without a value stays too; text outside the marks is kept byte for byte.
//   fillTemplate("<h1>{{title}}</h1>", {{"title", "a<b"}})  ->  "<h1>a&lt;b</h1>"
QString fillTemplate(const QString &page, const QHash<QString, QString> &values);

// The text as a JavaScript string literal, quotes included, safe inside a <script> element and a
// script of the program's own: backslashes, quotes, control characters, U+2028/U+2029 and '<'
// escaped.
//   jsStringLiteral("a\"</script>")  ->  "\"a\\\"\\u003c/script>\""
QString jsStringLiteral(const QString &text);

} // namespace lorvik
