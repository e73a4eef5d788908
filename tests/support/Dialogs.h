#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QMenu;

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

} // namespace lorvik::test
