#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Copies a database's write-ahead log back into the database on a thread and
// a connection of its own. A checkpoint syncs the log and the database, some
// milliseconds each: made by the writer after its commit, as SQLite does by
// itself, every write waiting behind it waited too. The log only starts over
// once it is copied whole, which a steady stream of writes never lets the
// background catch up with: past a bound, the writer copies the rest itself,
// so the log stays within it.
class WalCheckpointer {
public:
    struct Frames {
        int background = 1000;  // log frames that wake the background copy
        int bound = 16000;      // log frames past which the writer copies the rest
    };

    // Opens its connection to the database file. Throws DatabaseError.
    WalCheckpointer(const std::string& path, Frames frames);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Watches the writer's commits (its WAL hook, in place of SQLite's own
    // checkpoints). The writer outlives this.
    void watch(sqlite3* writer);

private:
    static int afterCommit(void* self, sqlite3* writer, const char* database, int frames);
    void run();

    const Frames m_frames;
    int m_wakeAt;  // log frames; on the writer's side, whose commits take turns
    sqlite3* m_db = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_wanted = false;
    bool m_stopping = false;
    std::thread m_thread;
};
