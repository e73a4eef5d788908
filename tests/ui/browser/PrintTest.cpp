/*
 * Drives a loaded main window against a local HTTP server that serves small news pages. The tests
 * save a page as a PDF through the page's context menu, with its content checked by pdftotext.
 * They also cover the warning shown when the target folder is read-only, Ctrl+P opening the print
 * dialog, and the thin progress line and title-row text shown while a delayed page loads.
 * initTestCase serves the pages and makes a temporary home with a Documents folder. Each test gets
 * a new window whose home page has finished loading, and cleanup answers any prompt raised when
 * that window closes.
 */
#include <BrowserPane.h>
#include <Dialogs.h>
#include <LoadedWindow.h>
#include <PagePrint.h>
#include <ReadingKit.h>
#include <ProgramRun.h>
#include <TestHttpServer.h>
#include <UiTestMain.h>
#include <frmMain.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrintDialog>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineScript>

#include <memory>

using namespace lorvik;
using namespace lorvik::test;

namespace {

// The one limit for every wait on the browser engine, 30 seconds.
constexpr int PageTimeoutMs = 30000;
// The title of /news; the save dialog must suggest this title plus ".pdf" as the file name.
const QString PageTitle = QStringLiteral("示例日报：今日要闻");
// The page's heading, looked for in the PDF's extracted text to prove the page's content was
// written, not just a file.
const QString PageText = QStringLiteral("长江沿线湿地生态修复取得新进展");

// Every served page has the same heading and paragraph; only the title differs, and tests use it
// to tell pages apart.
QByteArray newsPage(const QString &title)
{
    return "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" + title.toUtf8() +
           "</title></head><body><h1>" + PageText.toUtf8() + "</h1><p>" +
           QStringLiteral("本报讯 今年以来，沿江各地持续推进生态环境保护修复工作。").toUtf8() + "</p></body></html>";
}

// The text of a PDF, as poppler's pdftotext reads it.
QString pdfText(const QString &path)
{
    // pdftotext writes UTF-8 text to standard output ("-"); if it is missing or runs past 60
    // seconds the result is empty, so the contains check fails and prints that empty text.
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                                 QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000))
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

} // namespace

class PrintTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void savesThePageAsAPdfUnderItsTitle();
    void aPdfThatCannotBeWrittenSaysWhyAndLeavesNothing();
    void ctrlPOpensThePrintDialog();
    void aThinLineAndTheTitleRowShowThatAPageIsLoading();

private:
    bool openPage(const QByteArray &path);
    // Chooses "另存为 PDF…" in the page's menu, answering the save dialog with name.
    void savePdfAs(SaveAnswer *seen, const QString &name);
    // Looks the PagePrint object up among the pane's descendants, so the tests reach it without a
    // direct accessor.
    PagePrint *print() const { return m_w->wb()->findChild<PagePrint *>(); }

    TestHttpServer m_server;
    QTemporaryDir m_home;
    // Made once on the temporary home; the PDF test expects the save dialog to open in that home's
    // Documents folder.
    std::unique_ptr<UserFolders> m_folders;
    std::unique_ptr<LoadedWindow> m_w;
};

void PrintTest::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.page("/home", newsPage(QStringLiteral("home")));
    m_server.page("/ad", newsPage(QStringLiteral("ad")));
    m_server.page("/news", newsPage(PageTitle));
    m_server.page("/slow", newsPage(QStringLiteral("slow")));
    // A reader's home with a documents folder, where the PDF's dialog starts.
    QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("Documents")));
    m_folders = std::make_unique<UserFolders>(m_home.path());
}

void PrintTest::init()
{
    m_w = std::make_unique<LoadedWindow>();
    QVERIFY(m_w->open({.homePage = m_server.url("/home"), .adPage = m_server.url("/ad")}));
    m_w->window->activateWindow();
    // Key clicks such as Ctrl+P go to the window, so it must be active before any test starts.
    QVERIFY(QTest::qWaitForWindowActive(m_w->window.get()));
    // Each test starts only once the home page has loaded and stopped loading, so later waits see
    // only their own navigation.
    QTRY_VERIFY_WITH_TIMEOUT(m_w->wb()->title() == QStringLiteral("home") && !m_w->wb()->isLoading(),
                             PageTimeoutMs);
}

void PrintTest::cleanup()
{
    // The window can be missing if init failed; the Ok answer is armed before close so a box
    // raised by closing cannot block cleanup.
    if (m_w && m_w->window) {
        answerNextMessageBox(QMessageBox::Ok);
        m_w->window->close();
    }
    m_w.reset();
}

bool PrintTest::openPage(const QByteArray &path)
{
    m_w->wb()->Navigate(m_server.url(path).toString());
    // Both the URL and the finished load are required; it returns false after the timeout so
    // callers can QVERIFY it.
    return QTest::qWaitFor([&] { return m_w->wb()->url() == m_server.url(path) && !m_w->wb()->isLoading(); },
                           PageTimeoutMs);
}

void PrintTest::savePdfAs(SaveAnswer *seen, const QString &name)
{
    // The answer is armed before the menu opens, because the save dialog is modal and would
    // otherwise stall the test.
    answerSaveDialog(seen, name);
    BrowserPane *wb = m_w->wb();
    // A point horizontally centred, 30 pixels above the pane's bottom, where the right-click
    // lands.
    const QPoint at(wb->width() / 2, wb->height() - 30);
    QVERIFY2(pageTakesMouse(wb, at), "the page never saw the mouse move over it");
    answerNextMenu(QStringLiteral("另存为 PDF…"));
    // The right-click goes to the focus proxy, the widget that takes the pane's input.
    QTest::mouseClick(wb->focusProxy(), Qt::RightButton, {}, at);
    // Done only once the save dialog was seen and answered; the save itself finishes later.
    QTRY_VERIFY_WITH_TIMEOUT(seen->asked, PageTimeoutMs);
}

void PrintTest::savesThePageAsAPdfUnderItsTitle()
{
    QVERIFY(openPage("/news"));
    QTemporaryDir target;
    const QString path = target.filePath(QStringLiteral("今日要闻.pdf"));
    QSignalSpy saved(print(), &PagePrint::pdfSaved);
    SaveAnswer seen;
    savePdfAs(&seen, path);

    QCOMPARE(seen.folder, QDir(m_home.filePath(QStringLiteral("Documents"))).absolutePath());
    QCOMPARE(seen.suggested, PageTitle + QStringLiteral(".pdf"));
    // pdfSaved must fire exactly once, with the chosen path as its first argument.
    QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, PageTimeoutMs);
    QCOMPARE(saved.first().first().toString(), path);
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // Every PDF file begins with the bytes "%PDF-".
    QVERIFY(pdf.read(5) == "%PDF-");
    const QString text = pdfText(path);
    QVERIFY2(text.contains(PageText), qPrintable(text.left(300)));
    // Hidden files are listed too, so no leftover temporary file can pass this check.
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("今日要闻.pdf")});
}

void PrintTest::aPdfThatCannotBeWrittenSaysWhyAndLeavesNothing()
{
    QVERIFY(openPage("/news"));
    QTemporaryDir target;
    const ReadOnlyFolder readOnly(target.path());
    // When the folder stays writable, as it can for some users or file systems, the failure cannot
    // be produced, so the test is skipped.
    if (!readOnly.effective())
        QSKIP("this file system lets the test's user write into a read-only folder");

    SeenMessageBox told;
    // Armed before saving with its own 60-second limit; it answers Ok and records the box's title,
    // icon and text in told.
    answerNextMessageBox(QMessageBox::Ok, &told, 60000);
    SaveAnswer seen;
    savePdfAs(&seen, target.filePath(QStringLiteral("报纸.pdf")));
    QTRY_VERIFY_WITH_TIMEOUT(told.seen, PageTimeoutMs);
    QCOMPARE(told.title, QStringLiteral("提示"));
    QCOMPARE(told.icon, QMessageBox::Warning);
    QVERIFY2(told.text.contains(QStringLiteral("没有保存")) && told.text.contains(QStringLiteral("原因")),
             qPrintable(told.text));
    // After the failure the folder must hold nothing at all, not even a partial or hidden file.
    QVERIFY(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

void PrintTest::ctrlPOpensThePrintDialog()
{
    QVERIFY(openPage("/news"));
    QString title;
    bool printDialog = false;
    onNextModal(
        [&](QWidget *w) {
            printDialog = qobject_cast<QPrintDialog *>(w) != nullptr;
            title = w->windowTitle();
            // Rejecting cancels the dialog so nothing is printed.
            static_cast<QDialog *>(w)->reject();
        },
        PageTimeoutMs);
    QTest::keyClick(m_w->window.get(), Qt::Key_P, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(printDialog, PageTimeoutMs);
    QCOMPARE(title, QStringLiteral("打印"));
    // Cancelled: nothing prints, and the key opens the dialog again.
    QVERIFY(eventsHandled());
    printDialog = false;
    onNextModal([&](QWidget *w) { printDialog = qobject_cast<QPrintDialog *>(w) != nullptr;
                                  static_cast<QDialog *>(w)->reject(); },
                PageTimeoutMs);
    QTest::keyClick(m_w->window.get(), Qt::Key_P, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(printDialog, PageTimeoutMs);
}

void PrintTest::aThinLineAndTheTitleRowShowThatAPageIsLoading()
{
    BrowserPane *wb = m_w->wb();
    auto *line = m_w->widget<QProgressBar>("loadProgress");
    auto *loading = m_w->widget<QLabel>("loadingText");
    QTRY_VERIFY_WITH_TIMEOUT(!line->isVisible() && !loading->isVisible(), PageTimeoutMs);
    // Taken before the load so the checks can prove the indicators never move or shrink the pane.
    const QRect pane = wb->geometry();

    // An 8-second delay keeps the page loading long enough to see both indicators.
    m_server.delay("/slow", 8000);
    wb->Navigate(m_server.url("/slow").toString());
    QTRY_VERIFY_WITH_TIMEOUT(line->isVisible() && loading->isVisible(), PageTimeoutMs);
    QCOMPARE(loading->text(), QStringLiteral("正在载入…"));
    // The label's content area must be at least as wide as the text, so it is not cut off.
    QVERIFY2(loading->contentsRect().width() >= loading->fontMetrics().horizontalAdvance(loading->text()),
             "the title row's loading text is shown whole");
    QCOMPARE(line->accessibleName(), QStringLiteral("载入进度"));
    // Over the pane's top edge, within its width, and the page where it was.
    QCOMPARE(line->geometry().top(), pane.top());
    QCOMPARE(line->geometry().width(), pane.width());
    // The line lies over the pane's top edge, full width, no more than 4 pixels high.
    QVERIFY(line->height() <= 4);
    QCOMPARE(wb->geometry(), pane);

    QTRY_VERIFY_WITH_TIMEOUT(wb->title() == QStringLiteral("slow") && !wb->isLoading(), PageTimeoutMs);
    // Once the slow page has loaded, both indicators must go away again.
    QTRY_VERIFY_WITH_TIMEOUT(!line->isVisible() && !loading->isVisible(), PageTimeoutMs);
    QCOMPARE(wb->geometry(), pane);
}

LORVIK_UI_TEST_MAIN(PrintTest)
#include "PrintTest.moc"
