#pragma once

#include <QString>

class QWidget;

namespace lorvik {

// The one title every message box of the program carries.
inline const QString MessageTitle = QStringLiteral("提示");

// Asked before the program ends, by the window's close and by the tray menu's exit.
inline const QString ExitQuestion = QStringLiteral("你确定要退出程序吗?");

// The exit question over parent, with OK (the default) and Cancel and no icon. True for OK.
bool askExit(QWidget *parent);

// A question over parent with Yes (the default) and No and no icon. True for Yes.
bool askYesNo(QWidget *parent, const QString &question);

// The program's save dialog over parent, starting at the suggested folder and name: the full path, or
// empty text when none was chosen. A name that is there already is replaced only after the dialog
// asked. Downloads, saved pages and PDFs all ask here.
QString chooseSaveName(QWidget *parent, const QString &suggested);

// Tells of a failure with the user's own data: a warning box titled "提示" over parent.
void tellFailure(QWidget *parent, const QString &text);

} // namespace lorvik
