#pragma once

#include <QObject>
#include <QUrl>

class QAction;
class QMenu;
class QVariant;

namespace lorvik {

class BrowserPane;
class PageMenu;

// "转为简体" in the page's menu: the text of the page in the main pane shown in simplified characters,
// in place. A script world of the program's own collects the page's text nodes (never scripts,
// styles or fields), the text is converted here (OpenCC, Taiwan's words for .tw sites) and written
// back into the same nodes, unless the page changed them meanwhile; markup, addresses and pictures
// stay as they are. Reloading the page undoes it.
class SimplifiedPage : public QObject
{
    Q_OBJECT

public:
    SimplifiedPage(BrowserPane *page, PageMenu *menu);

    void convert();

Q_SIGNALS:
    // The page's text was converted: how many text nodes changed.
    void converted(int nodes);

private:
    QList<QAction *> menuItems(QMenu *shown);
    void handleCollected(quint64 ticket, const QVariant &texts);
    void applyConverted(quint64 ticket, const QString &script);

    BrowserPane *m_page;
    quint64 m_lastTicket = 0;
    QUrl m_pageAtStart;
};

} // namespace lorvik
