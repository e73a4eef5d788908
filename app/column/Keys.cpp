/*
 * Classifies Qt events as two keyboard gestures: keyPress narrows an event to a key press, and
 * each test then checks the key and that no modifier other than the keypad flag is held.
 */
#include "Keys.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

namespace lorvik {

namespace {

const QKeyEvent *keyPress(const QEvent *event)
{
    return event->type() == QEvent::KeyPress ? static_cast<const QKeyEvent *>(event) : nullptr;
}

} // namespace

bool isEnterPress(const QEvent *event)
{
    const QKeyEvent *key = keyPress(event);
    // The keypad flag is masked out because keypad Enter carries it.
    return key && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isMenuRequest(const QEvent *event)
{
    // A context menu opened by the mouse is not a request.
    if (event->type() == QEvent::ContextMenu)
        return static_cast<const QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard;
    const QKeyEvent *key = keyPress(event);
    return key && key->key() == Qt::Key_F10 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
}

} // namespace lorvik
