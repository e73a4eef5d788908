#include "FakeStatusNotifierWatcher.h"
#include "XWindows.h"

#include <ProgramRun.h>
#include <UiTestMain.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QtEndian>

#include <functional>
#include <memory>

using namespace lorvik::test;

namespace {

const QString TrayTip = QStringLiteral("Pelmara报纸");
const QString MainCaption = QStringLiteral("Lorvik");
const QString MessageTitle = QStringLiteral("提示");
const QByteArray DialogType = "_NET_WM_WINDOW_TYPE_DIALOG";
const QByteArray ToolTipType = "_NET_WM_WINDOW_TYPE_TOOLTIP";

constexpr int StartMs = 90000; // the browser engine starts slowly on a shared machine
constexpr int ActMs = 30000;
constexpr int QuietMs = 1500; // how long "nothing happens" is watched for

// The tray menu's items, by their place: Down from the top, skipping the separator.
enum MenuItem { ShowItem = 1, HideItem = 2, ExitItem = 3 };

// Holds for the whole period: nothing that should not happen happens meanwhile.
bool staysTrue(const std::function<bool()> &condition, int periodMs)
{
    QDeadlineTimer deadline(periodMs);
    while (!deadline.hasExpired()) {
        if (!condition())
            return false;
        QTest::qWait(100);
    }
    return condition();
}

bool xdotool(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString id(xcb_window_t window)
{
    return QString::number(window);
}

// The tooltip window Qt shows for a text, measured in this process with the same fonts and style
// as the program's.
QSize toolTipSizeFor(const QString &text)
{
    QToolTip::showText(QPoint(40, 40), text);
    QSize size;
    waitFor(
        [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->inherits("QTipLabel") && w->isVisible() && QToolTip::text() == text)
                    size = w->size();
            }
            return size.isValid();
        },
        ActMs, "a tooltip of this process");
    QToolTip::hideText();
    return size;
}

// StatusNotifierItem pictures: (width, height, ARGB bytes in network order) per size.
QList<QImage> readImages(const QDBusArgument &argument)
{
    QList<QImage> images;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0, height = 0;
        QByteArray pixels;
        argument.beginStructure();
        argument >> width >> height >> pixels;
        argument.endStructure();
        if (width <= 0 || height <= 0 || pixels.size() != qsizetype(width) * height * 4)
            continue;
        QImage image(width, height, QImage::Format_ARGB32);
        const auto *bytes = reinterpret_cast<const uchar *>(pixels.constData());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qFromBigEndian<quint32>(bytes + 4 * (y * width + x)));
        }
        images.append(image);
    }
    argument.endArray();
    return images;
}

QDBusMessage itemCall(const QString &item, const QString &interface, const QString &method)
{
    const QString service = item.section(QLatin1Char('|'), 0, 0);
    const QString path = item.section(QLatin1Char('|'), 1, 1);
    return QDBusMessage::createMethodCall(service, path, interface, method);
}

} // namespace

class TrayIconTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void withoutNotificationAreaTheProgramWorksAndClosesNormally();
    void iconShowsTheWindowIconWithItsTip();
    void doubleClickTogglesTheWindowAndSingleClickDoesNothing();
    void rightButtonReleaseOpensTheMenuAndItsItemsAct();
    void cancelAtEitherExitQuestionKeepsProgramWindowAndIcon();
    void okAtBothExitQuestionsEndsTheProgramAndTheIconGoes();
    void activationOnlyHostTogglesTheWindowOnActivation();

private:
    QProcessEnvironment cleanEnvironment() const;
    QProcess *startChild(const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &env);
    bool startTrayer();
    bool startProgram(const QProcessEnvironment &env);
    qint64 programPid() const { return m_program ? m_program->processId() : -1; }

    xcb_window_t mainWindow() { return m_x.topLevelNamed(programPid(), MainCaption); }
    bool mainWindowShown() { return m_x.isViewable(mainWindow()); }
    xcb_window_t icon()
    {
        const xcb_window_t embedded = m_x.windowOfInside(programPid(), m_trayer->processId());
        return m_x.isViewable(embedded) ? embedded : NoWindow;
    }
    bool programRunning() const { return m_program && m_program->state() == QProcess::Running; }
    xcb_window_t popupMenu();
    xcb_window_t question(xcb_window_t other = NoWindow);

    bool onIcon(const QStringList &actions);
    bool openMenuWithRightClick();
    bool chooseMenuItem(int item);
    bool answer(xcb_window_t box, const QString &key);
    bool exitFromMenu(const QString &firstAnswer, const QString &secondAnswer);

    XWindows m_x;
    QTemporaryDir m_runtimeDir; // XDG_RUNTIME_DIR of the children: no session bus in it
    AutolaunchWatch m_buses;
    std::unique_ptr<QTemporaryDir> m_folder;
    QList<QProcess *> m_children; // killed at the end of every test, whatever happened
    QProcess *m_trayer = nullptr;
    QProcess *m_program = nullptr;
    QElapsedTimer m_lastPress; // the last press on the icon
};

void TrayIconTest::initTestCase()
{
    // This process shows windows too (the tooltips it measures): it must not start a bus either.
    qputenv("DBUS_SESSION_BUS_ADDRESS", NoSessionBus);
    QVERIFY2(m_x.connected(), "no X display");
    QVERIFY(m_runtimeDir.isValid());
    QVERIFY2(QFile::exists(qEnvironmentVariable("LORVIK_STAGE_DIR") + QStringLiteral("/lorvik")),
             "LORVIK_STAGE_DIR holds no program");
}

void TrayIconTest::cleanupTestCase()
{
    // Nothing started here found a bus to start by itself: none outlives the test on the display.
    QVERIFY2(m_buses.started().isEmpty(),
             "a session bus was autolaunched on the test display and outlives the test");
}

void TrayIconTest::cleanup()
{
    // The children end in the reverse order of their start: the program before its tray.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        QProcess *child = *it;
        if (child->state() != QProcess::NotRunning) {
            child->kill();
            child->waitForFinished(10000);
        }
        if (QTest::currentTestFailed())
            qWarning().noquote() << child->program() << "said:\n"
                                 << QString::fromLocal8Bit(child->readAll().right(4000));
        delete child;
    }
    m_children.clear();
    m_trayer = nullptr;
    m_program = nullptr;
    m_folder.reset();
    m_lastPress.invalidate();
}

QProcessEnvironment TrayIconTest::cleanEnvironment() const
{
    // No session bus: Qt then shows the icon through the XEmbed notification area. Said explicitly:
    // given no address at all, D-Bus would start a bus for the program on the display (where
    // dbus-x11 is installed), and that bus would serve every later program there.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QLatin1String(NoSessionBus));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    return env;
}

QProcess *TrayIconTest::startChild(const QString &program, const QStringList &arguments,
                                   const QProcessEnvironment &env)
{
    auto *child = new QProcess;
    m_children.append(child);
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::MergedChannels);
    child->start(program, arguments);
    child->waitForStarted(10000);
    return child;
}

bool TrayIconTest::startTrayer()
{
    m_trayer = startChild(QStringLiteral("trayer"),
                          {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                           QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                           QStringLiteral("--width"), QStringLiteral("200"), QStringLiteral("--height"),
                           QStringLiteral("32"), QStringLiteral("--SetDockType"), QStringLiteral("false"),
                           QStringLiteral("--transparent"), QStringLiteral("false")},
                          cleanEnvironment());
    return waitFor([this] { return !m_x.viewableWindowsOf(m_trayer->processId()).isEmpty(); }, ActMs,
                   "the notification area (trayer)");
}

bool TrayIconTest::startProgram(const QProcessEnvironment &env)
{
    // A program folder of the test's own: its config.ini and its single-instance lock.
    m_folder = std::make_unique<QTemporaryDir>();
    const QString stage = qEnvironmentVariable("LORVIK_STAGE_DIR");
    for (const QString &name : {QStringLiteral("lorvik"), QStringLiteral("lorvik.dll")}) {
        if (QFile::exists(stage + QLatin1Char('/') + name))
            QFile::copy(stage + QLatin1Char('/') + name, m_folder->filePath(name));
    }
    m_program = startChild(m_folder->filePath(QStringLiteral("lorvik")), {}, env);
    return waitFor([this] { return programRunning() && mainWindowShown(); }, StartMs, "the main window");
}

xcb_window_t TrayIconTest::popupMenu()
{
    // Qt marks the tray menu as an ordinary window type; it is the override-redirect window that
    // is not a tooltip.
    for (xcb_window_t w : m_x.viewableOverrideRedirectOf(programPid())) {
        if (!m_x.windowTypes(w).contains(m_x.atom(ToolTipType)))
            return w;
    }
    return NoWindow;
}

xcb_window_t TrayIconTest::question(xcb_window_t other)
{
    for (xcb_window_t w : m_x.viewableWindowsOf(programPid(), DialogType)) {
        if (w != other && m_x.name(w) == MessageTitle)
            return w;
    }
    return NoWindow;
}

// Mouse actions on the icon, as xdotool words after "mousemove --window <icon> 5 5". The tray is
// raised first: with no window manager, the maximised main window may lie over it. Two presses closer
// together than the double-click interval are a double click, and a right double click opens no
// menu: like two gestures of a person, a press on the icon comes well after the one before, however
// quickly the program answered that one.
bool TrayIconTest::onIcon(const QStringList &actions)
{
    const xcb_window_t target = icon();
    if (target == NoWindow)
        return false;
    const int apart = qMax(QuietMs, 2 * QGuiApplication::styleHints()->mouseDoubleClickInterval());
    if (m_lastPress.isValid() && m_lastPress.elapsed() < apart)
        QTest::qWait(int(apart - m_lastPress.elapsed()));
    for (xcb_window_t w : m_x.viewableWindowsOf(m_trayer->processId()))
        xdotool({QStringLiteral("windowraise"), id(w)});
    const bool done = xdotool(QStringList{QStringLiteral("mousemove"), QStringLiteral("--window"), id(target),
                                          QStringLiteral("5"), QStringLiteral("5")} +
                              actions);
    if (actions.contains(QStringLiteral("click")) || actions.contains(QStringLiteral("mousedown")))
        m_lastPress.start();
    return done;
}

bool TrayIconTest::openMenuWithRightClick()
{
    if (!onIcon({QStringLiteral("click"), QStringLiteral("3")}))
        return false;
    return waitFor([this] { return popupMenu() != NoWindow; }, ActMs, "the icon's menu");
}

// Picks an item with the keyboard, as a person might; 0 dismisses the menu with Esc.
bool TrayIconTest::chooseMenuItem(int item)
{
    // The menu holds the keyboard from the moment it is on screen.
    QStringList keys{QStringLiteral("key")};
    for (int i = 0; i < item; ++i)
        keys << QStringLiteral("Down");
    keys << (item == 0 ? QStringLiteral("Escape") : QStringLiteral("Return"));
    return xdotool(keys) && waitFor([this] { return popupMenu() == NoWindow; }, ActMs, "the menu to close");
}

// Return presses OK, the default button; Escape is Cancel.
bool TrayIconTest::answer(xcb_window_t box, const QString &key)
{
    // Keys go to the focused window: sent to the box itself, xdotool's key-up would arrive after
    // the box has gone, and it may report a failure then. Judge by the box.
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id(box)});
    xdotool({QStringLiteral("key"), key});
    return waitFor([&] { return !m_x.isViewable(box); }, ActMs, "the box to close");
}

// "退出程序", then the two questions: the menu's own and the closing's. An empty second answer
// expects no second question.
bool TrayIconTest::exitFromMenu(const QString &firstAnswer, const QString &secondAnswer)
{
    if (!openMenuWithRightClick() || !chooseMenuItem(ExitItem))
        return false;
    xcb_window_t first = NoWindow;
    if (!waitFor([&] { return (first = question()) != NoWindow; }, ActMs, "the question box") ||
        !answer(first, firstAnswer))
        return false;
    if (secondAnswer.isEmpty())
        return staysTrue([&] { return question(first) == NoWindow; }, QuietMs);
    xcb_window_t second = NoWindow;
    if (!waitFor([&] { return (second = question(first)) != NoWindow; }, ActMs, "the second question box"))
        return false;
    return answer(second, secondAnswer);
}

void TrayIconTest::withoutNotificationAreaTheProgramWorksAndClosesNormally()
{
    QVERIFY(startProgram(cleanEnvironment()));
    QVERIFY(staysTrue([this] { return programRunning() && mainWindowShown(); }, QuietMs));

    // A notification area that starts later gets the icon without the program being asked.
    QVERIFY(startTrayer());
    QVERIFY(waitFor([this] { return icon() != NoWindow; }, ActMs, "the icon in the notification area"));

    // The close box: the closing question, OK, and the program ends.
    m_x.requestClose(mainWindow());
    xcb_window_t box = NoWindow;
    QVERIFY(waitFor([&] { return (box = question()) != NoWindow; }, ActMs, "the question box"));
    QVERIFY(answer(box, QStringLiteral("Return")));
    QVERIFY(m_program->waitForFinished(ActMs));
    QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program->exitCode(), 0);
}

void TrayIconTest::iconShowsTheWindowIconWithItsTip()
{
    QVERIFY(startTrayer());
    QVERIFY(startProgram(cleanEnvironment()));
    xcb_window_t trayIcon = NoWindow;
    QVERIFY(
        waitFor([&] { return (trayIcon = icon()) != NoWindow; }, ActMs, "the icon in the notification area"));

    // The tip's text is drawn, not readable from outside: compare the size of the tooltip window
    // the program shows with the size Qt gives the expected text here, and check that the
    // comparison tells a different text apart.
    const QSize expected = toolTipSizeFor(TrayTip);
    QVERIFY(expected.isValid());
    QVERIFY(toolTipSizeFor(TrayTip.chopped(1)) != expected);
    QVERIFY(onIcon({}));
    QVERIFY(xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("1"), QStringLiteral("1")}));
    xcb_window_t tip = NoWindow;
    QVERIFY(waitFor(
        [&] {
            const QList<xcb_window_t> tips = m_x.viewableWindowsOf(programPid(), ToolTipType);
            tip = tips.isEmpty() ? NoWindow : tips.constFirst();
            return tip != NoWindow;
        },
        ActMs, "the icon's tip"));
    QCOMPARE(m_x.geometry(tip).size(), expected);
}

void TrayIconTest::doubleClickTogglesTheWindowAndSingleClickDoesNothing()
{
    QVERIFY(startTrayer());
    QVERIFY(startProgram(cleanEnvironment()));
    QVERIFY(waitFor([this] { return icon() != NoWindow; }, ActMs, "the icon in the notification area"));
    const QStringList doubleClick{QStringLiteral("click"),   QStringLiteral("--repeat"), QStringLiteral("2"),
                                  QStringLiteral("--delay"), QStringLiteral("80"),       QStringLiteral("1")};

    QVERIFY(onIcon({QStringLiteral("click"), QStringLiteral("1")}));
    QVERIFY(staysTrue([this] { return mainWindowShown(); }, QuietMs));

    QVERIFY(onIcon(doubleClick));
    QVERIFY(waitFor([this] { return !mainWindowShown(); }, ActMs, "the main window to hide"));
    // The icon stays while the window is hidden: it is the way back.
    QVERIFY(icon() != NoWindow);

    QVERIFY(onIcon({QStringLiteral("click"), QStringLiteral("1")}));
    QVERIFY(staysTrue([this] { return !mainWindowShown() && programRunning(); }, QuietMs));

    QVERIFY(onIcon(doubleClick));
    QVERIFY(waitFor([this] { return mainWindowShown(); }, ActMs, "the main window to show"));
    QTest::qWait(QuietMs); // apart from the next gesture, so the two do not join into one

    // The middle button and the right press alone do nothing either.
    QVERIFY(onIcon({QStringLiteral("click"), QStringLiteral("2")}));
    QVERIFY(staysTrue([this] { return mainWindowShown() && popupMenu() == NoWindow; }, QuietMs));
    QVERIFY(programRunning());
}

void TrayIconTest::rightButtonReleaseOpensTheMenuAndItsItemsAct()
{
    QVERIFY(startTrayer());
    QVERIFY(startProgram(cleanEnvironment()));
    QVERIFY(waitFor([this] { return icon() != NoWindow; }, ActMs, "the icon in the notification area"));

    // Pressing the right button opens nothing; releasing it opens the menu.
    QVERIFY(onIcon({QStringLiteral("mousedown"), QStringLiteral("3")}));
    QVERIFY(staysTrue([this] { return popupMenu() == NoWindow; }, QuietMs));
    QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("3")}));
    QVERIFY(waitFor([this] { return popupMenu() != NoWindow; }, ActMs, "the icon's menu"));
    QVERIFY(chooseMenuItem(0)); // Esc: nothing
    QVERIFY(staysTrue([this] { return mainWindowShown(); }, QuietMs));

    QVERIFY(openMenuWithRightClick());
    QVERIFY(chooseMenuItem(ShowItem)); // on a visible window: no change
    QVERIFY(staysTrue([this] { return mainWindowShown(); }, QuietMs));

    QVERIFY(openMenuWithRightClick());
    QVERIFY(chooseMenuItem(HideItem));
    QVERIFY(waitFor([this] { return !mainWindowShown(); }, ActMs, "the main window to hide"));

    QVERIFY(openMenuWithRightClick()); // the menu opens while the window is hidden
    QVERIFY(chooseMenuItem(HideItem)); // on a hidden window: no change
    QVERIFY(staysTrue([this] { return !mainWindowShown() && programRunning(); }, QuietMs));

    QVERIFY(openMenuWithRightClick());
    QVERIFY(chooseMenuItem(ShowItem));
    QVERIFY(waitFor([this] { return mainWindowShown(); }, ActMs, "the main window to show"));
    QVERIFY(icon() != NoWindow);
}

void TrayIconTest::cancelAtEitherExitQuestionKeepsProgramWindowAndIcon()
{
    QVERIFY(startTrayer());
    QVERIFY(startProgram(cleanEnvironment()));
    xcb_window_t trayIcon = NoWindow;
    QVERIFY(
        waitFor([&] { return (trayIcon = icon()) != NoWindow; }, ActMs, "the icon in the notification area"));

    // Cancel at the menu's own question: no second question, nothing changes.
    QVERIFY(exitFromMenu(QStringLiteral("Escape"), {}));
    QVERIFY(staysTrue([this] { return programRunning() && mainWindowShown(); }, QuietMs));
    QCOMPARE(icon(), trayIcon);

    // OK there, Cancel at the closing's question.
    QVERIFY(exitFromMenu(QStringLiteral("Return"), QStringLiteral("Escape")));
    QVERIFY(staysTrue([this] { return programRunning() && mainWindowShown(); }, QuietMs));
    QCOMPARE(icon(), trayIcon);
    QVERIFY(m_x.isViewable(trayIcon));

    // The same with the window hidden: it stays hidden.
    QVERIFY(openMenuWithRightClick());
    QVERIFY(chooseMenuItem(HideItem));
    QVERIFY(waitFor([this] { return !mainWindowShown(); }, ActMs, "the main window to hide"));
    QVERIFY(exitFromMenu(QStringLiteral("Return"), QStringLiteral("Escape")));
    QVERIFY(staysTrue([this] { return programRunning() && !mainWindowShown(); }, QuietMs));
    QCOMPARE(icon(), trayIcon);

    // And the program still answers its icon.
    QVERIFY(openMenuWithRightClick());
    QVERIFY(chooseMenuItem(ShowItem));
    QVERIFY(waitFor([this] { return mainWindowShown(); }, ActMs, "the main window to show"));
}

void TrayIconTest::okAtBothExitQuestionsEndsTheProgramAndTheIconGoes()
{
    QVERIFY(startTrayer());
    QVERIFY(startProgram(cleanEnvironment()));
    xcb_window_t trayIcon = NoWindow;
    QVERIFY(
        waitFor([&] { return (trayIcon = icon()) != NoWindow; }, ActMs, "the icon in the notification area"));

    // From a hidden window: the closing runs all the same.
    QVERIFY(openMenuWithRightClick());
    QVERIFY(chooseMenuItem(HideItem));
    QVERIFY(waitFor([this] { return !mainWindowShown(); }, ActMs, "the main window to hide"));

    QVERIFY(exitFromMenu(QStringLiteral("Return"), QStringLiteral("Return")));
    QVERIFY(m_program->waitForFinished(ActMs));
    QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program->exitCode(), 0);
    QVERIFY(waitFor([&] { return !m_x.exists(trayIcon); }, ActMs, "the icon to go"));
    QCOMPARE(m_trayer->state(), QProcess::Running);
}

void TrayIconTest::activationOnlyHostTogglesTheWindowOnActivation()
{
    // A private session bus with a StatusNotifierItem host on it, the way a desktop panel offers one.
    QProcess *daemon = startChild(
        QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
         QStringLiteral("--address=unix:path=") + m_runtimeDir.filePath(QStringLiteral("bus"))},
        cleanEnvironment());
    QVERIFY(daemon->waitForReadyRead(ActMs));
    const QString address = QString::fromUtf8(daemon->readLine()).trimmed();
    QVERIFY2(address.startsWith(QStringLiteral("unix:")), qPrintable(address));

    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("tray-test-panel"));
    QVERIFY(bus.isConnected());
    FakeStatusNotifierWatcher watcher;
    QVERIFY(bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                   QDBusConnection::ExportAllSignals));
    QVERIFY(bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

    QProcessEnvironment env = cleanEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    QVERIFY(startProgram(env));
    QVERIFY(waitFor([&] { return !watcher.items().isEmpty(); }, ActMs,
                    "the icon's registration with the panel's host"));
    const QString item = watcher.items().constFirst();
    const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");

    // The tip and the picture, as the panel reads them.
    const auto itemProperty = [&](const QString &name) {
        QDBusMessage get =
            itemCall(item, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << itemInterface << name;
        const QDBusMessage reply = bus.call(get, QDBus::BlockWithGui, ActMs);
        return reply.arguments().isEmpty()
                   ? QDBusArgument()
                   : reply.arguments().constFirst().value<QDBusVariant>().variant().value<QDBusArgument>();
    };
    const QDBusArgument tip = itemProperty(QStringLiteral("ToolTip"));
    QString tipIcon, tipTitle, tipText;
    tip.beginStructure();
    tip >> tipIcon;
    readImages(tip);
    tip >> tipTitle >> tipText;
    tip.endStructure();
    QCOMPARE(tipTitle, TrayTip);

    // The icon's picture is the main window's own icon: both are the program's icon as Qt draws it
    // at each size offered.
    const QString programIconFile = QStringLiteral(":/icons/lorvik.svg");
    QVERIFY(QFile::exists(programIconFile));
    const QIcon programIcon(programIconFile);
    const auto drawn = [&](const QImage &image) {
        return programIcon.pixmap(image.size()).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const QList<QImage> pictures = readImages(itemProperty(QStringLiteral("IconPixmap")));
    const QList<QImage> windowIcons = m_x.icons(mainWindow());
    QVERIFY(!pictures.isEmpty());
    QVERIFY(!windowIcons.isEmpty());
    for (const QImage &image : pictures + windowIcons)
        QCOMPARE(image, drawn(image));

    const auto click = [&](const QString &method) {
        QDBusMessage call = itemCall(item, itemInterface, method);
        call << 100 << 100;
        return bus.send(call);
    };

    // An activation, the only click such a host reports, toggles the window both ways.
    QVERIFY(click(QStringLiteral("Activate")));
    QVERIFY(waitFor([this] { return !mainWindowShown(); }, ActMs, "the main window to hide"));
    QVERIFY(click(QStringLiteral("Activate")));
    QVERIFY(waitFor([this] { return mainWindowShown(); }, ActMs, "the main window to show"));
    QVERIFY(click(QStringLiteral("SecondaryActivate")));
    QVERIFY(staysTrue([this] { return mainWindowShown() && popupMenu() == NoWindow; }, QuietMs));

    // The host's context request opens the same menu; "退出程序" and OK twice end the program.
    QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("200")}));
    QVERIFY(click(QStringLiteral("ContextMenu")));
    QVERIFY(waitFor([this] { return popupMenu() != NoWindow; }, ActMs, "the icon's menu"));
    QVERIFY(chooseMenuItem(ExitItem));
    xcb_window_t first = NoWindow;
    QVERIFY(waitFor([&] { return (first = question()) != NoWindow; }, ActMs, "the question box"));
    QVERIFY(answer(first, QStringLiteral("Return")));
    xcb_window_t second = NoWindow;
    QVERIFY(
        waitFor([&] { return (second = question(first)) != NoWindow; }, ActMs, "the second question box"));
    QVERIFY(answer(second, QStringLiteral("Return")));
    QVERIFY(m_program->waitForFinished(ActMs));
    QCOMPARE(m_program->exitCode(), 0);
    const QString itemService = item.section(QLatin1Char('|'), 0, 0);
    QVERIFY(!bus.interface()->isServiceRegistered(itemService).value());

    bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    QDBusConnection::disconnectFromBus(QStringLiteral("tray-test-panel"));
}

LORVIK_UI_TEST_MAIN(TrayIconTest)
#include "TrayIconTest.moc"
