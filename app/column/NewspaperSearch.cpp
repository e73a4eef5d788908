#include "NewspaperSearch.h"

#include "ColumnHost.h"
#include "ColumnView.h"
#include "PageKeys.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>

namespace lorvik {

namespace {

const QString PlaceholderText = QStringLiteral("查找报纸（可输入拼音或首字母）");
const QString FieldName = QStringLiteral("查找报纸");
const QString NothingText = QStringLiteral("没有找到");
const QString FoundText = QStringLiteral("找到 %1 份报纸");

const PageKeyRow SearchKey{"keyFindPaper", "查找报纸", {QKeySequence(Qt::CTRL | Qt::Key_K)}};

// A key that starts a search when typed in a view: a letter or a digit, without Ctrl,
// Alt or Meta (those are the window's and the views' own keys).
bool startsSearch(const QKeyEvent *key)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key->text();
    return text.size() == 1 && text[0].isLetterOrNumber();
}

} // namespace

NewspaperSearch::NewspaperSearch(QWidget *window, PageKeys *keys) : QObject(window)
{
    m_field = new QLineEdit(window);
    m_field->setObjectName(QStringLiteral("paperSearch"));
    m_field->setPlaceholderText(PlaceholderText);
    m_field->setAccessibleName(FieldName);
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, &NewspaperSearch::handleTextChanged);
    keys->add(SearchKey, this, [this] { focusField(); });
}

void NewspaperSearch::setHost(ColumnHost *host)
{
    m_host = host;
    m_nothing = host->addLabel(QStringLiteral("paperSearchNothing"), NothingText);
}

void NewspaperSearch::addView(ColumnView *view)
{
    m_views.append(view);
    view->widget()->installEventFilter(this);
    if (!m_shown)
        m_shown = view;
}

void NewspaperSearch::setShownView(ColumnView *view)
{
    if (view == m_shown)
        return;
    if (!m_field->text().isEmpty()) {
        const QSignalBlocker quiet(m_field);
        m_field->clear();
        handleTextChanged(QString());
    }
    m_shown = view;
}

void NewspaperSearch::focusField()
{
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

void NewspaperSearch::handleTextChanged(const QString &text)
{
    // The clear button shows only over text; its icon comes from the desktop's icon theme, a lookup
    // of a few milliseconds that the first typed letter pays rather than the window's start.
    if (!text.isEmpty())
        m_field->setClearButtonEnabled(true);
    const QString query = text.simplified();
    if (query.isEmpty()) {
        endSearch();
        return;
    }
    if (!m_shown)
        return;
    if (!m_searching) {
        m_shown->keepState();
        m_searching = true;
    }
    showCount(m_shown->showMatches(query));
}

// The count is the field's description, so a screen reader tells it with the field.
void NewspaperSearch::showCount(int found)
{
    m_field->setAccessibleDescription(found == 0 ? NothingText : FoundText.arg(found));
    if (!m_host)
        return;
    if (found == 0)
        m_host->showLabel(m_nothing);
    else
        m_host->hideLabel(m_nothing);
}

// Everything shows again as it was before the search.
void NewspaperSearch::endSearch()
{
    if (m_host)
        m_host->hideLabel(m_nothing);
    m_field->setAccessibleDescription(QString());
    if (!m_searching)
        return;
    m_searching = false;
    if (m_shown)
        m_shown->restoreState();
}

// Up or Down in the field: the keyboard goes to the results, on the first (or the last) one.
void NewspaperSearch::stepIntoResults(bool down)
{
    if (!m_shown)
        return;
    m_shown->stepIntoResults(down);
    m_shown->widget()->setFocus(Qt::TabFocusReason);
}

bool NewspaperSearch::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_field) {
        // Esc is the window's too (a load to stop): while there is text to clear, the field has it.
        if (type == QEvent::ShortcutOverride) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape && !m_field->text().isEmpty()) {
                event->accept();
                return true;
            }
        }
        if (type == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            switch (key->key()) {
            case Qt::Key_Escape:
                if (m_field->text().isEmpty())
                    break;
                m_field->clear();
                return true;
            case Qt::Key_Down:
            case Qt::Key_Up:
                stepIntoResults(key->key() == Qt::Key_Down);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (m_shown)
                    m_shown->openResult();
                return true;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }
    if (type == QEvent::KeyPress) {
        const auto isView = [watched](const ColumnView *view) { return view->widget() == watched; };
        const auto *key = static_cast<QKeyEvent *>(event);
        if (std::any_of(m_views.cbegin(), m_views.cend(), isView) && startsSearch(key)) {
            m_field->setFocus(Qt::OtherFocusReason);
            m_field->setText(m_field->text() + key->text());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lorvik
