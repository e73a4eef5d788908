#pragma once

#include <QList>
#include <QObject>

#include <functional>
#include <map>

class QAction;
class QWidget;

namespace lorvik {

// What a reader can do to the page from the keyboard, wherever the focus is in the main window.
enum class PageKey {
    Back,         // Alt+Left, the mouse's back button
    Forward,      // Alt+Right, the mouse's forward button
    Reload,       // F5, Ctrl+R
    Stop,         // Esc
    Home,         // Alt+Home
    ZoomIn,       // Ctrl+=, Ctrl++, Ctrl+wheel forward over the page
    ZoomOut,      // Ctrl+-, Ctrl+wheel back over the page
    ZoomReset,    // Ctrl+0
    Find,         // Ctrl+F
    FindNext,     // F3
    FindPrevious, // Shift+F3
    Reader,       // F9
};

// The page's keys as actions of the main window (Qt::WindowShortcut). Shortcuts are matched before a
// key reaches the focused widget, so they work in the tree, the favourites list and inside a page
// alike; the page pane's own key handling never sees them. Only keys with Ctrl or Alt, function keys
// and Esc are taken, so typing in a page's text field still types. A disabled action lets its key
// through to the focused widget.
//
// The mouse's back and forward buttons anywhere in the window, and Ctrl with the wheel over the
// page pane, trigger the matching actions, so every way of asking runs the same code. Ctrl with the
// wheel over the banner pane does nothing (the engine would zoom the banner).
//
// A new key: a value in PageKey, a line in the key table of PageKeys.cpp (name, text, shortcuts),
// and one bind() call where the window wires its parts.
class PageKeys : public QObject
{
    Q_OBJECT

public:
    // window: the main window the actions belong to; page: the pane the wheel zooms.
    PageKeys(QWidget *window, QWidget *page);
    ~PageKeys() override;

    // Creates the key's action, adds it to the window and runs `run` when it is triggered.
    QAction *bind(PageKey key, std::function<void()> run);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The key's action, or null when it has not been bound.
    QAction *action(PageKey key) const;
    bool trigger(PageKey key);
    bool inWindow(QObject *watched) const;
    const QWidget *paneOf(QObject *watched) const; // the browser pane the widget belongs to

    QWidget *m_window;
    QWidget *m_page;
    std::map<PageKey, QAction *> m_actions;
    int m_wheelAngle = 0; // eighths of a degree not yet turned into a step
};

} // namespace lorvik
