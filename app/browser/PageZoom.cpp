/*
 * Keeps one zoom level per host in m_levels, with m_stored holding what load() gave so that
 * settingsWrites() reports only the differences. Every key goes through setLevel, which records
 * the level, applies it and shows it in the notice. apply() reads the level back for the current
 * address and runs again on each address change and each finished load. Pages without a zoomable
 * host share one remembered address and level.
 */
#include "PageZoom.h"

#include "BrowserPane.h"
#include "PageKeys.h"
#include "PaneHost.h"
#include "Zoom.h"

#include <QLabel>

namespace lorvik {

namespace {

// "缩放 150%"
const QString IndicatorText = QStringLiteral("缩放 %1%");
constexpr int IndicatorShowsMs = 1500;

const PageKeys::Binding<PageZoom> ZoomKeys[] = {
    {{"keyZoomIn", "放大", {ZoomInKey, QKeySequence(Qt::CTRL | Qt::Key_Plus)}}, &PageZoom::zoomIn},
    {{"keyZoomOut", "缩小", {ZoomOutKey}}, &PageZoom::zoomOut},
    {{"keyZoomReset", "原始大小", {QKeySequence(Qt::CTRL | Qt::Key_0)}}, &PageZoom::reset},
};

} // namespace

PageZoom::PageZoom(BrowserPane *page, PaneHost *host, PageKeys *keys) : QObject(page), m_page(page), m_host(host)
{
    m_indicator = host->addNotice(QStringLiteral("zoomLevel"), PaneHost::NoticePlace::TopRight, IndicatorShowsMs);
    m_indicator->setAccessibleName(QStringLiteral("缩放比例")); // until a level is shown
    keys->add(this, ZoomKeys);

    // Set on every new address and again when its load ends: a page of another site comes with a
    // new renderer at the engine's default zoom.
    connect(m_page, &QWebEngineView::urlChanged, this, [this](const QUrl &address) {
        // Any address other than the remembered hostless page forgets that page's level, so
        // reaching it again later starts from DefaultZoom.
        if (address != m_unkeyedPage)
            m_unkeyedPage.clear();
        apply();
    });
    connect(m_page, &QWebEngineView::loadFinished, this, &PageZoom::apply);
}

void PageZoom::load(const ProfileSnapshot &config)
{
    m_stored = zoomLevels(config.entries(ZoomSection));
    m_levels = m_stored;
}

void PageZoom::zoomIn()
{
    setLevel(nextZoomStep(level()));
}

void PageZoom::zoomOut()
{
    setLevel(previousZoomStep(level()));
}

void PageZoom::reset()
{
    setLevel(DefaultZoom);
}

int PageZoom::level() const
{
    return levelFor(m_page->url());
}

int PageZoom::levelFor(const QUrl &address) const
{
    const QString host = address.host();
    if (isZoomHost(host))
        return m_levels.value(host, DefaultZoom);
    // The emptiness test keeps an empty address from matching a cleared m_unkeyedPage, which would
    // otherwise hand it m_unkeyedLevel.
    return !address.isEmpty() && address == m_unkeyedPage ? m_unkeyedLevel : DefaultZoom;
}

std::vector<ProfileWrite> PageZoom::settingsWrites() const
{
    return zoomWrites(m_levels, m_stored);
}

void PageZoom::setLevel(int percent)
{
    const QUrl address = m_page->url();
    const QString host = address.host();
    if (isZoomHost(host)) {
        m_levels.insert(host, percent);
    } else {
        m_unkeyedPage = address;
        m_unkeyedLevel = percent;
    }
    apply();
    m_host->showNotice(m_indicator, IndicatorText.arg(percent));
}

void PageZoom::apply()
{
    // Percent becomes a factor: 150 gives 1.5.
    m_page->setZoomFactor(level() / 100.0);
}

} // namespace lorvik
