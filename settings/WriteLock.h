#pragma once

#include <QString>

#include <chrono>

// The lock that every writer of a settings file holds across its read, edit
// and replace, so that two programs writing at once lose nothing. It is an
// advisory lock (flock) on the folder that holds the file (its symbolic links
// followed), which outlives every replace of the file itself. Readers take
// none: the replace is atomic.
class WriteLock {
public:
    enum class State {
        Held,
        TimedOut,  // another writer held it for all of the wait
        Failed,    // the folder cannot be opened or locked
    };

    // Waits at most wait for the lock. A wait that times out leaves a helper
    // thread behind that takes the lock when it comes free and lets go at once.
    static WriteLock acquire(const QString& filePath, std::chrono::milliseconds wait);

    WriteLock(WriteLock&& other) noexcept;
    WriteLock& operator=(WriteLock&&) = delete;
    WriteLock(const WriteLock&) = delete;
    ~WriteLock();

    State state() const { return m_state; }

private:
    WriteLock(State state, int fd) : m_state(state), m_fd(fd) {}

    State m_state;
    int m_fd;  // open while Held
};
