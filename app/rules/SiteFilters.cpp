/*
 * Keeps the hosts where the ad filter is off, read from config.ini's "[adblock]" section. load()
 * also keeps a copy of what it read, so writes() gives only the hosts whose switch changed.
 * isWholeSiteRule tells whether a filter rule covers a whole site.
 */
#include "SiteFilters.h"

#include <QRegularExpression>

#include <algorithm>

namespace lorvik {

namespace {

const QByteArray Section = QByteArrayLiteral("adblock");

bool isHostName(const QString &text)
{
    // Lower-case labels of letters, digits and inner hyphens, joined by dots.
    static const QRegularExpression host(QStringLiteral("^[a-z0-9]([a-z0-9-]*[a-z0-9])?(\\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)*$"));
    return text.size() <= 253 && host.match(text).hasMatch();
}

} // namespace

void SiteFilters::load(const ProfileSnapshot &config)
{
    m_off.clear();
    for (const auto &[key, value] : config.entries(Section)) {
        const QString host = QString::fromLatin1(key);
        // Only a "0" turns a host off; "1" or any other value leaves it on.
        if (isHostName(host) && value.trimmed() == "0")
            m_off.insert(host);
    }
    m_loaded = m_off;
}

void SiteFilters::setOn(const QString &host, bool on)
{
    // A host with a character the pattern refuses is ignored, so nothing is kept for it.
    const QString h = host.toLower();
    if (!isHostName(h))
        return;
    if (on)
        m_off.remove(h);
    else
        m_off.insert(h);
}

std::vector<ProfileWrite> SiteFilters::writes() const
{
    QStringList changed;
    for (const QString &host : m_off) {
        if (!m_loaded.contains(host))
            changed.append(host);
    }
    for (const QString &host : m_loaded) {
        if (!m_off.contains(host))
            changed.append(host);
    }
    std::sort(changed.begin(), changed.end());
    std::vector<ProfileWrite> writes;
    for (const QString &host : changed)
        writes.push_back({Section, host.toLatin1(), m_off.contains(host) ? "0" : "1"});
    return writes;
}

bool isWholeSiteRule(const QString &rule)
{
    // "||example.com^" and "||example.com^$third-party" match; "||example.com/ads" does not.
    static const QRegularExpression whole(QStringLiteral("^\\|\\|[^/*^$|]+\\^?\\|?(\\$.*)?$"));
    return whole.match(rule).hasMatch();
}

} // namespace lorvik
