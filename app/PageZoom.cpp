/*
 * Keeps the main pane's zoom per host, plus one level for a single address without a usable host,
 * reapplies it on each navigation, and briefly shows the level in a label. Levels start from the
 * profile's zoom section. zoomIn, zoomOut and reset all go through setLevel, which records the
 * level, applies it and shows the label. settingsWrites hands the current and the loaded levels to
 * zoomWrites.
 */
#include "PageZoom.h"

#include "BrowserPane.h"
#include "Zoom.h"

#include <QLabel>
#include <QTimer>

namespace lorvik {

namespace {

// "缩放 150%"
const QString IndicatorText = QStringLiteral("缩放 %1%");
constexpr int IndicatorShowsMs = 1500;
constexpr int IndicatorMargin = 8; // pixels from the pane's edges

} // namespace

PageZoom::PageZoom(BrowserPane *page, QWidget *host) : QObject(host), m_page(page)
{
    m_indicator = new QLabel(host);
    m_indicator->setObjectName(QStringLiteral("zoomLevel"));
    m_indicator->setAccessibleName(QStringLiteral("缩放比例")); // until a level is shown
    m_indicator->setAlignment(Qt::AlignCenter);
    m_indicator->setStyleSheet(QStringLiteral("QLabel { background: rgba(31, 45, 61, 215); color: white;"
                                              " border-radius: 4px; padding: 4px 10px; }"));
    // Clicks pass through the label to the page under it.
    m_indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_indicator->hide();

    m_indicatorTimer = new QTimer(this);
    m_indicatorTimer->setSingleShot(true);
    m_indicatorTimer->setInterval(IndicatorShowsMs);
    // Starting the timer again restarts it, so the label stays until 1.5 seconds after the last
    // change.
    connect(m_indicatorTimer, &QTimer::timeout, m_indicator, &QWidget::hide);

    // Set on every new address and again when its load ends: a page of another site comes with a
    // new renderer at the engine's default zoom.
    connect(m_page, &QWebEngineView::urlChanged, this, [this](const QUrl &address) {
        // Leaving the unkeyed address forgets its level, so coming back to it later starts at
        // DefaultZoom.
        if (address != m_unkeyedPage)
            m_unkeyedPage.clear();
        apply();
    });
    connect(m_page, &QWebEngineView::loadFinished, this, &PageZoom::apply);
}

void PageZoom::load(const QString &configPath)
{
    // The levels are kept as loaded, apart from the working copy, so settingsWrites can pass both
    // to zoomWrites.
    m_stored = zoomLevels(profileSectionEntries(ZoomSection, configPath));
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
    // A host that isZoomHost accepts has its own level, DefaultZoom until one is set. Any other
    // address gets the unkeyed level only when it is exactly the address last zoomed, and an empty
    // address never matches.
    if (isZoomHost(host))
        return m_levels.value(host, DefaultZoom);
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
    showIndicator(percent);
}

void PageZoom::apply()
{
    // Levels are percentages, so 150 gives a factor of 1.5.
    m_page->setZoomFactor(level() / 100.0);
}

void PageZoom::showIndicator(int percent)
{
    m_indicator->setText(IndicatorText.arg(percent));
    // A label's own name would hide its text from screen readers: the name follows the text.
    m_indicator->setAccessibleName(m_indicator->text());
    m_indicator->adjustSize();
    const QRect pane = m_page->geometry();
    // Top-right of the pane, IndicatorMargin pixels in. With the pane spanning x 0 to 799 and a
    // label 100 wide, x is 799 - 100 - 8 = 691.
    m_indicator->move(pane.right() - m_indicator->width() - IndicatorMargin, pane.top() + IndicatorMargin);
    // Raised so the pane does not cover it.
    m_indicator->raise();
    m_indicator->show();
    m_indicatorTimer->start();
}

} // namespace lorvik
