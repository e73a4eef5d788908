#include "AssistiveTechnology.h"

#include <QFileInfo>

#include <dbus/dbus.h>

#include <memory>

namespace lorvik {

namespace {

constexpr char WebAccessibilityVariable[] = "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY";
constexpr char AlwaysOnVariable[] = "QT_LINUX_ACCESSIBILITY_ALWAYS_ON";

constexpr char A11yService[] = "org.a11y.Bus";
constexpr char A11yPath[] = "/org/a11y/bus";
constexpr char A11yStatusInterface[] = "org.a11y.Status";

// The launcher answers at once when it runs; a bus that is slower than this counts as none, so the
// start never waits long for it.
constexpr int StatusReplyMs = 500;

struct ConnectionClose
{
    void operator()(DBusConnection *connection) const
    {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionClose>;

struct MessageUnref
{
    void operator()(DBusMessage *message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// A call on the connection, answered within timeoutMs; null on an error or no answer.
Message call(DBusConnection *connection, DBusMessage *request, int timeoutMs)
{
    DBusError error;
    dbus_error_init(&error);
    Message reply(dbus_connection_send_with_reply_and_block(connection, request, timeoutMs, &error));
    dbus_error_free(&error);
    return reply;
}

// A connection of its own to the bus, registered with it (the bus's Hello), so that the shared
// connection Qt opens later stays untouched by what is done here.
Connection connectTo(const QByteArray &address, int timeoutMs)
{
    DBusError error;
    dbus_error_init(&error);
    Connection connection(dbus_connection_open_private(address.constData(), &error));
    dbus_error_free(&error);
    if (!connection)
        return {};
    dbus_connection_set_exit_on_disconnect(connection.get(), FALSE);
    const Message hello(
        dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello"));
    if (!hello || !call(connection.get(), hello.get(), timeoutMs))
        return {};
    return connection;
}

// Reads the two booleans out of the a{sv} of a GetAll reply; other properties are passed over.
std::optional<AtSpiStatus> statusFrom(DBusMessage *reply)
{
    DBusMessageIter args;
    if (!dbus_message_iter_init(reply, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_ARRAY)
        return std::nullopt;
    AtSpiStatus status;
    DBusMessageIter entries;
    dbus_message_iter_recurse(&args, &entries);
    for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entries)) {
        DBusMessageIter entry;
        dbus_message_iter_recurse(&entries, &entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING)
            continue;
        const char *name = nullptr;
        dbus_message_iter_get_basic(&entry, &name);
        DBusMessageIter variant;
        if (!dbus_message_iter_next(&entry) || dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT)
            continue;
        dbus_message_iter_recurse(&entry, &variant);
        if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_BOOLEAN)
            continue;
        dbus_bool_t value = FALSE;
        dbus_message_iter_get_basic(&variant, &value);
        if (qstrcmp(name, "ScreenReaderEnabled") == 0)
            status.screenReaderEnabled = value;
        else if (qstrcmp(name, "IsEnabled") == 0)
            status.isEnabled = value;
    }
    return status;
}

} // namespace

QByteArray sessionBusAddress()
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return {};
    const QByteArray socket = runtime + "/bus";
    const QFileInfo info(QString::fromLocal8Bit(socket));
    return info.exists() && !info.isDir() ? "unix:path=" + socket : QByteArray();
}

std::optional<AtSpiStatus> readAtSpiStatus(const QByteArray &busAddress, int timeoutMs)
{
    if (busAddress.isEmpty())
        return std::nullopt;
    const Connection connection = connectTo(busAddress, timeoutMs);
    if (!connection)
        return std::nullopt;
    const Message getAll(
        dbus_message_new_method_call(A11yService, A11yPath, DBUS_INTERFACE_PROPERTIES, "GetAll"));
    if (!getAll)
        return std::nullopt;
    const char *interface = A11yStatusInterface;
    if (!dbus_message_append_args(getAll.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_INVALID))
        return std::nullopt;
    // A launcher that is not running is not started for this question: the bus answers at once that
    // nobody owns the name, and without a launcher no assistive technology can be listening.
    dbus_message_set_auto_start(getAll.get(), FALSE);
    const Message reply = call(connection.get(), getAll.get(), timeoutMs);
    return reply ? statusFrom(reply.get()) : std::nullopt;
}

bool assistiveTechnologyActive()
{
    if (qEnvironmentVariableIsSet(AlwaysOnVariable))
        return true;
    const std::optional<AtSpiStatus> status = readAtSpiStatus(sessionBusAddress(), StatusReplyMs);
    return status && (status->screenReaderEnabled || status->isEnabled);
}

bool enableWebAccessibilityForAssistiveTechnology()
{
    // Qt 6.4's engine reads any value as "on"; later versions are on by default and read anything but
    // "1" as "off". Either way the user's own value stands, and it spares the question to the bus.
    if (qEnvironmentVariableIsSet(WebAccessibilityVariable))
        return false;
    // The engine builds its pages' accessibility trees only while Qt's accessibility is active, but
    // on an X11 desktop Qt 6.4 turns that on whenever the accessibility bus exists, screen reader or
    // not: so the variable is set only when an assistive technology is active.
    if (!assistiveTechnologyActive())
        return false;
    return qputenv(WebAccessibilityVariable, "1");
}

} // namespace lorvik
