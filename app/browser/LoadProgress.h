#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QProgressBar;
class QWidget;

namespace lorvik {

class BrowserPane;
class PaneHost;

// What shows that the main pane is loading: a thin progress line along the pane's top edge, over
// the page (never moving it), with the engine's load progress, and "正在载入…" in the title row after
// the paper's name; both go when the load ends, and both are named for screen readers. A page the
// program writes itself (the reader view, the blocked page) is there at once and shows neither.
class LoadProgress : public QObject
{
    Q_OBJECT

public:
    LoadProgress(BrowserPane *page, QWidget *window, PaneHost *host);

private:
    void handleLoadStarted();
    void handleLoadProgress(int percent);
    void handleLoadFinished();

    QProgressBar *m_line = nullptr;
    QLabel *m_loading = nullptr;
};

} // namespace lorvik
