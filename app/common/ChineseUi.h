#pragma once

class QApplication;

namespace lorvik {

// Everything the user sees is in Simplified Chinese, Qt's own buttons and dialogs included:
// loads Qt's Chinese translations, sets the Chinese locale and makes "宋体" resolve to a Song-style
// face when SimSun itself is absent.
void installChineseUi(QApplication &app);

} // namespace lorvik
