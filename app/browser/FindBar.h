#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;
class QAction;
class QWebEngineFindTextResult;

namespace lorvik {

class BrowserPane;
class PageKeys;
class PaneHost;

// Find in page: a slim bar along the bottom of the main pane with the text to find, previous and
// next, the count ("第 3 个，共 12 个", "没有找到") and a close button. Typing finds as the text
// changes; Enter steps to the next match, Shift+Enter to the previous one. Closing clears the
// engine's highlights and gives the keyboard back to the page. The bar is one of the pane host's
// bars, at the bottom: the pane is shorter by its height while it is open. Its keys are Ctrl+F, F3
// and Shift+F3 wherever the focus is, and Esc while it is open.
class FindBar : public QWidget
{
    Q_OBJECT

public:
    // The bar's height in twips, as the pane host lays it out.
    static constexpr int HeightTwips = 450;

    // window: the main window, whose child the bar is.
    FindBar(BrowserPane *page, QWidget *window, PaneHost *host, PageKeys *keys);

    // Opens the bar (or keeps it open) with the keyboard in its text, all of it selected.
    void openBar();
    // Closes the bar and takes the highlights off the page.
    void closeBar();
    bool isOpen() const { return m_open; }

    // The next or previous match of the text; on a closed bar they open it first.
    void findNext();
    void findPrevious();

Q_SIGNALS:
    void openChanged(bool open);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Opens a closed bar, searching the text it holds in that direction, and puts the keyboard in it.
    void open(bool backward);
    void find(bool backward);
    void clearHighlights();
    void handleTextEdited(const QString &text);
    void handleFindFinished(const QWebEngineFindTextResult &result);

    BrowserPane *m_page;
    bool m_open = false;
    bool m_searched = false; // the engine holds a search (and its highlights)
    QLineEdit *m_text = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QLabel *m_count = nullptr;
    QToolButton *m_close = nullptr;
    QAction *m_closeKey = nullptr;
};

} // namespace lorvik
