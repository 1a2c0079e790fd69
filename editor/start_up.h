#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace lumora {

class frmMain;

// One editor per computer user: the lock named "Oruvo" in the user's private runtime folder, or
// in a folder of the user's own under the application data location when no runtime folder can
// be had. Only a running editor of this user on this computer keeps another one from starting:
// a lock left behind by an editor that crashed, an empty or garbled one, or one written on
// another computer is cleared and taken over, and a lock that cannot be made at all never stops
// the editor.
class InstanceLock
{
public:
    InstanceLock();
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // False only when another running editor holds the lock. True when this one holds it now,
    // and also when no lock can be had here: the editor then runs without one.
    bool tryAcquire();
    void release();
    // Where the lock goes; empty when no folder of the user's own can be had.
    QString path() const { return m_path; }
    // The folder the lock goes in, where the running editor also listens for a second one.
    QString folder() const;
    // Whether this editor holds the lock now (not merely runs without one).
    bool isHeld() const { return m_lock != nullptr; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

// The file named on the command line (`lumora FILE`), opened as File Open opens it once the
// window is shown, so that a file that cannot be read is explained in a box over the window and
// leaves the program empty. Nothing when `path` is empty.
bool openFileAtStartUp(frmMain &window, const QString &path);

} // namespace lumora
