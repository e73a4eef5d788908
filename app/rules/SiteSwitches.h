#pragma once

#include <Profile.h>

#include <QSet>
#include <QString>

#include <vector>

namespace lorvik {

// Where the reader turned the ad filter off: sites kept in config.ini's "[adblock]" section, one key
// per site (its siteKey: the host's lower-case ASCII form, no trailing dot), "0" for off and "1" for
// on again. Every other site is filtered.
class SiteSwitches
{
public:
    // The sites config.ini says are off (keys that are no site key are left out).
    void load(const ProfileSnapshot &config);

    // Whether the pages of this host (as an address gives it) are filtered; no host always is.
    bool isOn(const QString &host) const;
    // Nothing is kept for what is no site (a built-in page's empty host).
    void setOn(const QString &host, bool on);

    // The sites whose choice changed since load(), as config.ini keeps them; nothing when none did.
    std::vector<ProfileWrite> writes() const;

private:
    QSet<QString> m_off;
    QSet<QString> m_loaded;
    mutable QString m_lastHost; // the host isOn() was last asked about, and its key
    mutable QString m_lastKey;
};

} // namespace lorvik
