/*
 * Turns SIGTERM into a Qt signal through a socket pair: the handler writes one byte to one end,
 * and a QSocketNotifier on the other end wakes the event loop, which drains the bytes and emits.
 * The pair is a file-scope global because a signal handler is given no object.
 */
#include "TerminationSignal.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lorvik {

namespace {

// -1 marks an end that is not open; the destructor closes only ends that are open.
int g_pipe[2] = {-1, -1};

void handleSigterm(int)
{
    // write() may be called from a signal handler. The byte's value is never read, and on a full
    // non-blocking socket the write fails at once, while the bytes already waiting still wake the
    // reader.
    const char byte = 1;
    (void)!::write(g_pipe[1], &byte, 1);
}

} // namespace

TerminationSignal::TerminationSignal(QObject *parent) : QObject(parent)
{
    // When the pair cannot be made, no handler is installed, so SIGTERM keeps its default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignal::handleReadable);

    struct sigaction action = {};
    action.sa_handler = handleSigterm;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls that the signal interrupts resume rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

TerminationSignal::~TerminationSignal()
{
    ::signal(SIGTERM, SIG_DFL);
    for (int &fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TerminationSignal::handleReadable()
{
    char buffer[16];
    // Drains until read() fails on the empty non-blocking socket, so several signals that arrive
    // together give one emission.
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    Q_EMIT terminationRequested();
}

} // namespace lorvik
