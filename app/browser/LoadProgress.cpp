#include "LoadProgress.h"

#include "BrowserPane.h"
#include "PaneHost.h"

#include <QLabel>
#include <QProgressBar>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

namespace lorvik {

namespace {

const QString LoadingText = QStringLiteral("正在载入…");
const QString ProgressName = QStringLiteral("载入进度");
constexpr int LineHeight = 3; // pixels

} // namespace

LoadProgress::LoadProgress(BrowserPane *page, QWidget *window, PaneHost *host) : QObject(page)
{
    m_line = new QProgressBar(window);
    m_line->setObjectName(QStringLiteral("loadProgress"));
    m_line->setAccessibleName(ProgressName);
    m_line->setRange(0, 100);
    m_line->setTextVisible(false);
    m_line->setStyleSheet(QStringLiteral("QProgressBar { border: 0; background: transparent; }"
                                         "QProgressBar::chunk { background: #2f7bd8; }"));
    m_line->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_line->setFocusPolicy(Qt::NoFocus);
    m_line->hide();
    host->addOverlay(m_line, PaneHost::Edge::Top, LineHeight);

    m_loading = new QLabel(LoadingText, window);
    m_loading->setObjectName(QStringLiteral("loadingText"));
    m_loading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_loading->setAttribute(Qt::WA_TranslucentBackground);
    m_loading->hide();
    host->addTitleRowItem(m_loading);

    connect(page->page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &load) {
        // A page the program writes itself (the reader view, the blocked page) is there at once: a
        // line and a text shown and hidden again would only cost the window two more pictures.
        if (load.status() == QWebEngineLoadingInfo::LoadStartedStatus &&
            load.url().scheme() != QLatin1String("data"))
            handleLoadStarted();
    });
    connect(page, &QWebEngineView::loadProgress, this, &LoadProgress::handleLoadProgress);
    connect(page, &QWebEngineView::loadFinished, this, &LoadProgress::handleLoadFinished);
}

void LoadProgress::handleLoadStarted()
{
    m_line->setValue(0);
    m_line->show();
    // Measured here rather than when the window is built: the first measure of Chinese text looks
    // for its fallback font, which the first load can pay for after the window shows.
    m_loading->resize(m_loading->sizeHint().width() + 12, m_loading->sizeHint().height());
    m_loading->show();
}

void LoadProgress::handleLoadProgress(int percent)
{
    m_line->setValue(percent);
}

void LoadProgress::handleLoadFinished()
{
    m_line->hide();
    m_loading->hide();
}

} // namespace lorvik
