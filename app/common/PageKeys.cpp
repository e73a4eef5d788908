#include "PageKeys.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QWebEngineView>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

namespace lorvik {

namespace {

// One notch of an ordinary mouse wheel; finer wheels and touchpads add up to it.
constexpr int WheelStep = 120;

} // namespace

PageKeys::PageKeys(QWidget *window) : QObject(window), m_window(window)
{
    // The buttons and the wheel reach whichever widget lies under the pointer (the engine's own
    // widget inside the pane among them), so they are watched on their way to any widget.
    qApp->installEventFilter(this);
}

PageKeys::~PageKeys()
{
    qApp->removeEventFilter(this);
}

QAction *PageKeys::add(const PageKeyRow &row, QObject *owner, std::function<void()> run)
{
    auto *action = new QAction(QString::fromUtf8(row.text), owner);
    action->setObjectName(QString::fromLatin1(row.name));
    // Shown beside the action in a menu; the window's own actions below are what the keys run.
    action->setShortcuts(row.shortcuts);
    connect(action, &QAction::triggered, owner, [run = std::move(run)] { run(); });
    for (const QKeySequence &key : row.shortcuts) {
        KeyTarget &target = targetFor(key);
        if (row.goesFirst)
            target.claimants.insert(target.claimants.begin(), action);
        else
            target.claimants.push_back(action);
        connect(action, &QAction::enabledChanged, this, [this, &target] { updateEnabled(target); });
        updateEnabled(target);
    }
    return action;
}

PageKeys::KeyTarget &PageKeys::targetFor(const QKeySequence &key)
{
    const auto it = std::find_if(m_targets.begin(), m_targets.end(),
                                 [&key](const KeyTarget &t) { return t.key == key; });
    if (it != m_targets.end())
        return *it;
    auto *windowAction = new QAction(m_window);
    windowAction->setShortcut(key);
    windowAction->setShortcutContext(Qt::WindowShortcut);
    m_window->addAction(windowAction);
    KeyTarget &target = m_targets.emplace_back(KeyTarget{key, windowAction, {}});
    connect(windowAction, &QAction::triggered, this, [this, &target] {
        if (QAction *action = firstEnabled(target))
            action->trigger();
    });
    return target;
}

QAction *PageKeys::firstEnabled(const KeyTarget &target) const
{
    const auto it = std::find_if(target.claimants.begin(), target.claimants.end(),
                                 [](const QAction *a) { return a->isEnabled(); });
    return it == target.claimants.end() ? nullptr : *it;
}

// A key that no enabled action wants is not the window's: it goes on to the focused widget.
void PageKeys::updateEnabled(KeyTarget &target)
{
    target.windowAction->setEnabled(firstEnabled(target) != nullptr);
}

bool PageKeys::trigger(const QKeySequence &key)
{
    const auto it = std::find_if(m_targets.begin(), m_targets.end(),
                                 [&key](const KeyTarget &t) { return t.key == key; });
    QAction *action = it == m_targets.end() ? nullptr : firstEnabled(*it);
    if (!action)
        return false;
    action->trigger();
    return true;
}

bool PageKeys::inWindow(QObject *watched) const
{
    const auto *widget = qobject_cast<QWidget *>(watched);
    return widget && widget->window() == m_window;
}

const QWidget *PageKeys::paneOf(QObject *watched) const
{
    for (auto *widget = qobject_cast<QWidget *>(watched); widget; widget = widget->parentWidget()) {
        if (qobject_cast<QWebEngineView *>(widget))
            return widget;
    }
    return nullptr;
}

bool PageKeys::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if ((button != Qt::BackButton && button != Qt::ForwardButton) || !inWindow(watched))
            break;
        // The press goes back or forward; the release and a double click are taken too, so that
        // no widget (the engine's among them) acts on the same button a second time.
        if (event->type() == QEvent::MouseButtonPress)
            trigger(button == Qt::BackButton ? BackKey : ForwardKey);
        return true;
    }
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier) || !inWindow(watched))
            break;
        // The engine zooms any pane on Ctrl and the wheel by itself: the banner's turns are taken
        // and dropped, the page's become the page's zoom steps.
        const QWidget *pane = paneOf(watched);
        if (!pane)
            break;
        if (pane != m_wheelPane)
            return true;
        m_wheelAngle += wheel->angleDelta().y();
        while (m_wheelAngle >= WheelStep) {
            m_wheelAngle -= WheelStep;
            trigger(ZoomInKey);
        }
        while (m_wheelAngle <= -WheelStep) {
            m_wheelAngle += WheelStep;
            trigger(ZoomOutKey);
        }
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lorvik
