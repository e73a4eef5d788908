/*
 * Keeps a list of labels made on the window, hidden until shown, and lays each shown one out under
 * the search field across the shown view's width. Resize and Move events on the field or the
 * current view re-place every visible label; hidden ones are placed only when showLabel runs.
 */
#include "ColumnHost.h"

#include <QEvent>
#include <QLabel>

namespace lorvik {

namespace {

// The gap between the search field and a label under it, in pixels.
constexpr int LabelGap = 12;

} // namespace

ColumnHost::ColumnHost(QWidget *window, QWidget *field) : QObject(window), m_window(window), m_field(field)
{
    m_field->installEventFilter(this);
}

QLabel *ColumnHost::addLabel(const QString &name, const QString &text)
{
    auto *label = new QLabel(text, m_window);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Clicks pass through the label to the view beneath it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->hide();
    m_labels.append(label);
    return label;
}

void ColumnHost::showLabel(QLabel *label, const QString &text)
{
    if (!text.isEmpty())
        label->setText(text);
    place(label);
    label->raise();
    label->show();
}

void ColumnHost::hideLabel(QLabel *label)
{
    label->hide();
}

void ColumnHost::setShownView(QWidget *view)
{
    // The old view stops moving the labels; m_view is a QPointer, so a deleted view reads as null
    // here.
    if (m_view)
        m_view->removeEventFilter(this);
    m_view = view;
    if (m_view)
        m_view->installEventFilter(this);
    for (QLabel *label : std::as_const(m_labels)) {
        if (!label->isHidden())
            place(label);
    }
}

bool ColumnHost::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
        for (QLabel *label : std::as_const(m_labels)) {
            if (!label->isHidden())
                place(label);
        }
    }
    return QObject::eventFilter(watched, event);
}

void ColumnHost::place(QLabel *label)
{
    // Without a view the field's width is used. Example: view at x 0, width 200, field bottom 30
    // gives a label at (0, 42), 200 wide, sizeHint tall.
    const QRect area = m_view ? m_view->geometry() : m_field->geometry();
    label->setGeometry(area.left(), m_field->geometry().bottom() + LabelGap, area.width(),
                       label->sizeHint().height());
}

} // namespace lorvik
