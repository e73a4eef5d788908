#pragma once

#include <QString>

namespace lorvik {

// The previous-instance test. A lock file keyed on the user and the executable's path, held with
// flock(2): the kernel drops it when the process ends, however it ends, so a crash never leaves a
// stale lock behind. The descriptor is close-on-exec, so child processes do not keep it alive. The
// file is the user's own plain file, never reached through a link, and removed when the holder ends.
class InstanceLock
{
public:
    // lockFolder: where the lock file lives; empty picks $XDG_RUNTIME_DIR, else the temp folder.
    explicit InstanceLock(const QString &executablePath, const QString &lockFolder = {});
    // Removes the lock file if this object holds the lock, then lets it go.
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // True when another copy holds the lock. The first call that finds the lock free takes it and
    // keeps it for the life of this object; later calls give the same answer. A lock file that cannot
    // be used (a link, a folder, another user's file) is logged and reads as no other copy.
    bool anotherRunning();

    QString lockPath() const { return m_path; }

private:
    bool refuseLockFile(const QString &why);

    QString m_path;
    int m_fd = -1;
    bool m_held = false;
};

} // namespace lorvik
