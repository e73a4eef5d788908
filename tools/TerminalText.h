#pragma once

#include <QString>

namespace lorvik {

// Text from a catalog or a server made fit to print: line breaks and tabs stay, every other control
// character is shown as its escape ("\x1b" for ESC, "\u009b" for the 8-bit CSI), so that nothing
// outside can move the cursor, retitle the window or clear the screen of the person reading; and so
// is every direction mark ("\u202e" for the right-to-left override), so that nothing outside can
// make a name or an address read backwards.
QString printableText(const QString &text);

} // namespace lorvik
