#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace tesuvo::platform {

// A per-user named lock, the counterpart of a named mutex: the first process to take a name holds
// it until it ends; a later process learns that the name exists. The lock of a process that died
// is stale and taken over, so a crash never blocks the next start.
class NamedLock {
public:
    explicit NamedLock(const QString& name);

    // Takes the lock without waiting; true when this process now holds it. false means another
    // live process holds it (the name "already existed").
    bool tryAcquire();
    bool isHeld() const { return held_; }
    void release();

    // The folder for per-user locks and sockets: $XDG_RUNTIME_DIR, or a private folder Qt makes.
    static QString runtimeDir();
    static QString filePathFor(const QString& name);

private:
    std::unique_ptr<QLockFile> file_;
    bool held_ = false;
};

}  // namespace tesuvo::platform
