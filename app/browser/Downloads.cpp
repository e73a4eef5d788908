#include "Downloads.h"

#include "PaneHost.h"

#include "Logging.h"
#include "Messages.h"

#include <AtomicFile.h>
#include <DownloadName.h>
#include <ProgramFolder.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace lorvik {

namespace {

const QString CancelCaption = QStringLiteral("取消");
const QString RunningText = QStringLiteral("下载：%1");
const QString RunningManyText = QStringLiteral("下载（共 %1 个）：%2");
const QString DoneText = QStringLiteral("下载完成，文件已保存为：\n%1");
const QString FailedText = QStringLiteral("下载失败，文件没有保存：\n%1\n\n原因：%2");

// The strip at the right end of the title row, in logical pixels.
constexpr int StripWidth = 330;
constexpr int NameWidth = 150;
constexpr int ProgressWidth = 100;

// Why a download failed, as the reader is told it.
const char *const WriteFailed = "写入文件时出错";
const char *const NoPermission = "没有写入这个文件夹的权限";
const char *const DiskFull = "磁盘空间不足";
const char *const NameTooLong = "文件名太长";
const char *const Blocked = "文件被系统拦截";
const char *const Incomplete = "收到的文件不完整";
const char *const ConnectionBroken = "网络连接中断";
const char *const NoServer = "无法连接服务器";
const char *const UnknownReason = "原因不明";

// The engine's reasons for giving up a download.
struct ReasonText
{
    QWebEngineDownloadRequest::DownloadInterruptReason reason;
    const char *text;
};
constexpr ReasonText InterruptReasons[] = {
    {QWebEngineDownloadRequest::FileFailed, WriteFailed},
    {QWebEngineDownloadRequest::FileTransientError, WriteFailed},
    {QWebEngineDownloadRequest::FileAccessDenied, NoPermission},
    {QWebEngineDownloadRequest::FileNoSpace, DiskFull},
    {QWebEngineDownloadRequest::FileTooLarge, "文件太大，这个磁盘存不下"},
    {QWebEngineDownloadRequest::FileNameTooLong, NameTooLong},
    {QWebEngineDownloadRequest::FileVirusInfected, Blocked},
    {QWebEngineDownloadRequest::FileBlocked, Blocked},
    {QWebEngineDownloadRequest::FileSecurityCheckFailed, Blocked},
    {QWebEngineDownloadRequest::FileTooShort, Incomplete},
    {QWebEngineDownloadRequest::FileHashMismatch, Incomplete},
    {QWebEngineDownloadRequest::NetworkFailed, ConnectionBroken},
    {QWebEngineDownloadRequest::NetworkDisconnected, ConnectionBroken},
    {QWebEngineDownloadRequest::NetworkTimeout, "网络连接超时"},
    {QWebEngineDownloadRequest::NetworkServerDown, NoServer},
    {QWebEngineDownloadRequest::ServerUnreachable, NoServer},
    {QWebEngineDownloadRequest::NetworkInvalidRequest, "下载地址无效"},
    {QWebEngineDownloadRequest::ServerFailed, "服务器出错"},
    {QWebEngineDownloadRequest::ServerBadContent, "服务器上没有这个文件"},
    {QWebEngineDownloadRequest::ServerUnauthorized, "服务器要求先登录"},
    {QWebEngineDownloadRequest::ServerCertProblem, "服务器的证书有问题"},
    {QWebEngineDownloadRequest::ServerForbidden, "服务器拒绝下载"},
    // The server ended the answer before the length it announced: the connection broke off. The
    // engine reports it under a number of its own that the enumeration does not name.
    {QWebEngineDownloadRequest::DownloadInterruptReason(38), ConnectionBroken},
};

QString interruptReasonText(QWebEngineDownloadRequest::DownloadInterruptReason reason)
{
    for (const ReasonText &r : InterruptReasons)
        if (r.reason == reason)
            return QString::fromUtf8(r.text);
    return QString::fromUtf8(UnknownReason);
}

// The name the download would have by itself: the one the server or the page gave it.
QString suggestedName(const QWebEngineDownloadRequest *request)
{
    const QString name = request->suggestedFileName();
    return name.isEmpty() ? request->downloadFileName() : name;
}

// Makes an empty hidden file in the folder, under a name no other download uses, for the engine to
// write into: its path, or empty text with the reason in *why.
QString reservePartialFile(const QString &folder, QString *why)
{
    QByteArray path = QFile::encodeName(folder + QStringLiteral("/.lorvik-XXXXXX.part"));
    const int fd = ::mkstemps(path.data(), 5);
    if (fd < 0) {
        *why = WriteResult::failed(errno).readerReason();
        return {};
    }
    ::close(fd);
    return QFile::decodeName(path);
}

// Removes the partial file and whatever the engine made beside it under names that begin with it.
void removePartialFiles(const QString &partial)
{
    const QFileInfo info(partial);
    const QDir folder = info.absoluteDir();
    const QStringList names =
        folder.entryList({info.fileName() + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        QFile::remove(folder.filePath(name));
}

} // namespace

struct Downloads::Download
{
    QPointer<QWebEngineDownloadRequest> request;
    quint32 id = 0;
    QUrl url;
    QString target;  // the name the reader chose
    QString partial; // where the engine writes until the file is whole
};

Downloads::Downloads(QWebEngineProfile *profile, QList<QWebEnginePage *> pages, PaneHost *host,
                     QWidget *window)
    : QObject(window), m_pages(std::move(pages)), m_window(window)
{
    m_strip = new QWidget(window);
    m_strip->setObjectName(QStringLiteral("downloadStrip"));
    m_strip->setAccessibleName(QStringLiteral("下载"));
    m_strip->setFont(QApplication::font());
    m_strip->hide();
    m_strip->resize(StripWidth, m_strip->height());
    auto *row = new QHBoxLayout(m_strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_name = new QLabel(m_strip);
    m_name->setObjectName(QStringLiteral("downloadName"));
    m_name->setFixedWidth(NameWidth);
    m_progress = new QProgressBar(m_strip);
    m_progress->setObjectName(QStringLiteral("downloadProgress"));
    m_progress->setFixedWidth(ProgressWidth);
    m_progress->setAccessibleName(QStringLiteral("下载进度"));
    m_cancel = new QPushButton(CancelCaption, m_strip);
    m_cancel->setObjectName(QStringLiteral("downloadCancel"));
    m_cancel->setAutoDefault(false);
    row->addWidget(m_name);
    row->addWidget(m_progress);
    row->addWidget(m_cancel);
    host->addTitleRowItem(m_strip);

    connect(m_cancel, &QPushButton::clicked, this, &Downloads::handleCancelClick);
    connect(profile, &QWebEngineProfile::downloadRequested, this, &Downloads::handleDownloadRequested);
}

Downloads::~Downloads()
{
    for (const auto &download : m_running) {
        if (download->request) {
            disconnect(download->request, nullptr, this, nullptr);
            download->request->cancel();
        }
        removePartialFiles(download->partial);
    }
}

QString Downloads::startFolder()
{
    return existingStandardFolder(QStandardPaths::DownloadLocation);
}

// Runs while the engine waits for the answer: the request is given a folder and a name and accepted
// before this returns, or the engine drops it.
void Downloads::handleDownloadRequested(QWebEngineDownloadRequest *request)
{
    if (request->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    // After a broken connection the engine starts the download over by itself, a few times, and asks
    // for its file again each time, in a new request: it goes on in the same partial file, unasked.
    for (const auto &running : m_running) {
        if (running->id == request->id() && running->url == request->url()) {
            if (running->request)
                disconnect(running->request, nullptr, this, nullptr);
            running->request = request;
            start(running.get());
            return;
        }
    }
    if (!m_pages.contains(request->page()))
        return;
    QPointer<QWebEngineDownloadRequest> asked(request);
    // The suggested name comes from the server or the page: it names a file, never a folder.
    const QString target =
        chooseSaveName(m_window, QDir(startFolder()).filePath(safeDownloadName(suggestedName(request))));
    if (target.isEmpty() || !asked)
        return;

    QString why;
    const QString partial = reservePartialFile(QFileInfo(target).absolutePath(), &why);
    if (partial.isEmpty()) {
        qCWarning(lcBrowser) << "download not started, no file can be made beside" << target << why;
        tellLater(FailedText.arg(QDir::toNativeSeparators(target), why), true);
        return;
    }
    m_running.push_back(
        std::make_unique<Download>(Download{asked, request->id(), request->url(), target, partial}));
    start(m_running.back().get());
}

void Downloads::start(Download *download)
{
    QWebEngineDownloadRequest *request = download->request;
    request->setDownloadDirectory(QFileInfo(download->partial).absolutePath());
    request->setDownloadFileName(QFileInfo(download->partial).fileName());
    connect(request, &QWebEngineDownloadRequest::stateChanged, this,
            [this, download] { handleUpdate(download); });
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this,
            [this, download] { handleUpdate(download); });
    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this,
            [this, download] { handleUpdate(download); });
    request->accept();
    handleUpdate(download);
}

void Downloads::handleUpdate(Download *download)
{
    // The state says the end before isFinished() does.
    if (!download->request || download->request->state() != QWebEngineDownloadRequest::DownloadInProgress) {
        finish(download);
        return;
    }
    showStrip();
}

void Downloads::handleCancelClick()
{
    if (!m_running.empty() && m_running.front()->request)
        m_running.front()->request->cancel();
}

void Downloads::finish(Download *download)
{
    const auto found = std::find_if(m_running.begin(), m_running.end(),
                                    [download](const auto &d) { return d.get() == download; });
    if (found == m_running.end())
        return;
    const std::unique_ptr<Download> done = std::move(*found);
    m_running.erase(found);
    QWebEngineDownloadRequest *request = done->request;
    if (request)
        disconnect(request, nullptr, this, nullptr);
    const QString shownName = QDir::toNativeSeparators(done->target);

    const auto state = request ? request->state() : QWebEngineDownloadRequest::DownloadCancelled;
    if (state == QWebEngineDownloadRequest::DownloadCompleted) {
        // The chosen name is given to the whole file in one step, over any file the dialog agreed to
        // replace.
        if (std::rename(QFile::encodeName(done->partial).constData(),
                        QFile::encodeName(done->target).constData()) == 0) {
            tellLater(DoneText.arg(shownName), false);
        } else {
            const QString why = WriteResult::failed(errno).readerReason();
            qCWarning(lcBrowser) << "downloaded file not renamed to" << done->target << why;
            removePartialFiles(done->partial);
            tellLater(FailedText.arg(shownName, why), true);
        }
    } else if (state == QWebEngineDownloadRequest::DownloadInterrupted) {
        // The engine would keep its partial file to resume later; nothing here resumes, so it goes.
        const auto reason = request->interruptReason();
        qCWarning(lcBrowser) << "download failed:" << request->url().toString() << "reason" << int(reason);
        request->cancel();
        removePartialFiles(done->partial);
        tellLater(FailedText.arg(shownName, interruptReasonText(reason)), true);
    } else {
        // Cancelled by the reader: nothing to tell.
        removePartialFiles(done->partial);
    }
    showStrip();
}

void Downloads::showStrip()
{
    if (m_running.empty()) {
        m_strip->hide();
        return;
    }
    const Download &first = *m_running.front();
    const QString name = QFileInfo(first.target).fileName();
    const QString text =
        m_running.size() == 1 ? RunningText.arg(name) : RunningManyText.arg(m_running.size()).arg(name);
    m_name->setText(m_name->fontMetrics().elidedText(text, Qt::ElideMiddle, NameWidth));
    m_name->setToolTip(QDir::toNativeSeparators(first.target));
    const qint64 total = first.request ? first.request->totalBytes() : 0;
    if (total > 0) {
        m_progress->setRange(0, 1000);
        m_progress->setValue(int(first.request->receivedBytes() * 1000 / total));
    } else {
        m_progress->setRange(0, 0); // the size is not known: the bar only shows that it runs
    }
    m_strip->show();
}

// Told after the engine's signal has returned, so that the message's own loop runs outside it.
void Downloads::tellLater(const QString &text, bool failed)
{
    QTimer::singleShot(0, this, [this, text, failed] {
        QMessageBox box(failed ? QMessageBox::Warning : QMessageBox::Information, MessageTitle, text,
                        QMessageBox::Ok, m_window);
        box.exec();
    });
}

} // namespace lorvik
