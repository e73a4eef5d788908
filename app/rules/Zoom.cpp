/*
 * Steps page zoom through ZoomSteps, reads stored levels and builds the per-host zoom map from
 * config.ini's zoom section. zoomWrites compares an edited map with the stored one and writes only
 * the hosts that differ.
 */
#include "Zoom.h"

#include <algorithm>

namespace lorvik {

int nextZoomStep(int percent)
{
    // The first step strictly above: 100 gives 110, 120 gives 125. Past the top, 600 stays 600.
    const auto step = std::upper_bound(ZoomSteps.begin(), ZoomSteps.end(), percent);
    return step == ZoomSteps.end() ? std::max(percent, MaximumZoom) : *step;
}

int previousZoomStep(int percent)
{
    // The step before the first one at or above the level: 120 gives 110, 110 gives 100. At or
    // under 25, the smaller of the level and 25: 20 stays 20.
    const auto step = std::lower_bound(ZoomSteps.begin(), ZoomSteps.end(), percent);
    return step == ZoomSteps.begin() ? std::min(percent, MinimumZoom) : *std::prev(step);
}

std::optional<int> parseZoomLevel(const QByteArray &value)
{
    // Three digits at most keeps the number within 999, so the sum below cannot overflow.
    if (value.isEmpty() || value.size() > 3)
        return std::nullopt;
    int percent = 0;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return std::nullopt;
        percent = percent * 10 + (c - '0');
    }
    // Leading zeros pass: "050" is 50, but "024" is 24 and is refused.
    if (percent < MinimumZoom || percent > MaximumZoom)
        return std::nullopt;
    return percent;
}

bool isZoomHost(const QString &host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    qsizetype labelStart = 0;
    for (qsizetype i = 0; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == QLatin1Char('.')) {
            const qsizetype length = i - labelStart;
            // The empty-label test comes first, so an empty label never reads host[labelStart] or
            // host[i - 1].
            if (length == 0 || length > 63 || host[labelStart] == QLatin1Char('-') ||
                host[i - 1] == QLatin1Char('-'))
                return false;
            labelStart = i + 1;
            continue;
        }
        const char16_t c = host[i].unicode();
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
        if (!allowed)
            return false;
    }
    return true;
}

QHash<QString, int> zoomLevels(const std::vector<std::pair<QByteArray, QByteArray>> &entries)
{
    QHash<QString, int> levels;
    levels.reserve(qsizetype(entries.size()));
    for (const auto &[key, value] : entries) {
        // Folding to lower case makes "Example.COM" and "example.com" one host.
        const QString host = QString::fromLatin1(key).toLower();
        // The first entry for a host wins; later repeats are skipped.
        if (levels.contains(host) || !isZoomHost(host))
            continue;
        if (const std::optional<int> percent = parseZoomLevel(value))
            levels.insert(host, *percent);
    }
    return levels;
}

std::vector<ProfileWrite> zoomWrites(const QHash<QString, int> &levels, const QHash<QString, int> &stored)
{
    QStringList changed;
    for (auto it = levels.cbegin(); it != levels.cend(); ++it) {
        // A host that is no zoom host is never written; a host missing from the stored map counts
        // as 100, so setting it to 100 writes nothing.
        if (isZoomHost(it.key()) && it.value() != stored.value(it.key(), DefaultZoom))
            changed.append(it.key());
    }
    // Sorting makes the writes come in the same order every time.
    changed.sort();
    std::vector<ProfileWrite> writes;
    writes.reserve(changed.size());
    for (const QString &host : changed)
        writes.push_back({ZoomSection, host.toLatin1(), QByteArray::number(levels.value(host))});
    return writes;
}

} // namespace lorvik
