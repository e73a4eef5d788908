/*
 * Tests how the program decides whether to offer its web pages to assistive technology.
 * readAtSpiStatus queries a session bus for the two AT-SPI flags. The tests expect
 * assistiveTechnologyActive to be true when either flag is set or Qt's always-on variable is set.
 * enableWebAccessibilityForAssistiveTechnology should then set the web variable to "1", unless the
 * user already set it. Each test starts a private AtSpiSession, or leaves it unstarted to have no
 * bus at all, sets its flags, and only then installs its environment with SessionEnvironment. That
 * environment is put back to the process's own values when the test ends.
 */
#include <AssistiveTechnology.h>
#include <AtSpiSession.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <optional>

using lorvik::AtSpiStatus;
using lorvik::test::AtSpiSession;

namespace {

constexpr char WebVariable[] = "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY";
constexpr char AlwaysOn[] = "QT_LINUX_ACCESSIBILITY_ALWAYS_ON";

// The process environment as a program in the session would have it; restored afterwards.
class SessionEnvironment
{
public:
    // Saves each variable's current value, or its absence, in the order of Names. env.value
    // returns the "\x01" default only when the session lacks the variable, and such a variable is
    // unset rather than set to empty.
    explicit SessionEnvironment(const AtSpiSession &session)
    {
        for (const char *name : Names)
            m_saved.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        const QProcessEnvironment env = session.environment();
        for (const char *name : Names) {
            const QString value = env.value(QString::fromLatin1(name), QStringLiteral("\x01"));
            if (value == QStringLiteral("\x01"))
                qunsetenv(name);
            else
                qputenv(name, value.toLocal8Bit());
        }
    }
    ~SessionEnvironment()
    {
        // m_saved was filled in the order of Names, so index i restores the same variable.
        for (size_t i = 0; i < std::size(Names); ++i) {
            if (m_saved[i])
                qputenv(Names[i], *m_saved[i]);
            else
                qunsetenv(Names[i]);
        }
    }

private:
    // Every variable these tests read or change. Nothing else in the process environment is
    // touched.
    static constexpr const char *Names[] = {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", WebVariable,
                                            AlwaysOn, "AT_SPI_BUS_ADDRESS"};
    std::vector<std::optional<QByteArray>> m_saved;
};

AtSpiSession &startedSession(AtSpiSession &session, const AtSpiSession::Options &options = {})
{
    // EXPECT rather than ASSERT: a failed start is reported with the session's error, and the
    // test's later checks then fail on their own.
    EXPECT_TRUE(session.start(options)) << session.error().toStdString();
    return session;
}

struct StatusCase
{
    // Becomes the suffix of the test name through the lambda in INSTANTIATE_TEST_SUITE_P; active
    // is the expected outcome.
    const char *name;
    bool screenReader;
    bool isEnabled;
    bool active;
};

class StatusOnTheBus : public testing::TestWithParam<StatusCase>
{
};

} // namespace

TEST_P(StatusOnTheBus, DecidesWhetherThePagesAreOfferedToScreenReaders)
{
    const StatusCase c = GetParam();
    AtSpiSession session;
    startedSession(session);
    // The flags are set on the bus before SessionEnvironment switches the process over to the
    // session.
    ASSERT_TRUE(session.setStatus(QStringLiteral("ScreenReaderEnabled"), c.screenReader));
    ASSERT_TRUE(session.setStatus(QStringLiteral("IsEnabled"), c.isEnabled));
    const SessionEnvironment env(session);

    const std::optional<AtSpiStatus> status = lorvik::readAtSpiStatus(lorvik::sessionBusAddress(), 5000);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->screenReaderEnabled, c.screenReader);
    EXPECT_EQ(status->isEnabled, c.isEnabled);
    EXPECT_EQ(lorvik::assistiveTechnologyActive(), c.active);
    EXPECT_EQ(lorvik::enableWebAccessibilityForAssistiveTechnology(), c.active);
    // The variable is set exactly when the status is active, and then to "1".
    EXPECT_EQ(qEnvironmentVariableIsSet(WebVariable), c.active);
    EXPECT_EQ(qgetenv(WebVariable), c.active ? QByteArray("1") : QByteArray());
}

// active is true when either flag is set, and false only when both are off.
INSTANTIATE_TEST_SUITE_P(AssistiveTechnology, StatusOnTheBus,
                         testing::Values(StatusCase{"NoneActive", false, false, false},
                                         StatusCase{"ScreenReader", true, false, true},
                                         StatusCase{"AccessibilityEnabled", false, true, true},
                                         StatusCase{"Both", true, true, true}),
                         [](const testing::TestParamInfo<StatusCase> &info) { return info.param.name; });

TEST(AssistiveTechnology, AValueTheUserSetStaysAndTheBusIsNotAsked)
{
    AtSpiSession session;
    startedSession(session);
    ASSERT_TRUE(session.setStatus(QStringLiteral("ScreenReaderEnabled"), true));
    const SessionEnvironment env(session);
    // Even an empty value counts as set by the user, so the function returns false and leaves each
    // value as it is.
    for (const QByteArray &mine : {QByteArray("0"), QByteArray(""), QByteArray("1")}) {
        qputenv(WebVariable, mine);
        EXPECT_FALSE(lorvik::enableWebAccessibilityForAssistiveTechnology());
        EXPECT_TRUE(qEnvironmentVariableIsSet(WebVariable));
        EXPECT_EQ(qgetenv(WebVariable), mine);
    }
}

TEST(AssistiveTechnology, QtsAlwaysOnSwitchCountsWithoutAnyBus)
{
    AtSpiSession session; // not started: no bus at all
    const SessionEnvironment env(session);
    // With no bus at all, this variable alone makes the status active and sets the web variable.
    qputenv(AlwaysOn, "1");
    EXPECT_TRUE(lorvik::sessionBusAddress().isEmpty());
    EXPECT_TRUE(lorvik::assistiveTechnologyActive());
    EXPECT_TRUE(lorvik::enableWebAccessibilityForAssistiveTechnology());
    EXPECT_EQ(qgetenv(WebVariable), QByteArray("1"));
}

TEST(AssistiveTechnology, WithoutASessionBusNothingIsActiveAndNothingSet)
{
    AtSpiSession session; // not started: no address, and no socket in the runtime folder
    const SessionEnvironment env(session);
    EXPECT_TRUE(lorvik::sessionBusAddress().isEmpty());
    // With no address the status cannot be read, so nothing is active and the web variable stays
    // unset.
    EXPECT_FALSE(lorvik::readAtSpiStatus(lorvik::sessionBusAddress(), 1000).has_value());
    EXPECT_FALSE(lorvik::enableWebAccessibilityForAssistiveTechnology());
    EXPECT_FALSE(qEnvironmentVariableIsSet(WebVariable));
}

TEST(AssistiveTechnology, TheBusInTheRuntimeFolderIsFoundWithoutAnAddress)
{
    AtSpiSession session;
    AtSpiSession::Options options;
    // The session's socket is the file "bus" in its runtime folder. After DBUS_SESSION_BUS_ADDRESS
    // is unset, sessionBusAddress builds "unix:path=" and that path.
    options.socketPath = session.runtimeDir() + QStringLiteral("/bus");
    startedSession(session, options);
    ASSERT_TRUE(session.setStatus(QStringLiteral("ScreenReaderEnabled"), true));
    const SessionEnvironment env(session);
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(lorvik::sessionBusAddress(), "unix:path=" + options.socketPath.toLocal8Bit());
    EXPECT_TRUE(lorvik::assistiveTechnologyActive());
}

TEST(AssistiveTechnology, ALauncherThatDoesNotRunIsNotStarted)
{
    // The bus could start one (its service file is there), but the question must not.
    QTemporaryDir services;
    // The script touches the marker as soon as anything starts it. The service file lets the bus
    // start it on demand for org.a11y.Bus, while options.launcher = false keeps the session from
    // running one itself.
    const QString marker = services.filePath(QStringLiteral("started"));
    const QString script = services.filePath(QStringLiteral("launcher.sh"));
    QFile scriptFile(script);
    ASSERT_TRUE(scriptFile.open(QIODevice::WriteOnly));
    scriptFile.write("#!/bin/sh\ntouch '" + marker.toLocal8Bit() + "'\nexec sleep 30\n");
    scriptFile.close();
    scriptFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile serviceFile(services.filePath(QStringLiteral("org.a11y.Bus.service")));
    ASSERT_TRUE(serviceFile.open(QIODevice::WriteOnly));
    serviceFile.write("[D-BUS Service]\nName=org.a11y.Bus\nExec=" + script.toLocal8Bit() + "\n");
    serviceFile.close();

    AtSpiSession session;
    AtSpiSession::Options options;
    options.launcher = false;
    options.serviceDir = services.path();
    startedSession(session, options);
    const SessionEnvironment env(session);
    EXPECT_FALSE(lorvik::readAtSpiStatus(lorvik::sessionBusAddress(), 5000).has_value());
    EXPECT_FALSE(lorvik::assistiveTechnologyActive());
    // No marker shows that asking for the status did not make the bus start the launcher.
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(AssistiveTechnology, ALauncherThatNeverAnswersCountsAsNone)
{
    AtSpiSession session;
    AtSpiSession::Options options;
    options.launcher = false;
    startedSession(session, options);
    // Owns the launcher's name and never reads what comes to it.
    DBusError error;
    dbus_error_init(&error);
    // A private connection that owns org.a11y.Bus and is never dispatched, so calls to that name
    // get no reply. DBUS_NAME_FLAG_DO_NOT_QUEUE makes the request fail unless ownership is granted
    // at once.
    DBusConnection *mute = dbus_connection_open_private(session.address().toUtf8().constData(), &error);
    ASSERT_NE(mute, nullptr);
    ASSERT_TRUE(dbus_bus_register(mute, &error));
    ASSERT_EQ(dbus_bus_request_name(mute, "org.a11y.Bus", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error),
              DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER);
    const SessionEnvironment env(session);
    // The 300 ms timeout lets readAtSpiStatus give up quickly on the silent owner.
    EXPECT_FALSE(lorvik::readAtSpiStatus(lorvik::sessionBusAddress(), 300).has_value());
    EXPECT_FALSE(lorvik::enableWebAccessibilityForAssistiveTechnology());
    // libdbus requires a private connection to be closed before its last reference is dropped.
    dbus_connection_close(mute);
    dbus_connection_unref(mute);
    dbus_error_free(&error);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // the session's processes are QProcesses
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
