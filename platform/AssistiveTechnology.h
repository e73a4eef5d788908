#pragma once

#include <QByteArray>

#include <optional>

namespace lorvik {

// What the desktop's accessibility bus launcher reports on the session bus (org.a11y.Status):
// a screen reader runs, or assistive technologies in general want the applications' accessibility
// trees (the desktop's accessibility switch, or an assistive technology that said so).
struct AtSpiStatus
{
    bool screenReaderEnabled = false;
    bool isEnabled = false;
};

// The session bus address the way the D-Bus library finds it, without starting a bus:
// DBUS_SESSION_BUS_ADDRESS, else the socket "bus" in XDG_RUNTIME_DIR when one is there.
// Empty when there is neither.
QByteArray sessionBusAddress();

// Asks the session bus at busAddress for org.a11y.Status, waiting at most timeoutMs for the answer.
// The accessibility bus launcher is asked only when it already runs: the question never starts it.
// Nothing when there is no bus, no launcher, or no answer in time.
std::optional<AtSpiStatus> readAtSpiStatus(const QByteArray &busAddress, int timeoutMs);

// Whether an assistive technology is active, by the rule Qt's own accessibility bridge applies when
// the application starts: QT_LINUX_ACCESSIBILITY_ALWAYS_ON is set, or the status on the session bus
// says a screen reader runs or accessibility is enabled.
bool assistiveTechnologyActive();

// Makes the browser engine's pages readable by screen readers when an assistive technology is
// active: sets QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY=1 unless the user set the variable. Without
// an assistive technology nothing is set and the engine keeps its own default. Call it before the
// application object exists; the engine reads the variable once. True when it set the variable.
bool enableWebAccessibilityForAssistiveTechnology();

} // namespace lorvik
