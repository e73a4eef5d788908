#pragma once

#include <Profile.h>

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace lorvik {

// Page zoom, in whole percent. The reader steps through the levels browsers offer; the level chosen
// for a site (a host name) is kept in config.ini, section "zoom", one "host=percent" line per site.

inline constexpr std::array<int, 17> ZoomSteps{25,  33,  50,  67,  75,  80,  90,  100, 110,
                                               125, 150, 175, 200, 250, 300, 400, 500};
inline constexpr int DefaultZoom = 100;
inline constexpr int MinimumZoom = ZoomSteps.front();
inline constexpr int MaximumZoom = ZoomSteps.back();

// The next step above the level, or the level itself at the top. A level between two steps (a
// hand-edited 120) goes to the step above it (125).
int nextZoomStep(int percent);
// The step below the level, or the level itself at the bottom; 120 goes to 110.
int previousZoomStep(int percent);

// A stored level: one to three decimal digits and nothing else, within 25..500 ("150"). Anything
// else ("abc", "150%", " 1.5", "-100", "5000", "24", "") is no level.
std::optional<int> parseZoomLevel(const QByteArray &value);

// Whether a host name may stand as a key of the zoom section: a name as the address bar shows it
// after the engine's normalisation, lower-case ASCII letters, digits, "-" and "." only (an
// international name in its xn-- form, an IPv4 address, "localhost"), at most 253 characters, no
// empty label, no label longer than 63 or starting or ending with "-". Names of pages without a host
// (the built-in pages) and IPv6 addresses are not keys: their level lasts for the page shown only.
bool isZoomHost(const QString &host);

// The levels of the zoom section's entries: a key that is no zoom host (after the reader's folding to
// lower case) or a value that is no level is left out; the first of a repeated host counts.
QHash<QString, int> zoomLevels(const std::vector<std::pair<QByteArray, QByteArray>> &entries);

// What a close writes of the zoom: the hosts whose level differs from the one the file gave at
// start (100 where it gave none), sorted by host name. A host back at 100 is written as "100": the
// profile writer replaces and adds keys but never removes one, and a "100" reads as no zoom.
std::vector<ProfileWrite> zoomWrites(const QHash<QString, int> &levels, const QHash<QString, int> &stored);

inline const QByteArray ZoomSection = QByteArrayLiteral("zoom");

} // namespace lorvik
