/*
 * Checks what a screen reader learns from the reader window and the preview window through Qt's
 * accessibility interfaces: roles, names, relations and states, and that a press made through the
 * accessibility action moves the real buttons. Each test builds its own ReaderWindow, whose pages
 * come from its local server, and queries an interface for each widget it looks at. A name counts
 * as Chinese when it holds at least one CJK unified ideograph.
 */
#include "ReaderWindow.h"

#include <UiTestMain.h>

#include <frmPic.h>

#include <QAccessible>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QWebEngineView>

using namespace lorvik::test;

namespace {

QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

QString nameOf(QObject *object)
{
    // An object with no accessible interface reads as empty text instead of failing.
    QAccessibleInterface *iface = accessible(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Only the basic CJK Unified Ideographs block, U+4E00 to U+9FFF, counts; a name made only of Latin
// letters or punctuation fails.
bool hasChinese(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff)
            return true;
    return false;
}

// The interfaces one relation of the object's leads to.
QList<QObject *> related(QObject *object, QAccessible::Relation relation)
{
    QList<QObject *> out;
    // Each relation is a pair of an interface and its kind; only the interface's object is kept,
    // in the order Qt gives them.
    for (const auto &[iface, kind] : accessible(object)->relations(relation))
        out.append(iface->object());
    return out;
}

// Looks at direct children only and returns the first whose name matches, or null when none does.
QAccessibleInterface *childNamed(QAccessibleInterface *parent, const QString &name)
{
    for (int i = 0; i < parent->childCount(); ++i)
        if (QAccessibleInterface *child = parent->child(i); child && child->text(QAccessible::Name) == name)
            return child;
    return nullptr;
}

} // namespace

class AccessibleNamesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theWindowsAreWindowsNamedByTheirCaptions();
    void everyControlHasAChineseName();
    void theViewButtonsAreOneGroupOfRadioButtons();
    void theTitleLabelsThePane();
    void aTitleWithAnAmpersandShowsAndReadsAsItIs();
    void rowsReadAsTheNamesTheyShow();
};

// Both top-level windows must have the role Window and carry their caption as their name; the
// preview's save button must be a named Button.
void AccessibleNamesTest::theWindowsAreWindowsNamedByTheirCaptions()
{
    ReaderWindow w;
    QAccessibleInterface *window = accessible(w.window.get());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Lorvik"));

    lorvik::frmPic preview;
    QAccessibleInterface *previewWindow = accessible(&preview);
    QCOMPARE(previewWindow->role(), QAccessible::Window);
    QCOMPARE(previewWindow->text(QAccessible::Name), QStringLiteral("网页抓图"));
    QCOMPARE(nameOf(preview.cmdSave), QStringLiteral("保存图像"));
    QCOMPARE(accessible(preview.cmdSave)->role(), QAccessible::Button);
}

void AccessibleNamesTest::everyControlHasAChineseName()
{
    // Every control the window shows, and each hot spot on the toolbar, as a screen reader finds them by
    // walking the window's children.
    ReaderWindow w;
    QAccessibleInterface *window = accessible(w.window.get());
    QStringList unnamed;
    QList<QAccessibleInterface *> controls;
    // Only the window's direct children are gathered, plus those of the toolbar and of the
    // view-button frame; controls nested deeper elsewhere are not checked here.
    for (int i = 0; i < window->childCount(); ++i)
        controls.append(window->child(i));
    QAccessibleInterface *toolbar = accessible(w.widget(names::picBar));
    for (int i = 0; i < toolbar->childCount(); ++i)
        controls.append(toolbar->child(i));
    QAccessibleInterface *viewButtons = accessible(w.widget(names::Frame1));
    for (int i = 0; i < viewButtons->childCount(); ++i)
        controls.append(viewButtons->child(i));
    QStringList found;
    for (QAccessibleInterface *control : controls) {
        const QString name = control->text(QAccessible::Name);
        found.append(control->object()->objectName());
        // Offending entries read as objectName=name, so a failure lists each control together with
        // the name it has.
        if (!hasChinese(name))
            unnamed.append(control->object()->objectName() + QLatin1Char('=') + name);
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    const QStringList expected{
        QStringLiteral("webads"), QStringLiteral("picBar"), QStringLiteral("img_0"),
        QStringLiteral("img_5"),  QStringLiteral("labcap"), QStringLiteral("wb"),
        QStringLiteral("Frame1"), QStringLiteral("opt_0"),  QStringLiteral("opt_1"),
        QStringLiteral("TVList"), QStringLiteral("lstSC"),  QStringLiteral("Picture1")};
    // Guards the check above, because a control that is missing from the walk would otherwise pass
    // unchecked.
    for (const QString &name : expected)
        QVERIFY2(found.contains(name),
                 qPrintable(name + QStringLiteral(" is not among the window's children")));
    // The hidden column heading names the tree's one column.
    QAccessibleInterface *tree = accessible(w.tree());
    // Child 0 of the tree's interface is expected to be the header cell, ahead of any row.
    QCOMPARE(tree->child(0)->role(), QAccessible::ColumnHeader);
    QVERIFY(hasChinese(tree->child(0)->text(QAccessible::Name)));
}

void AccessibleNamesTest::theViewButtonsAreOneGroupOfRadioButtons()
{
    ReaderWindow w;
    auto *all = w.widget<QPushButton>(names::opt[0]);
    auto *favourites = w.widget<QPushButton>(names::opt[1]);
    QAccessibleInterface *group = accessible(w.widget(names::Frame1));
    QCOMPARE(group->text(QAccessible::Name), QStringLiteral("视图"));
    QCOMPARE(group->childCount(), 2);
    // Pairs each button with the name it must read as; the loop checks its role, its name, that it
    // is checkable, that its checked state mirrors the widget, and that the group is its parent.
    const struct
    {
        QPushButton *button;
        const char *name;
    } buttons[] = {{all, "所有"}, {favourites, "收藏"}};
    for (const auto &b : buttons) {
        QAccessibleInterface *iface = accessible(b.button);
        QCOMPARE(iface->role(), QAccessible::RadioButton);
        QCOMPARE(iface->text(QAccessible::Name), QString::fromUtf8(b.name));
        QVERIFY(iface->state().checkable);
        QCOMPARE(iface->state().checked, b.button->isChecked());
        QCOMPARE(iface->parent()->object(), w.widget(names::Frame1));
    }
    QVERIFY(accessible(all)->state().checked);

    // The screen reader's own press chooses the other button, and the states follow.
    QAccessibleActionInterface *action = accessible(favourites)->actionInterface();
    QVERIFY(action);
    QVERIFY(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The press goes through the accessibility action, not a mouse click; the widget and both
    // accessible states must follow, and the favourites list becomes visible.
    action->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(favourites->isChecked());
    QVERIFY(accessible(favourites)->state().checked);
    QVERIFY(!accessible(all)->state().checked);
    QVERIFY(w.list()->isVisible());
}

void AccessibleNamesTest::theTitleLabelsThePane()
{
    ReaderWindow w;
    // The relation must hold in both directions, each side naming exactly one object: the title
    // labels the web view, and the web view has the title as its label.
    QCOMPARE(related(w.labcap(), QAccessible::Labelled), QList<QObject *>({w.wb()}));
    QCOMPARE(related(w.wb(), QAccessible::Label), QList<QObject *>({w.labcap()}));
    QCOMPARE(nameOf(w.labcap()), QStringLiteral("Pelmara软件工作室"));
    QCOMPARE(nameOf(w.wb()), QStringLiteral("网页"));
}

void AccessibleNamesTest::aTitleWithAnAmpersandShowsAndReadsAsItIs()
{
    ReaderWindow w;
    w.tree()->setFocus();
    w.tree()->expandAll();
    w.tree()->setCurrentItem(w.node(QStringLiteral("R&D周刊")));
    QTest::keyClick(w.tree(), Qt::Key_Return);
    // Waits until the server has seen the path that pathOf gives for this title before the title
    // label is read.
    QTRY_VERIFY_WITH_TIMEOUT(w.server.wasRequested(pathOf(QStringLiteral("R&D周刊"))), 30000);
    QCOMPARE(nameOf(w.labcap()), QStringLiteral("R&D周刊"));
    // Drawn as it reads: the same picture as a label of the same text without any shortcut mark,
    // once the page has loaded (while it loads, the title row also says "正在载入…").
    QTRY_VERIFY_WITH_TIMEOUT(!w.wb()->isLoading(), 30000);
    QLabel plain;
    plain.setAttribute(Qt::WA_TranslucentBackground);
    // Set up from the title's own font, alignment and size, so that the two grabs can differ only
    // in how the text is drawn.
    plain.setFont(w.labcap()->font());
    plain.setAlignment(w.labcap()->alignment());
    plain.resize(w.labcap()->size());
    plain.setText(QStringLiteral("R&D周刊"));
    QCOMPARE(w.labcap()->grab().toImage(), plain.grab().toImage());
    // "&" marks no shortcut: Alt+D leaves the focus in the tree.
    QTest::keyClick(w.tree(), Qt::Key_D, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), w.tree());
}

void AccessibleNamesTest::rowsReadAsTheNamesTheyShow()
{
    // Starts in the favourites view with two stored entries; the rows must read as the newspaper
    // names, never as the raw strings entryOf makes.
    ReaderWindow w({entryOf(QStringLiteral("日报")), entryOf(QStringLiteral("体育报"))}, false);
    QAccessibleInterface *list = accessible(w.list());
    QVERIFY(childNamed(list, QStringLiteral("日报")));
    QVERIFY(childNamed(list, QStringLiteral("体育报")));
    QVERIFY(!childNamed(list, entryOf(QStringLiteral("日报"))));

    // One added from the tree reads the same way.
    w.widget<QPushButton>(names::opt[0])->click();
    w.tree()->expandAll();
    w.tree()->setFocus();
    w.tree()->setCurrentItem(w.node(QStringLiteral("晚报")));
    // The next menu is answered with Return, which takes its highlighted item, before Shift+F10
    // asks for the menu.
    onNextMenu(nullptr, {Qt::Key_Return});
    QTest::keyClick(w.tree(), Qt::Key_F10, Qt::ShiftModifier);
    // Waits, because the menu's choice is acted on after the key press returns.
    QTRY_COMPARE(w.list()->count(), 3);
    QVERIFY(childNamed(accessible(w.list()), QStringLiteral("晚报")));
    QAccessibleInterface *tree = accessible(w.tree());
    // Category rows also read by their shown names among the tree's accessible children.
    QVERIFY(childNamed(tree, QStringLiteral("新闻")));
    QVERIFY(childNamed(tree, QStringLiteral("体育")));
}

LORVIK_UI_TEST_MAIN(AccessibleNamesTest)
#include "AccessibleNamesTest.moc"
