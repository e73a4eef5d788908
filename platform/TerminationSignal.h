#pragma once

#include <QObject>

class QSocketNotifier;

namespace lorvik {

// Turns SIGTERM (the way the system asks a program to end, as at shutdown) into a Qt signal on the
// thread that created the object. The handler only writes a byte to a pipe; the work happens in
// the event loop. One object per process.
class TerminationSignal : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignal(QObject *parent = nullptr);
    ~TerminationSignal() override;

Q_SIGNALS:
    void terminationRequested();

private:
    void handleReadable();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace lorvik
