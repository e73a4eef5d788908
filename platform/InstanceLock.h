#pragma once

#include <QString>

namespace lorvik {

// The previous-instance test. A lock file keyed on the user and the executable's path, held with
// flock(2): the kernel drops it when the process ends, however it ends, so a crash never leaves a
// stale lock behind. The descriptor is close-on-exec, so child processes do not keep it alive. The
// file is the user's own plain file, never reached through a link, and removed when the holder ends.
//
// The folder of the lock is the user's own folder itself (not a link to one), and no one else may
// write in it: where others can, they can put a file under the lock's name before the first copy
// starts, and then no copy holds the lock. A folder that is not is never used, nor changed.
class InstanceLock
{
public:
    // lockFolder: where the lock file lives. Empty picks $XDG_RUNTIME_DIR when it is such a folder,
    // else a folder of the user's cache folder of the program (<cache home>/lorvik/lock, made for the
    // user alone, 0700, when it is missing). Nothing is locked until anotherRunning().
    explicit InstanceLock(const QString &executablePath, const QString &lockFolder = {});
    // Removes the lock file if this object holds the lock, then lets it go.
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // True when another copy holds the lock. The first call that finds the lock free takes it and
    // keeps it for the life of this object; later calls give the same answer. A lock file or folder
    // that cannot be used (a link, a folder, another user's file, a folder others can write) is
    // logged and reads as no other copy.
    bool anotherRunning();

    // The lock file's path; empty when there is no folder for it (no runtime folder and no home).
    QString lockPath() const { return m_path; }

private:
    bool refuseLockFile(const QString &why);

    QString m_folder;
    QString m_path;
    int m_fd = -1;
    bool m_held = false;
};

} // namespace lorvik
