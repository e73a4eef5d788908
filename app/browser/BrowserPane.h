#pragma once

#include <QUrl>
#include <QWebEngineView>

class QMenu;
class QWebEngineProfile;

namespace lorvik {

class SilentPage;

// A browser pane: a web view with the operations the rest of the program drives it by.
// Each operation starts the work and returns at once; the page loads on its own.
class BrowserPane : public QWebEngineView
{
    Q_OBJECT

public:
    // profile: the one the pane's page uses; null for the engine's default.
    explicit BrowserPane(QWidget *parent = nullptr, QWebEngineProfile *profile = nullptr);

    // Loads the address; an empty address asks for nothing. Navigate2 is the load itself; Navigate,
    // the older call that new-window requests use, stands behind it, so both load the same way.
    void Navigate2(const QString &address);
    void Navigate(const QString &address);
    bool GoBack();    // false when there is no earlier page; nothing changes then
    bool GoForward(); // false when there is no later page
    void Refresh();
    void Stop();
    // Between the start of a load and its end (finished, failed or stopped).
    bool isLoading() const;

    // A silent pane shows no dialog of its own (see SilentPage).
    void setSilent(bool silent);
    bool Silent() const;

Q_SIGNALS:
    // The page's right-click menu (the engine's own, with its Chinese items) is about to show at
    // the pointer: a receiver may add items to it now. What was clicked is lastContextMenuRequest().
    void contextMenuShowing(QMenu *menu);

    // A page of this pane asks for a new window (a link or form aimed at one, window.open) with
    // this address. Nobody opens it unless a receiver does something with the address.
    void newWindowRequested(const QUrl &address);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    SilentPage *m_page = nullptr;
};

} // namespace lorvik
