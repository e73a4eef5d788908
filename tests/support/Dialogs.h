#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

#include <functional>

class QMenu;
class QTimer;

namespace lorvik::test {

// Answers the next modal message box the way a person would: waits for it to appear, records its
// title, text, icon and buttons, then presses the given button. Call before the code that opens it.
struct SeenMessageBox
{
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QStringList buttonTexts;
};
void answerNextMessageBox(QMessageBox::StandardButton press, SeenMessageBox *seen = nullptr,
                          int timeoutMs = 10000);

// The message box a test expects: its title, text, icon, buttons and default button, and the texts
// its buttons must show, each given as the spellings accepted for one button ({"是", "是(&Y)"}).
struct ExpectedMessageBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QList<QStringList> buttonTexts;
};

// Empty when the box was seen and is the expected one; otherwise one line for each difference.
// Use as QVERIFY2(differences.isEmpty(), qPrintable(differences)).
QString messageBoxDifferences(const SeenMessageBox &seen, const ExpectedMessageBox &expected);

// Chooses the item with the given text in the next popup menu that opens (empty: dismiss it with
// Esc), recording the texts of its items. Call before the code that opens it.
void answerNextMenu(const QString &choose, QStringList *itemsSeen = nullptr, int timeoutMs = 10000);

// Runs the given action on the next modal widget that appears (a dialog, a file dialog).
void onNextModal(std::function<void(QWidget *)> action, int timeoutMs = 10000);

// What the program's save dialog showed, and the answer given to it the way a person gives it: a
// name typed into its name field and Enter, or Cancel for an empty name. Call before the code that
// opens the dialog.
struct SaveAnswer
{
    bool asked = false;
    QString folder;    // where the dialog started
    QString suggested; // the name it offered
};
void answerSaveDialog(SaveAnswer *seen, const QString &name);

// Waits until everything the event loop held when it was called has been handled: what the key or
// click just sent set off, at once or queued, has happened by then, so what has not happened will
// not. False when the loop did not get there within the time.
[[nodiscard]] bool eventsHandled(int timeoutMs = 10000);

// Watches for popup menus and modal dialogs from its construction on, closing each unanswered. Make
// it before the key or click that must open neither, so that one that opens at once (and would wait
// for an answer) is closed and counted too.
class PopupWatch
{
public:
    enum Kinds { Menus = 1, Dialogs = 2, MenusAndDialogs = Menus | Dialogs };
    explicit PopupWatch(Kinds kinds = MenusAndDialogs);
    ~PopupWatch();
    PopupWatch(const PopupWatch &) = delete;
    PopupWatch &operator=(const PopupWatch &) = delete;

    // After eventsHandled(): what opened since the watch began, one line each: a menu's items
    // ("加入收藏|-|全部删除"), a dialog's title and text ("提示: ...").
    QStringList opened();

private:
    void look();

    Kinds m_kinds;
    QTimer *m_probe;
    QStringList m_opened;
};

} // namespace lorvik::test
