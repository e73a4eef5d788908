#include "FindBar.h"

#include "BrowserPane.h"
#include "PageKeys.h"
#include "PaneHost.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>

namespace lorvik {

namespace {

const QString PlaceholderText = QStringLiteral("在网页中查找");
const QString PreviousText = QStringLiteral("上一个");
const QString NextText = QStringLiteral("下一个");
const QString CloseText = QStringLiteral("关闭");
const QString CountText = QStringLiteral("第 %1 个，共 %2 个");
const QString NoMatchText = QStringLiteral("没有找到");

const PageKeys::Binding<FindBar> FindKeys[] = {
    {{"keyFind", "查找", {QKeySequence(Qt::CTRL | Qt::Key_F)}}, &FindBar::openBar},
    {{"keyFindNext", "查找下一个", {QKeySequence(Qt::Key_F3)}}, &FindBar::findNext},
    {{"keyFindPrevious", "查找上一个", {QKeySequence(Qt::SHIFT | Qt::Key_F3)}}, &FindBar::findPrevious},
};
// An open bar closes on Esc before a load stops.
const PageKeyRow CloseKey{"keyFindClose", "关闭查找", {QKeySequence(Qt::Key_Escape)}, true};

} // namespace

FindBar::FindBar(BrowserPane *page, QWidget *window, PaneHost *host, PageKeys *keys)
    : QWidget(window), m_page(page)
{
    setObjectName(QStringLiteral("findBar"));
    setAccessibleName(QStringLiteral("查找"));
    setAutoFillBackground(true);

    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("findText"));
    m_text->setPlaceholderText(PlaceholderText);
    m_text->setAccessibleName(PlaceholderText);
    m_text->installEventFilter(this);
    setFocusProxy(m_text);

    const auto button = [this](const QString &name, const QString &text) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setAutoRaise(true);
        return b;
    };
    m_previous = button(QStringLiteral("findPrevious"), PreviousText);
    m_next = button(QStringLiteral("findNext"), NextText);
    m_close = button(QStringLiteral("findClose"), CloseText);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("findCount"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(6);
    row->addWidget(m_text, 2);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(m_count, 1);
    row->addWidget(m_close);

    connect(m_text, &QLineEdit::textEdited, this, &FindBar::handleTextEdited);
    connect(m_previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(m_next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(m_close, &QToolButton::clicked, this, &FindBar::closeBar);
    connect(m_page->page(), &QWebEnginePage::findTextFinished, this, &FindBar::handleFindFinished);
    // Another page in the pane: the count belonged to the old one, and the next step starts afresh.
    connect(m_page, &QWebEngineView::urlChanged, this, [this] {
        if (!m_open)
            return;
        m_count->clear();
        clearHighlights();
    });
    hide();
    host->addBar(this, PaneHost::Edge::Bottom, HeightTwips);

    keys->add(this, FindKeys);
    m_closeKey = keys->add(CloseKey, this, [this] { closeBar(); });
    m_closeKey->setEnabled(false);
}

void FindBar::openBar()
{
    open(false);
}

void FindBar::open(bool backward)
{
    if (!m_open) {
        m_open = true;
        // The clear button's icon is looked up in the desktop's icon theme, which takes a few
        // milliseconds: that is paid when the bar first opens, not while the window is built.
        m_text->setClearButtonEnabled(true);
        show();
        m_closeKey->setEnabled(true);
        Q_EMIT openChanged(true);
        if (!m_text->text().isEmpty())
            find(backward);
    }
    m_text->setFocus(Qt::ShortcutFocusReason);
    m_text->selectAll();
}

void FindBar::closeBar()
{
    if (!m_open)
        return;
    m_open = false;
    m_count->clear();
    clearHighlights();
    // The page first: hiding the bar with the focus in it would hand the focus on as a Tab does,
    // and a page given the focus by Tab selects all of its first field.
    m_page->setFocus(Qt::OtherFocusReason);
    hide();
    m_closeKey->setEnabled(false);
    Q_EMIT openChanged(false);
}

// On a closed bar the step is the search its opening makes.
void FindBar::findNext()
{
    if (m_open)
        find(false);
    else
        open(false);
}

void FindBar::findPrevious()
{
    if (m_open)
        find(true);
    else
        open(true);
}

void FindBar::find(bool backward)
{
    const QString text = m_text->text();
    if (text.isEmpty())
        return;
    m_searched = true;
    m_page->findText(text, backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags());
}

// An empty text ends the engine's search and takes its highlights off; without a search there
// is nothing to end.
void FindBar::clearHighlights()
{
    if (!m_searched)
        return;
    m_searched = false;
    m_page->findText(QString());
}

void FindBar::handleTextEdited(const QString &text)
{
    if (text.isEmpty()) {
        m_count->clear();
        clearHighlights();
        return;
    }
    find(false);
}

void FindBar::handleFindFinished(const QWebEngineFindTextResult &result)
{
    // A search that was ended (the bar closed, the text emptied, another page shown) may still
    // report: its count is no longer the bar's.
    if (!m_open || !m_searched || m_text->text().isEmpty())
        return;
    m_count->setText(result.numberOfMatches() == 0
                         ? NoMatchText
                         : CountText.arg(result.activeMatch()).arg(result.numberOfMatches()));
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                findPrevious();
            else
                findNext();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lorvik
