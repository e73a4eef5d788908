#pragma once

class QEvent;

namespace lorvik {

// Enter on the main keyboard or on the keypad, with neither Ctrl, Alt nor Shift held.
bool isEnterPress(const QEvent *event);

// The keyboard's request for a context menu: the Menu key, which Qt delivers to the focused widget as
// a context-menu event from the keyboard, or Shift+F10.
bool isMenuRequest(const QEvent *event);

} // namespace lorvik
