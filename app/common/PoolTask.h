#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <utility>

namespace lorvik {

// Work too long for the window's thread (a page's text converted, say): run on a thread of the
// pool, its result handed to done on the application's thread, unless context is gone by then.
// The work must touch nothing but what it was given.
template <typename Work, typename Done>
void runInPool(QObject *context, Work work, Done done)
{
    const QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(qApp, [guard, done = std::move(done), result = std::move(result)]() mutable {
            if (guard)
                done(std::move(result));
        });
    });
}

} // namespace lorvik
