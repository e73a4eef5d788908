#pragma once

#include <QString>

namespace lorvik {

// The longest file name the file systems take, in bytes.
inline constexpr int MaxFileNameBytes = 255;

// A plain file name in a folder, made from a name that came from outside: a page's title, the name
// a server suggested for a download. "/" and "\" become blanks and a run of blanks is one space;
// control characters, direction-changing and other format characters and lone halves of a
// surrogate pair go; leading dots, colons and blanks go (a leading dot hides the file, and Qt takes
// a name that starts with ":" for one of the program's own resources), and trailing dots and blanks.
// The name with `extension` (".pdf") after it takes at most MaxFileNameBytes in UTF-8: a longer
// name is cut between characters, before its own extension when that is short. A name with nothing
// usable in it becomes `fallback`. The result ends with `extension`.
//
//   safeFileName("示例日报 / 今日要闻", "网页", ".pdf")  → "示例日报 今日要闻.pdf"
//   safeFileName("..\u202Eexe.txt", "下载文件")          → "exe.txt"
//   safeFileName(":/", "网页", ".pdf")                   → "网页.pdf"
QString safeFileName(const QString &name, const QString &fallback, const QString &extension = {});

} // namespace lorvik
