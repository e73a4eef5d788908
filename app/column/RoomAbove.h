#pragma once

#include <QAbstractScrollArea>

namespace lorvik {

// A view of the left column whose rows begin a little lower, leaving room inside its frame for the
// search field that lies over its top. The view keeps its place and size; only its rows move.
template <class View>
class RoomAbove : public View
{
public:
    using View::View;

    void setRoomAbove(int pixels) { this->setViewportMargins(0, pixels, 0, 0); }
};

} // namespace lorvik
