/*
 * Every box and dialog the program shows to the user, built one way: the shared title, no icon on
 * questions and Qt's own file dialog.
 */
#include "Messages.h"

#include <QFileDialog>
#include <QMessageBox>

namespace lorvik {

namespace {

// Questions carry no icon and have their first button as the default.
bool ask(QWidget *parent, const QString &question, QMessageBox::StandardButton first,
         QMessageBox::StandardButton second)
{
    // With OK/Cancel or Yes/No buttons, closing with Esc gives the second button, so the call
    // returns false.
    QMessageBox box(QMessageBox::NoIcon, MessageTitle, question, first | second, parent);
    box.setDefaultButton(first);
    return box.exec() == first;
}

} // namespace

bool askExit(QWidget *parent)
{
    return ask(parent, ExitQuestion, QMessageBox::Ok, QMessageBox::Cancel);
}

bool askYesNo(QWidget *parent, const QString &question)
{
    return ask(parent, question, QMessageBox::Yes, QMessageBox::No);
}

QString chooseSaveName(QWidget *parent, const QString &suggested)
{
    // The non-native dialog is Qt's own widget, and its texts come from the translators installed
    // at start-up.
    return QFileDialog::getSaveFileName(parent, QString(), suggested, QString(), nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

void tellFailure(QWidget *parent, const QString &text)
{
    // A single OK button, so the result needs no check.
    QMessageBox box(QMessageBox::Warning, MessageTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace lorvik
