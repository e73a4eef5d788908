/*
 * Checks the main window against its layout. Named controls must stand at fixed positions and
 * sizes, and sizes that follow the window must match formulas in twips. It also checks the fonts
 * and captions after Load, the two view buttons behaving as an exclusive checked pair, the tab
 * order, and the close confirmation. Each test builds its own LoadedWindow: open() shows it, while
 * build() followed by Load() is used where only the loaded state matters. The close tests answer
 * the message box in advance with answerNextMessageBox and then call close().
 */
#include <Dialogs.h>
#include <LoadedWindow.h>
#include <UiTestMain.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QWebEngineView>

using lorvik::frmMain;
using namespace lorvik::test;

class MainWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void controlsStandWhereTheLayoutPutsThem();
    void titleAndFontsAfterTheLoad();
    void viewButtonsArePushButtonsThatStayDown();
    void focusMovesInTheLayoutsOrder();
    void resizingFollowsTheRulesAndLeavesTheRestAlone();
    void cancellingTheCloseKeepsTheWindow();
    void confirmingTheCloseEndsTheRun();
};

void MainWindowTest::controlsStandWhereTheLayoutPutsThem()
{
    LoadedWindow loaded;
    QVERIFY(loaded.open());
    frmMain &window = *loaded.window;

    QCOMPARE(window.windowTitle(), QStringLiteral("Lorvik"));
    // The client area; frameGeometry below adds the window frame.
    QCOMPARE(window.size(), QSize(945, 574));
    QVERIFY(!window.windowIcon().isNull());

    // Left and top of every control; the sizes of those that never follow the window.
    struct Expected
    {
        const char *name;
        QRect rect; // in logical pixels, 15 twips to a pixel
        bool fixedSize;
    };
    // pos() is relative to each widget's parent, so controls inside a container give offsets
    // within it.
    const Expected expected[] = {
        {names::webads, {0, 0, 1287, 60}, true},    {names::picBar, {0, 60, 249, 31}, true},
        {names::img[0], {0, 4, 25, 25}, true},      {names::img[1], {30, 4, 25, 25}, true},
        {names::img[2], {70, 4, 25, 25}, true},     {names::img[3], {102, 4, 25, 25}, true},
        {names::img[4], {140, 4, 25, 25}, true},    {names::img[5], {168, 4, 25, 25}, true},
        {names::labcap, {256, 64, 473, 25}, false}, {names::wb, {160, 94, 633, 479}, false},
        {names::Frame1, {0, 96, 137, 25}, true},    {names::opt[0], {0, 0, 57, 25}, true},
        {names::opt[1], {80, 0, 57, 25}, true},     {names::TVList, {0, 120, 153, 449}, false},
        {names::lstSC, {0, 120, 153, 448}, false},  {names::Picture1, {688, 392, 25, 41}, true},
    };
    for (const Expected &e : expected) {
        QWidget *w = widget(&window, e.name);
        QCOMPARE(w->pos(), e.rect.topLeft());
        if (e.fixedSize)
            QCOMPARE(w->size(), e.rect.size());
    }
    // The sizes that follow the window: its outer size in twips less the fixed margins.
    const QSize outer = window.frameGeometry().size() * 15;
    QCOMPARE(widget(&window, names::TVList)->height(), qRound((outer.height() - 2275) / 15.0));
    QCOMPARE(widget(&window, names::wb)->size(),
             QSize(qRound((outer.width() - 2610) / 15.0), qRound((outer.height() - 1950) / 15.0)));
    QCOMPARE(widget(&window, names::labcap)->width(), qRound((outer.width() - 4170) / 15.0));
    // Only the tree's height follows the window; its width stays at 153.
    QCOMPARE(widget(&window, names::TVList)->width(), 153);
    QCOMPARE(widget(&window, names::labcap)->height(), 25);
}

void MainWindowTest::titleAndFontsAfterTheLoad()
{
    LoadedWindow loaded;
    frmMain &window = loaded.build();
    window.Load();
    auto *labcap = widget<QLabel>(&window, names::labcap);
    QCOMPARE(labcap->text(), QStringLiteral("Pelmara软件工作室"));
    QCOMPARE(labcap->alignment(), Qt::AlignCenter);
    QCOMPARE(labcap->font().family(), QStringLiteral("宋体"));
    QCOMPARE(labcap->font().pointSizeF(), 15.0);
    // "宋体" reaches a face that has the Chinese characters.
    QVERIFY(QFontMetrics(labcap->font()).inFontUcs4(U'软'));
    // opt[0] is the button that later shows the first caption.
    auto *all = widget<QPushButton>(&window, names::opt[0]);
    QCOMPARE(all->font().pointSizeF(), 11.25);
    QCOMPARE(all->font().family(), QStringLiteral("宋体"));
}

void MainWindowTest::viewButtonsArePushButtonsThatStayDown()
{
    LoadedWindow loaded;
    QVERIFY(loaded.open());
    frmMain &window = *loaded.window;
    auto *all = widget<QPushButton>(&window, names::opt[0]);
    auto *favourites = widget<QPushButton>(&window, names::opt[1]);
    QCOMPARE(all->text(), QStringLiteral("所有"));
    QCOMPARE(favourites->text(), QStringLiteral("收藏"));
    QTest::mouseClick(favourites, Qt::LeftButton);
    QVERIFY(favourites->isChecked());
    QVERIFY(!all->isChecked());
    // Together with the clicks around it, this shows the two buttons behave as an exclusive pair:
    // one is always down, and pressing it again does not release it.
    QTest::mouseClick(favourites, Qt::LeftButton); // pressing the selected one keeps it down
    QVERIFY(favourites->isChecked());
    QTest::mouseClick(all, Qt::LeftButton);
    QVERIFY(all->isChecked());
    QVERIFY(!favourites->isChecked());
}

void MainWindowTest::focusMovesInTheLayoutsOrder()
{
    LoadedWindow loaded;
    frmMain &window = loaded.build();
    window.Load();
    QStringList order;
    // The expected order of first arrival. Other widgets may sit between these in the chain
    // without counting.
    for (const char *name : {names::TVList, names::lstSC, names::opt[1], names::opt[0], names::wb,
                             names::webads, names::img[0], names::img[1], names::img[5]})
        order.append(QString::fromLatin1(name));
    // A web view takes the focus through the widget it renders into: count that as the view.
    auto nameOf = [&window](QWidget *w) {
        // Climbs to the first ancestor with an object name, so the web view's inner render widget
        // counts as wb.
        for (; w && w != &window; w = w->parentWidget())
            if (!w->objectName().isEmpty())
                return w->objectName();
        return QString();
    };
    QStringList seen;
    QWidget *w = widget(&window, names::TVList);
    // The focus chain is a cycle, so the walk is bounded to 500 steps. A name counts only the
    // first time it is met on a widget that accepts Tab focus.
    for (int steps = 0; steps < 500 && seen.size() < order.size(); ++steps) {
        const QString name = nameOf(w);
        if ((w->focusPolicy() & Qt::TabFocus) && order.contains(name) && !seen.contains(name))
            seen.append(name);
        w = w->nextInFocusChain();
    }
    QCOMPARE(seen, order);
    QCOMPARE(widget(&window, names::Picture1)->focusPolicy(), Qt::NoFocus);
}

void MainWindowTest::resizingFollowsTheRulesAndLeavesTheRestAlone()
{
    LoadedWindow loaded;
    QVERIFY(loaded.open());
    frmMain &window = *loaded.window;
    auto *tree = widget(&window, names::TVList);
    auto *wb = widget(&window, names::wb);
    auto *webads = widget(&window, names::webads);
    auto *labcap = widget(&window, names::labcap);

    window.resize(1200, 800);
    // Waits until the client width reaches 1200: the frame width is 1200 plus the frame's own
    // extra width.
    QTRY_COMPARE(window.frameGeometry().size().width(), 1200 + (window.frameGeometry().width() - window.width()));
    const QSize outer = window.frameGeometry().size() * 15;
    QCOMPARE(wb->size(), QSize(qRound((outer.width() - 2610) / 15.0), qRound((outer.height() - 1950) / 15.0)));
    QCOMPARE(webads->geometry(), QRect(0, 0, 1287, 60));
    QCOMPARE(wb->pos(), QPoint(160, 94));

    // So low that the tree and the pane stop following; the title label's width still follows.
    const int treeHeight = tree->height();
    const int wbHeight = wb->height();
    // A frame about 100 pixels high gives the tree formula (1500 - 2275) / 15, below zero, so the
    // tree and the pane keep the heights they had.
    window.resize(700, 100);
    QTRY_COMPARE(window.width(), 700);
    QCOMPARE(tree->height(), treeHeight);
    QCOMPARE(wb->height(), wbHeight);
    QCOMPARE(labcap->width(), qRound((window.frameGeometry().width() * 15 - 4170) / 15.0));
    QCOMPARE(webads->geometry(), QRect(0, 0, 1287, 60));

    // Taller again: everything follows once more.
    window.resize(700, 600);
    QTRY_COMPARE(window.height(), 600);
    // At 600 pixels the tree's height follows the frame height again.
    QCOMPARE(tree->height(), qRound((window.frameGeometry().height() * 15 - 2275) / 15.0));
}

void MainWindowTest::cancellingTheCloseKeepsTheWindow()
{
    LoadedWindow loaded;
    QVERIFY(loaded.open());
    frmMain &window = *loaded.window;
    QSignalSpy unloaded(&window, &frmMain::unloaded);

    SeenMessageBox seen;
    answerNextMessageBox(QMessageBox::Cancel, &seen);
    // close() returns false when the answer is Cancel. The window stays open, unloaded is never
    // emitted, and no config.ini is written.
    QVERIFY(!window.close());
    const QString differences =
        messageBoxDifferences(seen, {.title = QStringLiteral("提示"),
                                     .text = QStringLiteral("你确定要退出程序吗?"),
                                     .icon = QMessageBox::NoIcon,
                                     .buttons = QMessageBox::Ok | QMessageBox::Cancel,
                                     .defaultButton = QMessageBox::Ok,
                                     .buttonTexts = {{QStringLiteral("确定")}, {QStringLiteral("取消")}}});
    // messageBoxDifferences returns an empty string only when the title, text, icon, buttons,
    // default button and button texts all match.
    QVERIFY2(differences.isEmpty(), qPrintable(differences));
    QVERIFY(window.isVisible());
    QCOMPARE(unloaded.count(), 0);
    QVERIFY(!QFile::exists(loaded.folder.file(QStringLiteral("config.ini"))));
}

void MainWindowTest::confirmingTheCloseEndsTheRun()
{
    LoadedWindow loaded;
    QVERIFY(loaded.open());
    frmMain &window = *loaded.window;
    QSignalSpy unloaded(&window, &frmMain::unloaded);

    answerNextMessageBox(QMessageBox::Ok);
    QVERIFY(window.close());
    QCOMPARE(unloaded.count(), 1);
    QVERIFY(!window.isVisible());
}

LORVIK_UI_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
