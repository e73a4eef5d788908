#pragma once

#include <QAbstractItemView>

namespace lorvik {

// A view of the left column whose rows begin a little lower, under the search field that lies over
// its top inside its frame. The view keeps its place and size; only its rows move.
template <class View>
class UnderSearchField : public View
{
public:
    using View::View;

    void setFieldHeight(int pixels)
    {
        m_room = pixels;
        this->setViewportMargins(0, m_room, 0, 0);
    }

protected:
    // A tree sets its margins anew at every layout (to its header's height, none when hidden): the
    // room is put back after it.
    void updateGeometries() override
    {
        View::updateGeometries();
        if (this->viewportMargins().top() != m_room)
            this->setViewportMargins(0, m_room, 0, 0);
    }

private:
    int m_room = 0;
};

} // namespace lorvik
