#pragma once

#include <QUrl>
#include <QWebEngineView>

namespace lorvik {

// A browser pane: a web view with the operations the rest of the program drives it by.
// Each operation starts the work and returns at once; the page loads on its own.
class BrowserPane : public QWebEngineView
{
    Q_OBJECT

public:
    explicit BrowserPane(QWidget *parent = nullptr);

    void Navigate2(const QString &address);
    void Navigate(const QString &address);
    bool GoBack();    // false when there is no earlier page; nothing changes then
    bool GoForward(); // false when there is no later page
    void Refresh();
    void Stop();
};

} // namespace lorvik
