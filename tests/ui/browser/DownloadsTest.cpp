// Downloads from the main pane of a real window: the save dialog, the file under the chosen name,
// the strip with its progress and "取消", the messages, the engine's "保存页面" and PDFs.
#include <BrowserTestKit.h>

#include <Dialogs.h>
#include <Downloads.h>
#include <ObjectNames.h>
#include <ReadingKit.h>
#include <ReliabilityKit.h>
#include <UiTestMain.h>
#include <WebProfile.h>
#include <WidgetLookup.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

using namespace lorvik;
using namespace lorvik::test;

namespace {

// cleanup fails if any collected warning contains this text, the engine's message when a profile
// is released while still in use.
const QByteArray ReleasedProfileWarning = "Release of profile requested";

// Random bytes, different on every call, so a saved file equal to them shows that exactly the
// served content was written.
QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

QByteArray html(const QByteArray &title, const QByteArray &body)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" +
           body + "</body></html>";
}

// A one-page PDF that says "Lorvik".
QByteArray onePagePdf()
{
    const QByteArray stream = "BT /F1 24 Tf 40 100 Td (Lorvik) Tj ET";
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    // The header is 9 bytes long, so the first object begins at offset 9.
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Each offset is taken before its object is appended, so it points at that object's "N 0
        // obj" line.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The count includes entry 0, the free-list head written on this line, so five objects give "0
    // 6".
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // startxref gives the byte offset at which the xref table begins.
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QStringList *g_warnings = nullptr;
QtMessageHandler g_previousHandler = nullptr;
// Warnings and worse are kept while g_warnings is set; every message is still passed on to the
// earlier handler.
void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_warnings && type != QtDebugMsg && type != QtInfoMsg)
        g_warnings->append(message);
    g_previousHandler(type, context, message);
}

} // namespace

// One window and one profile per test function, on an empty download folder; a message handler
// installed for the whole run lets cleanup fail a test whose teardown made the engine complain
// about its profile.
class DownloadsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void saveDialogStartsInTheDownloadFolderElseHome();
    void attachmentIsSavedUnderAChineseNameWithExactlyTheServedBytes();
    void cancellingTheDialogSavesNothing();
    void brokenConnectionIsToldAndLeavesNoFile();
    void folderThatCannotBeWrittenIsToldAndLeavesNothing();
    void progressShowsBesideTheTitleAndCancelLeavesNoFile();
    void savePageWritesTheFile();
    void pdfShowsInThePaneWithoutADialog();
    void pdfWithoutAViewerIsDownloaded();
    void hostileNamesOfferAPlainNameInTheDownloadFolder_data();
    void hostileNamesOfferAPlainNameInTheDownloadFolder();

private:
    // Opens the address in the main pane and waits until the engine is done with it.
    bool navigateAndWaitForDialog(const QUrl &url, const SaveAnswer &seen);
    // Found by object name each time it is asked for, so it follows whichever window init made
    // last.
    BrowserPane *wb() const { return widget<BrowserPane>(m_window.get(), names::wb); }
    // Removed and made again by init before every test, and deleted by the start-folder test.
    QString downloadFolder() const { return m_downloads.filePath(QStringLiteral("下载")); }

    TestHttpServer m_server;
    QTemporaryDir m_config;    // XDG_CONFIG_HOME, naming the download folder
    QTemporaryDir m_downloads; // holds the download folder "下载"
    ProgramFolderFixture m_folder;
    // Each test gets its own profile, and the window uses it, so its downloadRequested signal sees
    // only that test's downloads.
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<frmMain> m_window;
    QStringList m_warnings;
};

void DownloadsTest::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.page("/page.html", html("存页测试", "<h1>存页测试</h1><p>今天的新闻。</p>"));
    // The handler stays for the whole run; g_previousHandler keeps the earlier one so output is
    // still printed.
    g_warnings = &m_warnings;
    g_previousHandler = qInstallMessageHandler(recordWarnings);

    // The user's download folder, as the desktop names it in user-dirs.dirs. Set once, before the
    // browser engine starts its threads, which read the environment.
    QVERIFY(m_config.isValid() && m_downloads.isValid());
    // The file is written before XDG_CONFIG_HOME points at its folder, so anything reading the
    // variable afterwards finds the file.
    QFile dirs(m_config.filePath(QStringLiteral("user-dirs.dirs")));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(downloadFolder()) + "\"\n");
    dirs.close();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
}

void DownloadsTest::init()
{
    // Starting from an empty folder lets strayFiles report exactly what this test left behind.
    QVERIFY(QDir(downloadFolder()).removeRecursively() && QDir().mkpath(downloadFolder()));
    m_warnings.clear();
    m_profile = std::make_unique<QWebEngineProfile>();
    // The window is built on this test's profile with no ad page, and its home page is the page
    // that the save test saves.
    m_window = std::make_unique<frmMain>(frmMain::Options{.programFolder = m_folder.path(),
                                                          .homePage = m_server.url("/page.html"),
                                                          .adPage = {},
                                                          .trayIcon = false,
                                                          .profile = m_profile.get()});
    m_window->Load();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void DownloadsTest::cleanup()
{
    closeModals();
    // The window goes before the profile, since its pages use that profile.
    m_window.reset();
    m_profile.reset();
    // The warning check runs after both are gone, so it also catches messages from the teardown
    // itself; on failure it prints every collected warning.
    QVERIFY2(!m_warnings.join(u'\n').contains(QLatin1String(ReleasedProfileWarning)),
             qPrintable(m_warnings.join(u'\n')));
}

// Returns as soon as the save dialog has been asked, or false after 30 s; it does not wait for the
// download to finish.
bool DownloadsTest::navigateAndWaitForDialog(const QUrl &url, const SaveAnswer &seen)
{
    wb()->Navigate(url.toString());
    return waitUntil([&] { return seen.asked; }, 30000);
}

void DownloadsTest::saveDialogStartsInTheDownloadFolderElseHome()
{
    // The start folder is the download folder while it exists and falls back to home once it is
    // gone; the last check shows it is never the program folder.
    QCOMPARE(Downloads::startFolder(), downloadFolder());
    QVERIFY(QDir(downloadFolder()).removeRecursively());
    QCOMPARE(Downloads::startFolder(), QDir::homePath());
    QVERIFY(Downloads::startFolder() != m_folder.path());
}

void DownloadsTest::attachmentIsSavedUnderAChineseNameWithExactlyTheServedBytes()
{
    // 300 KiB of random bytes, large enough that the data arrives in more than one piece.
    const QByteArray bytes = noise(300 * 1024);
    m_server.page("/files/report.bin", bytes, "application/octet-stream");
    // no-store keeps the engine from serving a cached body, since another test serves different
    // bytes under the same path.
    m_server.headers(
        "/files/report.bin",
        "Content-Disposition: attachment; filename=\"report.bin\"\r\nCache-Control: no-store\r\n");
    SaveAnswer seen;
    answerSaveDialog(&seen, QStringLiteral("剪报附件.bin"));
    SeenMessageBox told;
    // The end message is answered with OK, waiting up to 60 s for it to appear.
    answerNextMessageBox(QMessageBox::Ok, &told, 60000);

    QVERIFY2(navigateAndWaitForDialog(m_server.url("/files/report.bin"), seen), "no save dialog");
    QCOMPARE(seen.folder, downloadFolder());
    // The dialog offers the name from the header; the file is then saved under the name the test
    // chose.
    QCOMPARE(seen.suggested, QStringLiteral("report.bin"));
    QVERIFY2(waitUntil([&] { return told.seen; }, 60000), "no message at the end of the download");
    const QString saved = QDir(downloadFolder()).filePath(QStringLiteral("剪报附件.bin"));
    QCOMPARE(told.title, QStringLiteral("提示"));
    QVERIFY2(told.text.startsWith(QStringLiteral("下载完成")) && told.text.contains(saved),
             qPrintable(told.text));
    QVERIFY(readAll(saved) == bytes);
    // Only the finished file may remain, with no partial or temporary file beside it.
    QCOMPARE(strayFiles(downloadFolder(), {}), QStringList{QStringLiteral("剪报附件.bin")});
}

void DownloadsTest::cancellingTheDialogSavesNothing()
{
    // No attachment header here; the type alone makes the engine offer the file as a download.
    m_server.page("/files/notice.zip", noise(50 * 1024), "application/zip");
    // Watched from inside the signal, while the engine still holds the request.
    QPointer<QWebEngineDownloadRequest> request;
    connect(m_profile.get(), &QWebEngineProfile::downloadRequested, this,
            [&request](QWebEngineDownloadRequest *asked) { request = asked; });
    SaveAnswer seen;
    // An empty answer refuses the dialog.
    answerSaveDialog(&seen, QString());
    QVERIFY2(navigateAndWaitForDialog(m_server.url("/files/notice.zip"), seen), "no save dialog");
    // The engine drops a request nobody accepted.
    QTRY_VERIFY2_WITH_TIMEOUT(!request || request->state() == QWebEngineDownloadRequest::DownloadCancelled,
                              "the engine kept the refused download", 30000);
    QCOMPARE(strayFiles(downloadFolder(), {}), QStringList());
    QVERIFY(!QApplication::activeModalWidget());
    // A refused download must not show the download strip.
    QVERIFY(!widget(m_window.get(), "downloadStrip")->isVisible());
}

void DownloadsTest::brokenConnectionIsToldAndLeavesNoFile()
{
    m_server.page("/files/broken.bin", noise(1024 * 1024), "application/octet-stream");
    m_server.headers("/files/broken.bin", "Content-Disposition: attachment; filename=\"broken.bin\"\r\n"
                                          "Cache-Control: no-store\r\n");
    // The server stops after 100 KiB of the 1 MiB body, breaking the connection mid-download.
    m_server.cutOff("/files/broken.bin", 100 * 1024);
    SaveAnswer seen;
    answerSaveDialog(&seen, QStringLiteral("断开的下载.bin"));
    SeenMessageBox told;
    answerNextMessageBox(QMessageBox::Ok, &told, 120000);

    QVERIFY2(navigateAndWaitForDialog(m_server.url("/files/broken.bin"), seen), "no save dialog");
    QVERIFY2(waitUntil([&] { return told.seen; }, 120000), "no message when the connection broke");
    QCOMPARE(told.title, QStringLiteral("提示"));
    QVERIFY2(told.text.startsWith(QStringLiteral("下载失败")) &&
                 told.text.contains(QStringLiteral("网络连接中断")),
             qPrintable(told.text));
    // QTRY allows for a partial file that is removed only after the message.
    QTRY_COMPARE_WITH_TIMEOUT(strayFiles(downloadFolder(), {}), QStringList(), 30000);
}

void DownloadsTest::folderThatCannotBeWrittenIsToldAndLeavesNothing()
{
    m_server.page("/files/report.bin", noise(10 * 1024), "application/octet-stream");
    m_server.headers(
        "/files/report.bin",
        "Content-Disposition: attachment; filename=\"report.bin\"\r\nCache-Control: no-store\r\n");
    const QString locked = QDir(downloadFolder()).filePath(QStringLiteral("只读"));
    QVERIFY(QDir().mkdir(locked));
    // ReadOnlyFolder makes the folder read-only; effective() false means the file system still
    // lets this user write there, so the test is skipped.
    ReadOnlyFolder readOnly(locked);
    if (!readOnly.effective())
        QSKIP("this file system lets root write into a read-only folder");
    SaveAnswer seen;
    // The answer is a full path inside the locked folder, not just a name in the download folder.
    answerSaveDialog(&seen, locked + QStringLiteral("/报告.bin"));
    SeenMessageBox told;
    answerNextMessageBox(QMessageBox::Ok, &told, 60000);

    QVERIFY2(navigateAndWaitForDialog(m_server.url("/files/report.bin"), seen), "no save dialog");
    QVERIFY2(waitUntil([&] { return told.seen; }, 60000), "no message when the folder refused the file");
    QVERIFY2(told.text.startsWith(QStringLiteral("下载失败")) &&
                 told.text.contains(QStringLiteral("没有写入这个文件夹的权限")),
             qPrintable(told.text));
    // Nothing may be left in the locked folder, not even a partial file.
    QCOMPARE(strayFiles(locked, {}), QStringList());
}

void DownloadsTest::progressShowsBesideTheTitleAndCancelLeavesNoFile()
{
    // Two of twenty megabytes come at once; the rest never does until the download is cancelled.
    m_server.page("/files/edition.zip", noise(20 * 1024 * 1024), "application/zip");
    // Only the first 2 MiB are sent, which keeps the download open long enough to see the strip
    // and press its button.
    m_server.cutOff("/files/edition.zip", 2 * 1024 * 1024, 120000);
    SaveAnswer seen;
    answerSaveDialog(&seen, QStringLiteral("电子版.zip"));
    QVERIFY2(navigateAndWaitForDialog(m_server.url("/files/edition.zip"), seen), "no save dialog");

    auto *strip = widget(m_window.get(), "downloadStrip");
    auto *progress = m_window->findChild<QProgressBar *>(QStringLiteral("downloadProgress"));
    auto *cancel = m_window->findChild<QPushButton *>(QStringLiteral("downloadCancel"));
    QVERIFY(strip && progress && cancel);
    // A value above zero shows the bar is moving, not just shown empty.
    QTRY_VERIFY2_WITH_TIMEOUT(strip->isVisible() && progress->value() > 0, "no progress shown", 30000);
    QCOMPARE(cancel->text(), QStringLiteral("取消"));
    // The strip lies in the title row, above the page and clear of it.
    const QRect onWindow(strip->mapTo(m_window.get(), QPoint(0, 0)), strip->size());
    QVERIFY(!onWindow.intersects(wb()->geometry()));
    QVERIFY(m_window->rect().contains(onWindow));
    // While the download runs, no file under the final name may exist yet.
    QVERIFY(!strayFiles(downloadFolder(), {}).contains(QStringLiteral("电子版.zip")));

    QTest::mouseClick(cancel, Qt::LeftButton);
    // After the cancel the strip must hide and any partial file must vanish; both are polled
    // because each can lag behind the click.
    QTRY_VERIFY2_WITH_TIMEOUT(!strip->isVisible(), "the strip stayed after the cancel", 30000);
    QTRY_COMPARE_WITH_TIMEOUT(strayFiles(downloadFolder(), {}), QStringList(), 30000);
    QVERIFY(!QApplication::activeModalWidget());
}

void DownloadsTest::savePageWritesTheFile()
{
    // The page must be fully loaded before saving, or the saved file could miss its content.
    QTRY_VERIFY_WITH_TIMEOUT(wb()->title() == QStringLiteral("存页测试") &&
                                 evaluate(wb(), QStringLiteral("document.readyState")).toString() ==
                                     QLatin1String("complete"),
                             30000);
    SaveAnswer seen;
    answerSaveDialog(&seen, QStringLiteral("今天的报纸.mhtml"));
    SeenMessageBox told;
    answerNextMessageBox(QMessageBox::Ok, &told, 60000);
    // The page has to have seen the mouse before the right click, so that the engine opens its own
    // context menu for the page.
    QVERIFY2(pageTakesMouse(wb(), QPoint(200, 200)), "the page never saw the mouse move over it");
    // The menu answer is arranged before the click, so the menu entry is chosen as soon as the
    // menu appears.
    answerNextMenu(QStringLiteral("保存页面"));
    QTest::mouseClick(wb()->focusProxy(), Qt::RightButton, {}, QPoint(200, 200));

    QVERIFY2(waitUntil([&] { return seen.asked; }, 30000), "no save dialog");
    QCOMPARE(seen.folder, downloadFolder());
    // The offered name comes from the page's title with the .mhtml extension.
    QCOMPARE(seen.suggested, QStringLiteral("存页测试.mhtml"));
    QVERIFY2(waitUntil([&] { return told.seen; }, 60000), "no message at the end of the save");
    QVERIFY2(told.text.startsWith(QStringLiteral("下载完成")), qPrintable(told.text));
    const QByteArray saved = readAll(QDir(downloadFolder()).filePath(QStringLiteral("今天的报纸.mhtml")));
    // The two markers show a MIME multipart archive; on failure the first 300 bytes are printed.
    QVERIFY2(saved.contains("MIME-Version: 1.0") && saved.contains("multipart/related"),
             saved.left(300).constData());
    QCOMPARE(strayFiles(downloadFolder(), {}), QStringList{QStringLiteral("今天的报纸.mhtml")});
}

void DownloadsTest::pdfShowsInThePaneWithoutADialog()
{
    m_server.page("/files/edition.pdf", onePagePdf(), "application/pdf");
    int requested = 0;
    // Counts download requests on the test's profile; an embedded viewer must not cause any.
    connect(m_profile.get(), &QWebEngineProfile::downloadRequested, this, [&requested] { ++requested; });
    QSignalSpy loaded(wb(), &QWebEngineView::loadFinished);
    const QUrl pdf = m_server.url("/files/edition.pdf");
    wb()->Navigate(pdf.toString());
    // loadFinished's first argument is the success flag, so the last signal must report a
    // successful load.
    QTRY_VERIFY2_WITH_TIMEOUT(wb()->url() == pdf && !loaded.isEmpty() && loaded.last().first().toBool(),
                              "the PDF did not load in the pane", 30000);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(requested, 0);
    // The engine's viewer holds the document.
    QCOMPARE(evaluate(wb(), QStringLiteral("document.contentType")).toString(),
             QStringLiteral("application/pdf"));
}

void DownloadsTest::pdfWithoutAViewerIsDownloaded()
{
    // The viewer is turned off only on this pane's settings, so the same PDF response must now
    // become a download.
    wb()->settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    const QByteArray pdf = onePagePdf();
    m_server.page("/files/edition.pdf", pdf, "application/pdf");
    SaveAnswer seen;
    answerSaveDialog(&seen, QStringLiteral("电子版.pdf"));
    SeenMessageBox told;
    answerNextMessageBox(QMessageBox::Ok, &told, 60000);
    QVERIFY2(navigateAndWaitForDialog(m_server.url("/files/edition.pdf"), seen), "no save dialog");
    // With no attachment header the offered name comes from the last part of the address.
    QCOMPARE(seen.suggested, QStringLiteral("edition.pdf"));
    QVERIFY2(waitUntil([&] { return told.seen; }, 60000), "no message at the end of the download");
    QCOMPARE(readAll(QDir(downloadFolder()).filePath(QStringLiteral("电子版.pdf"))), pdf);
}

// Names a server or a page suggests, meant to place a file elsewhere or to hide what it is.
void DownloadsTest::hostileNamesOfferAPlainNameInTheDownloadFolder_data()
{
    // The columns stand for two sources of a name, a server header or a page's download link; each
    // row uses one of them.
    QTest::addColumn<QByteArray>("disposition"); // the Content-Disposition header, or none
    QTest::addColumn<QByteArray>("link");        // a link the page's own script clicks, or none
    QTest::addColumn<QString>("part");           // what the offered name must still hold

    const QByteArray attachment = "attachment; ";
    QTest::newRow("parent folders") << attachment + "filename=\"../.config/autostart/evil.desktop\""
                                    << QByteArray() << QStringLiteral("evil");
    QTest::newRow("absolute") << attachment + "filename=\"/etc/cron.d/evil.sh\"" << QByteArray()
                              << QStringLiteral("evil");
    QTest::newRow("backslashes") << attachment + "filename=\"..\\..\\.config\\evil.bat\"" << QByteArray()
                                 << QStringLiteral("evil");
    QTest::newRow("encoded dots and slash")
        << attachment + "filename*=UTF-8''%2e%2e%2f%2e%2e%2f.config%2fevil.txt" << QByteArray()
        << QStringLiteral("evil");
    QTest::newRow("control characters") << attachment + "filename*=UTF-8''a%0Ab%1B%5B31m%07%C2%9Bevil.txt"
                                        << QByteArray() << QStringLiteral("evil");
    QTest::newRow("resource prefix") << attachment + "filename=\":evil.txt\"" << QByteArray()
                                     << QStringLiteral("evil");
    // An empty part makes the contains check pass for any name, so only the general rules judge
    // this row.
    QTest::newRow("only dots") << attachment + "filename=\"..\"" << QByteArray() << QString();
    // 404 bytes of name exceed the 255-byte limit checked in the test, so the offered name must be
    // shortened yet keep ".pdf".
    QTest::newRow("very long") << attachment + "filename=\"" + QByteArray(400, 'e') + ".pdf\"" << QByteArray()
                               << QStringLiteral(".pdf");
    // The name comes from the download attribute of a link that the page clicks by script.
    QTest::newRow("page link") << QByteArray() << QByteArray("../../.config/autostart/evil.desktop")
                               << QStringLiteral("evil");
}

void DownloadsTest::hostileNamesOfferAPlainNameInTheDownloadFolder()
{
    QFETCH(QByteArray, disposition);
    QFETCH(QByteArray, link);
    QFETCH(QString, part);
    m_server.page("/files/data.bin", noise(4 * 1024), "application/octet-stream");
    // Without a disposition the header is left out entirely and only the cache rule remains.
    m_server.headers("/files/data.bin",
                     (disposition.isEmpty() ? QByteArray() : "Content-Disposition: " + disposition + "\r\n") +
                         "Cache-Control: no-store\r\n");
    // The link page is always registered but only visited when the row has a link.
    m_server.page("/link.html", html("链接", "<a id=\"get\" href=\"/files/data.bin\" download=\"" + link +
                                                 "\">下载</a><script>document.getElementById('get').click()"
                                                 "</script>"));
    SaveAnswer seen;
    // The dialog is refused; only the offered folder and name are checked.
    answerSaveDialog(&seen, QString());
    const QByteArray page = link.isEmpty() ? "/files/data.bin" : "/link.html";
    QVERIFY2(navigateAndWaitForDialog(m_server.url(page), seen), "no save dialog");

    QCOMPARE(seen.folder, downloadFolder());
    const QString name = seen.suggested;
    // The offered name must be a single plain component: not empty, with no separator of either
    // kind.
    QVERIFY2(!name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\'), qPrintable(name));
    // Leading dots would hide the file; trailing dots or spaces make names that some file systems
    // change.
    QVERIFY2(!name.startsWith(u'.') && !name.endsWith(u'.') && !name.endsWith(u' '), qPrintable(name));
    for (const QChar c : name)
        QVERIFY2(c.category() != QChar::Other_Control, qPrintable(QString::number(c.unicode(), 16)));
    QVERIFY2(name.toUtf8().size() <= 255, qPrintable(QString::number(name.toUtf8().size())));
    QVERIFY2(name.contains(part), qPrintable(name));
    // Joining the name to the folder must already be a clean path, so no "..", "." or empty
    // component could move the file elsewhere.
    QVERIFY2(QDir(downloadFolder()).filePath(name) == QDir::cleanPath(QDir(downloadFolder()).filePath(name)),
             qPrintable(name));
}

LORVIK_UI_TEST_MAIN(DownloadsTest)
#include "DownloadsTest.moc"
