#include "settings/WriteLock.h"

#include "settings/AtomicFile.h"

#include <QFile>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// flock() cannot time out, so a contended wait blocks in a thread of its own:
// the kernel hands the lock to a blocked waiter as soon as it is free, where
// polling would keep missing it between two writes of a busy writer.
struct Waiter {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool locked = false;
    bool abandoned = false;
};

int lockBlocking(int fd) {
    int result;
    do {
        result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    return result;
}

}  // namespace

WriteLock WriteLock::acquire(const QString& filePath, std::chrono::milliseconds wait) {
    const std::optional<QString> target = AtomicFile::writeTarget(filePath);
    if (!target) return {State::Failed, -1};
    const qsizetype slash = target->lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0    ? QStringLiteral(".")
                           : slash == 0 ? QStringLiteral("/")
                                        : target->left(slash);
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {State::Failed, -1};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return {State::Held, fd};
    if (errno != EWOULDBLOCK) {
        ::close(fd);
        return {State::Failed, -1};
    }
    if (wait.count() <= 0) {
        ::close(fd);
        return {State::TimedOut, -1};
    }

    auto waiter = std::make_shared<Waiter>();
    std::thread([waiter, fd] {
        const bool locked = lockBlocking(fd) == 0;
        std::lock_guard lock(waiter->mutex);
        if (waiter->abandoned) {
            ::close(fd);  // lets go of the lock, if it was had
            return;
        }
        waiter->done = true;
        waiter->locked = locked;
        waiter->changed.notify_one();
    }).detach();

    std::unique_lock lock(waiter->mutex);
    if (!waiter->changed.wait_for(lock, wait, [&] { return waiter->done; })) {
        waiter->abandoned = true;  // the thread owns fd from now on
        return {State::TimedOut, -1};
    }
    if (!waiter->locked) {
        ::close(fd);
        return {State::Failed, -1};
    }
    return {State::Held, fd};
}

WriteLock::WriteLock(WriteLock&& other) noexcept : m_state(other.m_state), m_fd(other.m_fd) {
    other.m_fd = -1;
}

WriteLock::~WriteLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing the last descriptor releases the lock
}
