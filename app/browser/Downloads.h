#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineProfile;

namespace lorvik {

class PaneHost;

// The downloads of the browser area: every answer the engine does not show in a pane (an
// attachment, an archive, a PDF where there is no viewer) and every page saved with the engine's
// "保存页面". Each asks for a file name in the save dialog, which starts in the user's download
// folder. The engine writes under a hidden name of its own in the chosen folder, which takes the
// chosen name only once the file is whole: a failed or cancelled download leaves nothing under that
// name. While downloads run, a strip at the right end of the title row shows the first one's
// progress and a "取消" button; its end, or its failure and why, is told in a message box.
class Downloads : public QObject
{
    Q_OBJECT

public:
    // Takes the downloads of these pages, which use the profile; the strip has its place in the
    // title row of the pane host; dialogs and messages open over window.
    Downloads(QWebEngineProfile *profile, QList<QWebEnginePage *> pages, PaneHost *host, QWidget *window);
    // Cancels what still runs and removes its partial files.
    ~Downloads() override;

    // The folder the save dialog starts in: the user's download folder where there is one, else the
    // home folder.
    static QString startFolder();

private:
    struct Download;

    void handleDownloadRequested(QWebEngineDownloadRequest *request);
    void start(Download *download);
    void handleUpdate(Download *download);
    void handleCancelClick();
    void finish(Download *download);
    void showStrip();
    void tellLater(const QString &text, bool failed);

    QList<QWebEnginePage *> m_pages;
    QWidget *m_window = nullptr;
    std::vector<std::unique_ptr<Download>> m_running; // in the order they started

    QWidget *m_strip = nullptr;
    QLabel *m_name = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace lorvik
