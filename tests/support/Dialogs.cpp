/*
 * Answers or watches for the menus and dialogs the program opens while a test waits on something
 * else. pollFor does the work for the answer functions: it looks on zero-delay and 20 ms timers of
 * the event loop and acts on the first widget its finder returns. Because the looking is queued,
 * the caller goes on to the code that opens the popup, which is why those functions are called
 * before it. PopupWatch instead looks every 10 ms on its own timer and closes what it finds.
 * messageBoxDifferences compares a recorded box with an expected one.
 */
#include "Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace lorvik::test {

namespace {

// Polls until the predicate finds a widget, then acts on it; gives up after the timeout.
void pollFor(std::function<QWidget *()> find, std::function<void(QWidget *)> act, int timeoutMs)
{
    // elapsed counts 20 per failed look rather than clock time: with a 10000 ms timeout, polling
    // stops at the 501st failed look, when elapsed reaches 10020.
    auto elapsed = std::make_shared<int>(0);
    auto tick = std::make_shared<std::function<void()>>();
    *tick = [find, act, elapsed, tick, timeoutMs] {
        if (QWidget *w = find()) {
            act(w);
            *tick = nullptr;
            return;
        }
        *elapsed += 20;
        if (*elapsed > timeoutMs) {
            *tick = nullptr;
            return;
        }
        QTimer::singleShot(20, qApp, [tick] {
            if (*tick)
                (*tick)();
        });
    };
    // The first look waits for the event loop, so the caller returns before any search and can
    // then run the code that opens the popup.
    QTimer::singleShot(0, qApp, [tick] { (*tick)(); });
}

} // namespace

void answerNextMessageBox(QMessageBox::StandardButton press, SeenMessageBox *seen, int timeoutMs)
{
    pollFor(
        [] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); },
        [press, seen](QWidget *w) {
            auto *box = static_cast<QMessageBox *>(w);
            if (!box->isVisible())
                return;
            if (seen) {
                seen->seen = true;
                seen->title = box->windowTitle();
                seen->text = box->text();
                seen->icon = box->icon();
                seen->buttons = box->standardButtons();
                // The default button is recorded as its standard-button value, or as NoButton when
                // the box has none.
                seen->defaultButton =
                    box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
                for (QAbstractButton *b : box->buttons())
                    seen->buttonTexts.append(b->text());
            }
            // A box without the requested button is rejected instead, so the test is not left
            // waiting on it.
            if (QAbstractButton *button = box->button(press))
                QTest::mouseClick(button, Qt::LeftButton);
            else
                box->reject();
        },
        timeoutMs);
}

QString messageBoxDifferences(const SeenMessageBox &seen, const ExpectedMessageBox &expected)
{
    if (!seen.seen)
        return QStringLiteral("no message box showed");
    QStringList differences;
    const auto differ = [&](const char *what, const QString &actual, const QString &wanted) {
        if (actual != wanted)
            differences.append(
                QStringLiteral("%1: \"%2\", expected \"%3\"").arg(QLatin1String(what), actual, wanted));
    };
    differ("title", seen.title, expected.title);
    differ("text", seen.text, expected.text);
    // Icon and button flags are compared as numbers, the flags in hex, so a mismatch prints both
    // values readably.
    differ("icon", QString::number(seen.icon), QString::number(expected.icon));
    differ("buttons", QString::number(seen.buttons.toInt(), 16),
           QString::number(expected.buttons.toInt(), 16));
    differ("default button", QString::number(seen.defaultButton, 16),
           QString::number(expected.defaultButton, 16));
    // Each expected button passes when any one of its spellings is among the shown texts: {"是",
    // "是(&Y)"} is met by a button reading "是(&Y)".
    for (const QStringList &spellings : expected.buttonTexts) {
        const bool shown = std::any_of(spellings.begin(), spellings.end(),
                                       [&](const QString &text) { return seen.buttonTexts.contains(text); });
        if (!shown)
            differences.append(QStringLiteral("no button reads %1 among %2")
                                   .arg(spellings.join(QStringLiteral(" or ")), seen.buttonTexts.join(u',')));
    }
    // Empty when nothing differed, since joining no lines gives an empty string.
    return differences.join(u'\n');
}

void answerNextMenu(const QString &choose, QStringList *itemsSeen, int timeoutMs)
{
    pollFor(
        [] {
            // Only a visible popup counts, so a menu still on its way to the screen is looked for
            // again on the next tick.
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            return (menu && menu->isVisible()) ? menu : nullptr;
        },
        [choose, itemsSeen](QWidget *w) {
            auto *menu = static_cast<QMenu *>(w);
            QAction *target = nullptr;
            for (QAction *a : menu->actions()) {
                if (itemsSeen)
                    itemsSeen->append(a->isSeparator() ? QStringLiteral("-") : a->text());
                // With several items of that text the last one is chosen, since each match
                // overwrites target.
                if (!a->isSeparator() && a->text() == choose)
                    target = a;
            }
            // The click lands at the centre of the item's rectangle, as a person's would; when no
            // item matched, Esc closes the menu with nothing chosen.
            if (target)
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(target).center());
            else
                QTest::keyClick(menu, Qt::Key_Escape);
        },
        timeoutMs);
}

void onNextModal(std::function<void(QWidget *)> action, int timeoutMs)
{
    // Any modal widget ends the polling, whatever its kind, so the action must check what it got.
    pollFor([] { return QApplication::activeModalWidget(); }, std::move(action), timeoutMs);
}

bool eventsHandled(int timeoutMs)
{
    // A zero timer runs after the events and zero timers queued before it.
    auto reached = std::make_shared<bool>(false);
    QTimer::singleShot(0, qApp, [reached] { *reached = true; });
    return QTest::qWaitFor([reached] { return *reached; }, timeoutMs);
}

// The probe timer is owned by qApp, so it runs on the event loop; the destructor deletes it so
// that look() is never called on a destroyed watch.
PopupWatch::PopupWatch(Kinds kinds) : m_kinds(kinds), m_probe(new QTimer(qApp))
{
    QObject::connect(m_probe, &QTimer::timeout, m_probe, [this] { look(); });
    m_probe->start(10);
}

PopupWatch::~PopupWatch()
{
    delete m_probe;
}

QStringList PopupWatch::opened()
{
    // Handles what was already queued first, so that a popup set off by the last key or click has
    // opened before the final look.
    if (!eventsHandled())
        qWarning("the event loop did not come round within the time; a menu or dialog may still open");
    look();
    return m_opened;
}

void PopupWatch::look()
{
    // Each look takes at most one menu and one modal widget; anything behind them is caught on a
    // later tick, after these are closed.
    auto *menu = (m_kinds & Menus) ? qobject_cast<QMenu *>(QApplication::activePopupWidget()) : nullptr;
    if (menu && menu->isVisible()) {
        QStringList items;
        for (const QAction *a : menu->actions())
            items.append(a->isSeparator() ? QStringLiteral("-") : a->text());
        // A menu's line joins its items with '|' and writes separators as "-", giving for example
        // "a|-|b".
        m_opened.append(items.join(u'|'));
        menu->close();
    }
    QWidget *modal = (m_kinds & Dialogs) ? QApplication::activeModalWidget() : nullptr;
    if (modal && modal->isVisible()) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        // A dialog that is not a message box gives its title followed by ": " and nothing else.
        m_opened.append(modal->windowTitle() + QStringLiteral(": ") + (box ? box->text() : QString()));
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
}

void answerSaveDialog(SaveAnswer *seen, const QString &name)
{
    onNextModal(
        [seen, name](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            // A modal that is not a file dialog is left alone; polling has stopped by then, so the
            // answer is spent.
            if (!dialog)
                return;
            seen->asked = true;
            seen->folder = dialog->directory().absolutePath();
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            seen->suggested = edit ? edit->text() : QString();
            // With no name to type, or no name field found, the dialog is cancelled and the
            // recorded folder and suggestion stay as read.
            if (name.isEmpty() || !edit) {
                dialog->reject();
                return;
            }
            edit->setText(name);
            // Return accepts the dialog the way Enter after typing a name would.
            QTest::keyClick(edit, Qt::Key_Return);
        },
        30000);
}

} // namespace lorvik::test
