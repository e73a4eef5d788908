#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>

#include <deque>
#include <functional>
#include <vector>

class QAction;
class QWidget;

namespace lorvik {

// One key of the page as its part declares it: one row in that part's table.
struct PageKeyRow
{
    const char *name; // the action's object name
    const char *text; // what the action is called
    QList<QKeySequence> shortcuts;
    // While its action is enabled, a row that goes first takes its keys from the other rows with
    // the same keys (Esc closes an open find bar before it stops a load).
    bool goesFirst = false;
};

// The page's keys, wherever the focus is in the main window. Each part owns its keys as a table of
// rows and its actions' enabled state; a disabled action leaves its keys to the others, and a key no
// enabled action wants reaches the focused widget (a page's own dialogs and fields get Esc then).
//
// The window gets one action per key sequence (Qt::WindowShortcut): shortcuts are matched before a
// key reaches the focused widget, so they work in the tree, the favourites list and inside a page
// alike. Only keys with Ctrl or Alt, function keys and Esc are taken, so typing in a page's text
// field still types.
//
// The mouse's back and forward buttons anywhere in the window run Alt+Left and Alt+Right, and Ctrl
// with the wheel over the page pane runs Ctrl+= and Ctrl+-, so every way of asking runs the same
// code. Ctrl with the wheel over the banner pane does nothing (the engine would zoom the banner).
class PageKeys : public QObject
{
    Q_OBJECT

public:
    explicit PageKeys(QWidget *window);
    ~PageKeys() override;

    // The pane whose wheel turns zoom it.
    void setWheelPane(QWidget *pane) { m_wheelPane = pane; }

    // The row's action, owned by owner, running run; its keys are the window's from now on.
    QAction *add(const PageKeyRow &row, QObject *owner, std::function<void()> run);

    // Adds every row of a part's table, each running the part's function of the same place.
    template <class Part>
    struct Binding
    {
        PageKeyRow row;
        void (Part::*run)();
    };
    template <class Part, std::size_t N>
    void add(Part *part, const Binding<Part> (&table)[N])
    {
        for (const Binding<Part> &b : table)
            add(b.row, part, [part, run = b.run] { (part->*run)(); });
    }

    // Runs what the key would run now; false when no enabled action takes it.
    bool trigger(const QKeySequence &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct KeyTarget
    {
        QKeySequence key;
        QAction *windowAction;
        std::vector<QAction *> claimants; // in the order they get the key: those that go first, then the rest
    };

    KeyTarget &targetFor(const QKeySequence &key);
    void updateEnabled(KeyTarget &target);
    QAction *firstEnabled(const KeyTarget &target) const;
    bool inWindow(QObject *watched) const;
    const QWidget *paneOf(QObject *watched) const; // the browser pane the widget belongs to

    QWidget *m_window;
    QWidget *m_wheelPane = nullptr;
    std::deque<KeyTarget> m_targets; // a deque: a target's place never moves
    int m_wheelAngle = 0; // eighths of a degree not yet turned into a step
};

// The keys the mouse's buttons and wheel stand for.
inline const QKeySequence BackKey(Qt::ALT | Qt::Key_Left);
inline const QKeySequence ForwardKey(Qt::ALT | Qt::Key_Right);
inline const QKeySequence ZoomInKey(Qt::CTRL | Qt::Key_Equal);
inline const QKeySequence ZoomOutKey(Qt::CTRL | Qt::Key_Minus);

} // namespace lorvik
