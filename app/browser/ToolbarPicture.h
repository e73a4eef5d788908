#pragma once

#include <QPixmap>

namespace lorvik {

// The toolbar's picture: the strip under the advertisement pane with a face for each of the six
// hot spots (back, forward, refresh, stop, home, save picture), 249 x 31 logical pixels, drawn
// for the given device pixel ratio so that it stays sharp on dense displays.
QPixmap toolbarPicture(qreal devicePixelRatio);

// The same, for the densest screen attached: a lower density scales it down.
QPixmap toolbarPicture();

} // namespace lorvik
