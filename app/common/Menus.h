#pragma once

#include <QtGlobal>

#include <span>

class QAbstractItemView;
class QModelIndex;
class QPoint;
class QWidget;

namespace lorvik {

// One item of a context menu: the id its choice returns and its text; id 0 is a separator line.
struct MenuItem
{
    qint16 id;
    const char *text;
};

// The three context menus, each as one table of ids and texts.
enum TreeMenuId : qint16 { AddFavourite = 1 };
inline constexpr MenuItem TreeMenu[] = {{AddFavourite, "加入收藏"}};

enum FavMenuId : qint16 { DeleteOne = 1, DeleteAll = 2 };
inline constexpr MenuItem FavMenu[] = {{DeleteOne, "删除收藏"}, {DeleteAll, "全部删除"}};

enum TrayMenuId : qint16 { ShowWindow = 1, HideWindow = 2, ExitProgram = 3 };
inline constexpr MenuItem TrayMenu[] = {
    {ShowWindow, "显示主窗口"}, {HideWindow, "隐藏主窗口"}, {0, nullptr}, {ExitProgram, "退出程序"}};

// Builds the menu afresh over owner, shows it with its top-left corner at the pointer and waits for it
// to close. Returns the chosen item's id, or 0 when nothing was chosen; the menu goes with the call.
qint16 showMenuAtPointer(QWidget *owner, std::span<const MenuItem> items);

// The same menu opened from the keyboard (the Menu key, Shift+F10): its top-left corner at the screen
// position at, which is the row it concerns, and its first item highlighted, so that Enter chooses it
// at once and a screen reader names it.
qint16 showMenuAt(QWidget *owner, std::span<const MenuItem> items, const QPoint &at);

// Where a menu opened from the keyboard for a row of a list or tree goes: just below the row, which is
// scrolled into sight first; with no row, the view's top-left corner. In screen coordinates.
QPoint menuPlaceForRow(QAbstractItemView *view, const QModelIndex &row);

} // namespace lorvik
