#include "sandbox/WalCheckpointer.h"

#include "sandbox/SandboxErrors.h"

WalCheckpointer::WalCheckpointer(const std::string& path, Frames frames)
    : m_frames(frames), m_wakeAt(frames.background) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    const int code = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (code != SQLITE_OK) {
        const std::string why = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
        sqlite3_close(m_db);
        throw DatabaseError("cannot open database " + path + ": " + why);
    }
    // Syncs the log before copying and the database after, as the writer's
    // own checkpoints did.
    sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    m_thread = std::thread([this] { run(); });
}

WalCheckpointer::~WalCheckpointer() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
    sqlite3_close(m_db);
}

void WalCheckpointer::watch(sqlite3* writer) { sqlite3_wal_hook(writer, &afterCommit, this); }

// On the writer's thread, after its commit, with the writer's lock released.
int WalCheckpointer::afterCommit(void* self, sqlite3* writer, const char* database, int frames) {
    auto& checkpointer = *static_cast<WalCheckpointer*>(self);
    // The log started over: the next wake is a background's worth in.
    if (frames < checkpointer.m_wakeAt - checkpointer.m_frames.background)
        checkpointer.m_wakeAt = checkpointer.m_frames.background;
    if (frames >= checkpointer.m_frames.bound) {
        // Mostly copied already; busy when the background copy is under way,
        // and then the next commit tries again.
        sqlite3_wal_checkpoint_v2(writer, database, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else if (frames >= checkpointer.m_wakeAt) {
        // Each copy syncs twice: one for every background's worth of frames.
        checkpointer.m_wakeAt = frames + checkpointer.m_frames.background;
        bool wake = false;
        {
            std::lock_guard lock(checkpointer.m_mutex);
            wake = !checkpointer.m_wanted;
            checkpointer.m_wanted = true;
        }
        if (wake) checkpointer.m_wake.notify_one();
    }
    return SQLITE_OK;
}

void WalCheckpointer::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_wanted || m_stopping; });
        if (m_stopping) return;
        m_wanted = false;
        lock.unlock();
        // Copies what no reader still needs; never waits for the writer.
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
    }
}
