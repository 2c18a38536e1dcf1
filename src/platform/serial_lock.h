#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pemvora::platform {

// QSerialPort (Qt 6.4 on Linux) guards every device it opens with a lock file, a QLockFile:
// "LCK.." and the device's path without "/dev/", each "/" made "_" (/dev/pts/9 gives
// LCK..pts_9), in the first of its lock folders that the user may read and that holds that
// file already or that the user may write. The file's lines are the holder's pid, its program
// name, its host name, the machine id and the boot id. QLockFile removes the lock of a holder
// that has ended, but only where the user may: another user's file in the sticky /run/lock
// stays, and the device is refused until someone removes it. Reading the lock tells a user
// which of the two keeps the device.

// The folders QSerialPort looks in, in its order, the last being `tempFolder` (Qt's temporary
// folder: $TMPDIR, or /tmp).
std::vector<std::string> serialLockFolders(const std::string& tempFolder);

// The lock file QSerialPort takes for `device` (the path it opens) among `folders`; the empty
// text when no folder will do.
std::string serialLockPath(const std::string& device, const std::vector<std::string>& folders);

// Why the lock of `device` cannot be taken where every program looks for it: the system's lock
// folder (the first of `folders` that exists; /var/lock, a link to /run/lock on Debian) does
// not hold it already and refuses this user (a read-only mount, say, as a service under
// ProtectSystem=strict sees it), so the lock goes to a later folder or nowhere. The empty text
// when it can be taken there, or when there is no such folder.
std::string lockFolderProblem(const std::string& device, const std::vector<std::string>& folders);

// What a lock file says of its holder.
struct SerialLock {
    std::int64_t pid = 0;
    std::string program;
    std::string host;
    std::string machineId;  // locks of Qt before 5.10 have none
    std::string bootId;
};

// nullopt when the file cannot be read or its first line is no pid.
std::optional<SerialLock> readSerialLock(const std::string& path);

// Whether a process holds the lock file at `path` now: QLockFile's holder keeps an flock on it
// from taking the lock to letting it go, and a killed one lets go as it dies.
bool serialLockHeld(const std::string& path);

// This process and the machine it runs on, as a lock file names them.
struct LockPlace {
    std::int64_t pid = 0;
    std::string host;
    std::string machineId;
    std::string bootId;
};
LockPlace thisLockPlace();

enum class LockHolder {
    ThisProcess,   // the lock is this process's own
    Running,       // another process, running now
    OtherMachine,  // a process on another machine that shares the lock folder: cannot be told
    Ended,         // a process that has ended, or one from before the machine's last start
};

// Who holds `lock`, judged as QLockFile judges it: a pid that is gone, or now runs a program of
// another name, or an older boot id, has ended.
LockHolder lockHolder(const SerialLock& lock, const LockPlace& here);

// Whether process `pid` has `device` open now. A line whose device went away and came back
// under the same name (a pseudo-terminal's number taken again, an adapter plugged in again) is
// another device: an open of the one gone reads "/dev/pts/9 (deleted)". True when the process's
// open files cannot be seen (another user's process), so that its lock is kept.
bool processHasDeviceOpen(std::int64_t pid, const std::string& device);

// Takes away the lock file at `lockPath` of `device` when its holder runs but no longer has the
// device open: it has closed the line and is about to remove the file (QSerialPort closes the
// line before it lets go of the lock), or it keeps a lock of a line it let go of. The holder is
// given a second to remove the file itself. True when the file is gone and an open may be tried
// again.
bool removeLockOfLineLetGo(const std::string& device, const std::string& lockPath,
                           const LockPlace& here);

// Why the lock file at `lockPath` cannot be written now, for an open refused by its lock with
// no lock file there: a file of the lock's lines is written beside it, and taken away again.
// "cannot write the lock file /run/lock/LCK..pts_3: file too large" under a file-size limit
// smaller than the lock, a full disk, ...; the empty text when it can be written.
std::string lockWriteProblem(const std::string& lockPath, const LockPlace& here);

// Why `lock`, held by `holder`, keeps `device` from opening: "in use by another program:
// /dev/pts/3 (pemvora, pid 4242)", with " on HOST" for a holder of another machine; the empty
// text for a holder that has ended.
std::string heldLockReason(const std::string& device, const SerialLock& lock, LockHolder holder);

// Why the lock file at `lockPath` keeps `device` from opening: who holds it, or that its holder
// has ended and the file must be removed; the empty text when there is no lock file to read.
std::string lockRefusalReason(const std::string& device, const std::string& lockPath,
                              const LockPlace& here);

}  // namespace pemvora::platform
