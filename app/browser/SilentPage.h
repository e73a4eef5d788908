#pragma once

#include <QWebEnginePage>

namespace lorvik {

// The page behind a browser pane. Until it is made silent it behaves as the engine's own page.
// Once silent it shows no dialog of its own: an alert vanishes, a confirm and a prompt are
// answered with Cancel (a page must not get a "yes" the user never gave), the question before
// leaving a page is answered "leave" so that it never holds a navigation back, and the console
// messages of its scripts are dropped.
class SilentPage : public QWebEnginePage
{
    Q_OBJECT

public:
    // profile: the one the page keeps its cookies, storage and cache in; null for the engine's default.
    explicit SilentPage(QObject *parent = nullptr, QWebEngineProfile *profile = nullptr);

    void setSilent(bool silent) { m_silent = silent; }
    bool silent() const { return m_silent; }

protected:
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;

private:
    bool m_silent = false;
};

} // namespace lorvik
