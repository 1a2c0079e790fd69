#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace lumora {

class frmMain;

// One editor per computer user: the lock named "Oruvo" in the user's private runtime folder.
// A lock left behind by an editor that crashed does not count.
class InstanceLock
{
public:
    InstanceLock();
    ~InstanceLock();

    // False when another editor holds the lock. When no private folder can be had, the
    // editor runs without the lock rather than not at all.
    bool tryAcquire();
    void release();
    QString path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

// The device part of start-up: finds the adapter (or takes `portOverride`), checks the light
// once, and gives the window the connected or the no-device look. Runs before the window is
// first shown, so it may wait for the check.
void checkLightAtStartUp(frmMain &window, const QString &portOverride);

} // namespace lumora
