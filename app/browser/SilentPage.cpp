/*
 * While made silent, the page turns away every dialog and console message its scripts raise, with
 * one answer per kind of call; while not silent, each call goes on to the engine's own
 * QWebEnginePage handler unchanged.
 */
#include "SilentPage.h"

#include <QCoreApplication>
#include <QWebEngineProfile>

namespace lorvik {

namespace {

// The engine asks its leave-page question (a page's beforeunload handler) through
// javaScriptConfirm, with this text of its own in place of anything the page wrote.
bool isLeavePageQuestion(const QString &msg)
{
    // Translated in the engine's own context, so the match still holds when a Qt translation turns
    // the question into another language.
    return msg == QCoreApplication::translate(
                      "QWebEnginePage",
                      "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

} // namespace

// A null profile falls back to the engine's default one.
SilentPage::SilentPage(QObject *parent, QWebEngineProfile *profile)
    : QWebEnginePage(profile ? profile : QWebEngineProfile::defaultProfile(), parent)
{}

void SilentPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    if (!m_silent)
        QWebEnginePage::javaScriptAlert(securityOrigin, msg);
}

bool SilentPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    if (!m_silent)
        return QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
    // Only the leave-page question gets true, so navigation goes on; every other confirm gets
    // false, as Cancel would.
    return isLeavePageQuestion(msg);
}

bool SilentPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                                  QString *result)
{
    if (!m_silent)
        return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
    // False is Cancel; result is left untouched.
    return false;
}

void SilentPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                          int lineNumber, const QString &sourceID)
{
    if (!m_silent)
        QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
}

} // namespace lorvik
