#include "frmMain.h"

#include <QCursor>
#include <QMenu>

#include <utility>

namespace lorvik {

namespace {

struct MenuItem
{
    qint16 id; // 0: a separator line
    const char *text;
};

// Builds the menu afresh, shows it with its top-left corner at the pointer and waits for it to
// close. The menu goes when the call returns.
qint16 showMenuAtPointer(QWidget *owner, std::initializer_list<MenuItem> items)
{
    const QPoint at = QCursor::pos();
    QMenu menu(owner);
    for (const MenuItem &item : items) {
        if (item.id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(QString::fromUtf8(item.text));
        action->setData(item.id);
    }
    const QAction *chosen = menu.exec(at);
    return chosen ? static_cast<qint16>(chosen->data().toInt()) : qint16(0);
}

} // namespace

qint16 frmMain::ShowTreeMenu()
{
    return showMenuAtPointer(this, {{1, "加入收藏"}});
}

qint16 frmMain::ShowFavMenu()
{
    return showMenuAtPointer(this, {{1, "删除收藏"}, {2, "全部删除"}});
}

qint16 frmMain::ShowTrayMenu()
{
    return showMenuAtPointer(this, {{1, "显示主窗口"}, {2, "隐藏主窗口"}, {0, nullptr}, {3, "退出程序"}});
}

} // namespace lorvik
