#include "SiteSwitches.h"

#include "WebAddress.h"

#include <algorithm>

namespace lorvik {

namespace {

const QByteArray Section = QByteArrayLiteral("adblock");

} // namespace

void SiteSwitches::load(const ProfileSnapshot &config)
{
    m_off.clear();
    for (const auto &[key, value] : config.entries(Section)) {
        const QString site = QString::fromLatin1(key);
        if (isSiteKey(site) && value.trimmed() == "0")
            m_off.insert(site);
    }
    m_loaded = m_off;
}

// Asked for every request of a page: nothing to look up while no site is off, and the key of the
// page's host, which its requests share, is made once.
bool SiteSwitches::isOn(const QString &host) const
{
    if (m_off.isEmpty())
        return true;
    if (host != m_lastHost) {
        m_lastHost = host;
        m_lastKey = siteKeyOfHost(host);
    }
    return m_lastKey.isEmpty() || !m_off.contains(m_lastKey);
}

void SiteSwitches::setOn(const QString &host, bool on)
{
    const QString site = siteKeyOfHost(host);
    if (site.isEmpty())
        return;
    if (on)
        m_off.remove(site);
    else
        m_off.insert(site);
}

std::vector<ProfileWrite> SiteSwitches::writes() const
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

} // namespace lorvik
