#include "PageKeys.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QWebEngineView>
#include <QWheelEvent>
#include <QWidget>

namespace lorvik {

namespace {

struct KeyBinding
{
    PageKey key;
    const char *name; // the action's object name
    const char *text;
    QList<QKeySequence> shortcuts;
};

// Every page key with its shortcuts; the home page and the README list the same.
const KeyBinding PageKeyBindings[] = {
    {PageKey::Back, "keyBack", "后退", {QKeySequence(Qt::ALT | Qt::Key_Left)}},
    {PageKey::Forward, "keyForward", "前进", {QKeySequence(Qt::ALT | Qt::Key_Right)}},
    {PageKey::Reload, "keyReload", "刷新", {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}},
    {PageKey::Stop, "keyStop", "停止", {QKeySequence(Qt::Key_Escape)}},
    {PageKey::Home, "keyHome", "主页", {QKeySequence(Qt::ALT | Qt::Key_Home)}},
    {PageKey::ZoomIn,
     "keyZoomIn",
     "放大",
     {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)}},
    {PageKey::ZoomOut, "keyZoomOut", "缩小", {QKeySequence(Qt::CTRL | Qt::Key_Minus)}},
    {PageKey::ZoomReset, "keyZoomReset", "原始大小", {QKeySequence(Qt::CTRL | Qt::Key_0)}},
    {PageKey::Find, "keyFind", "查找", {QKeySequence(Qt::CTRL | Qt::Key_F)}},
    {PageKey::FindNext, "keyFindNext", "查找下一个", {QKeySequence(Qt::Key_F3)}},
    {PageKey::FindPrevious, "keyFindPrevious", "查找上一个", {QKeySequence(Qt::SHIFT | Qt::Key_F3)}},
    {PageKey::Reader, "keyReader", "阅读模式", {QKeySequence(Qt::Key_F9)}},
};

const KeyBinding &bindingOf(PageKey key)
{
    for (const KeyBinding &binding : PageKeyBindings) {
        if (binding.key == key)
            return binding;
    }
    Q_UNREACHABLE();
}

// One notch of an ordinary mouse wheel; finer wheels and touchpads add up to it.
constexpr int WheelStep = 120;

} // namespace

PageKeys::PageKeys(QWidget *window, QWidget *page) : QObject(window), m_window(window), m_page(page)
{
    // The buttons and the wheel reach whichever widget lies under the pointer (the engine's own
    // widget inside the pane among them), so they are watched on their way to any widget.
    qApp->installEventFilter(this);
}

PageKeys::~PageKeys()
{
    qApp->removeEventFilter(this);
}

QAction *PageKeys::bind(PageKey key, std::function<void()> run)
{
    const KeyBinding &binding = bindingOf(key);
    auto *action = new QAction(QString::fromUtf8(binding.text), m_window);
    action->setObjectName(QString::fromLatin1(binding.name));
    action->setShortcuts(binding.shortcuts);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    m_window->addAction(action);
    m_actions[key] = action;
    return action;
}

QAction *PageKeys::action(PageKey key) const
{
    const auto it = m_actions.find(key);
    return it == m_actions.end() ? nullptr : it->second;
}

bool PageKeys::trigger(PageKey key)
{
    QAction *a = action(key);
    if (!a || !a->isEnabled())
        return false;
    a->trigger();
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
            trigger(button == Qt::BackButton ? PageKey::Back : PageKey::Forward);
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
        if (pane != m_page)
            return true;
        m_wheelAngle += wheel->angleDelta().y();
        while (m_wheelAngle >= WheelStep) {
            m_wheelAngle -= WheelStep;
            trigger(PageKey::ZoomIn);
        }
        while (m_wheelAngle <= -WheelStep) {
            m_wheelAngle += WheelStep;
            trigger(PageKey::ZoomOut);
        }
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lorvik
