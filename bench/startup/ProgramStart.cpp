#include "ProgramStart.h"

#include <QElapsedTimer>
#include <QFile>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>

namespace {

qint64 wallClockUs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The X server tells of every window mapped on its root (SubstructureNotify): the watch asks for that
// before the program starts and then sleeps until the server writes, so nothing polls the display
// while the program starts. Without a window manager (xvfb-run has none) a top-level window is a
// child of the root and carries its process's _NET_WM_PID.
class MapWatch
{
public:
    MapWatch()
    {
        int screenIndex = 0;
        m_conn = xcb_connect(nullptr, &screenIndex);
        if (xcb_connection_has_error(m_conn))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_conn));
        for (int i = 0; i < screenIndex && it.rem; ++i)
            xcb_screen_next(&it);
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, it.data->root, XCB_CW_EVENT_MASK, &mask);
        static const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, sizeof name - 1, name), nullptr);
        if (atom)
            m_pidAtom = atom->atom;
        std::free(atom);
        xcb_flush(m_conn);
    }
    ~MapWatch() { xcb_disconnect(m_conn); }
    MapWatch(const MapWatch &) = delete;
    MapWatch &operator=(const MapWatch &) = delete;

    // True once a window of pid is mapped; false when the clock passes timeoutMs first.
    bool waitForWindowOf(qint64 pid, const QElapsedTimer &clock, int timeoutMs)
    {
        if (xcb_connection_has_error(m_conn) || m_pidAtom == XCB_ATOM_NONE)
            return false;
        while (clock.elapsed() < timeoutMs) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_conn)) {
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
                std::free(event);
                if (mapped && pidOf(window) == pid)
                    return true;
            }
            if (xcb_connection_has_error(m_conn))
                return false;
            pollfd fd{xcb_get_file_descriptor(m_conn), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(std::max<qint64>(1, timeoutMs - clock.elapsed())));
        }
        return false;
    }

private:
    qint64 pidOf(xcb_window_t window)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_conn, xcb_get_property(m_conn, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        qint64 pid = -1;
        if (reply && xcb_get_property_value_length(reply) == 4) {
            quint32 value = 0;
            std::memcpy(&value, xcb_get_property_value(reply), 4);
            pid = value;
        }
        std::free(reply);
        return pid;
    }

    xcb_connection_t *m_conn = nullptr;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
};

} // namespace

ProgramStart::ProgramStart(const QString &program, const QString &folder, const QProcessEnvironment &env,
                           const QStringList &arguments, const QString &errorFile)
    : m_errorFile(errorFile)
{
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(folder);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(errorFile.isEmpty() ? QProcess::nullDevice() : errorFile);
    MapWatch watch;
    QElapsedTimer clock;
    clock.start();
    m_startedUs = wallClockUs();
    m_process.start(program, arguments);
    m_process.waitForStarted();
    watch.waitForWindowOf(m_process.processId(), clock, 60000);
    m_windowMs = clock.nsecsElapsed() / 1e6;
}

std::vector<std::pair<QString, double>> ProgramStart::stages() const
{
    std::vector<std::pair<QString, double>> marked;
    QFile trace(m_errorFile);
    if (m_errorFile.isEmpty() || !trace.open(QIODevice::ReadOnly))
        return marked;
    const QByteArray tag("start-trace ");
    for (const QByteArray &line : trace.readAll().split('\n')) {
        if (!line.startsWith(tag))
            continue;
        const qsizetype space = line.indexOf(' ', tag.size());
        if (space < 0)
            continue;
        const qint64 us = line.mid(tag.size(), space - tag.size()).toLongLong();
        marked.emplace_back(QString::fromUtf8(line.mid(space + 1)), (us - m_startedUs) / 1000.0);
    }
    return marked;
}

ProgramStart::~ProgramStart()
{
    m_process.kill();
    m_process.waitForFinished();
}

double statusMiB(qint64 pid, const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}
