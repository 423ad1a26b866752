#pragma once

#include <sqlite3.h>

#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "sandbox/WalCheckpointer.h"

// The sandbox's SQLite connection: a file, or memory when the path is
// empty. Write-ahead log, so a write committed before its answer went out
// survives the process being killed; the log is copied back into the file
// off the writer's way (WalCheckpointer). Callers hold lock() around every
// use; each write is its own transaction unless they open one.
class SandboxDatabase {
public:
    // Throws DatabaseError.
    explicit SandboxDatabase(const std::string& path, WalCheckpointer::Frames checkpoints = {});
    ~SandboxDatabase();
    SandboxDatabase(const SandboxDatabase&) = delete;
    SandboxDatabase& operator=(const SandboxDatabase&) = delete;

    bool inMemory() const { return m_inMemory; }
    std::mutex& lock() { return m_mutex; }

    // One prepared statement, reused: bind, step, read columns.
    class Statement {
    public:
        Statement(SandboxDatabase& db, const char* sql);
        ~Statement();
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        Statement& bind(int index, qint64 value);
        Statement& bind(int index, std::string_view text);
        Statement& bindBlob(int index, std::string_view bytes);
        // True while a row is there; false once done. Throws on failure
        // (ApiErrors::storageFull when the disk is full).
        bool step();
        // Runs to the end and resets.
        void run();
        void reset();

        qint64 integer(int column) const;
        std::string text(int column) const;

    private:
        sqlite3_stmt* m_statement = nullptr;
        sqlite3* m_db = nullptr;
    };

    void exec(const char* sql);
    qint64 lastInsertId() const;

    // Runs work inside one transaction, committed before it returns.
    void transaction(const std::function<void()>& work);
    // As transaction(), but one commit serves every work that arrived while
    // the previous commit was under way (a commit costs far more than an
    // insert); the commits are made by a thread of the database's own. Each
    // work runs under lock() in its own savepoint: one that throws changes
    // nothing and its caller gets the exception. After the commit, committed
    // runs for each work that succeeded, in the order they ran, still under
    // lock(). Returns once the commit is done. The caller must not hold lock().
    void commitTogether(const std::function<void()>& work, const std::function<void()>& committed);
    // As commitTogether(), but returns at once; done runs on the committing
    // thread once the commit is over (or failed: with the work's failure),
    // outside lock().
    using Done = std::function<void(std::exception_ptr error)>;
    void commitLater(std::function<void()> work, std::function<void()> committed, Done done);
    // Runs under lock() after each commit of commitTogether() and
    // commitLater(), once the committed of all its works ran. Set under lock().
    void setAfterCommit(std::function<void()> afterCommit) {
        m_afterCommit = std::move(afterCommit);
    }

private:
    friend class Statement;
    [[noreturn]] void fail(int code) const;
    void useLog();

    struct Pending {
        std::function<void()> work;
        std::function<void()> committed;
        Done done;
        std::exception_ptr error;
    };
    struct BatchStatements;
    void commitBatch(std::deque<Pending>& batch);
    void commitLoop();

    int m_heldFile = -1;  // one sandbox per file: locked for as long as it is open
    sqlite3* m_db = nullptr;
    bool m_inMemory = false;
    std::unique_ptr<WalCheckpointer> m_checkpointer;
    std::mutex m_mutex;
    std::unique_ptr<BatchStatements> m_batch;  // under m_mutex
    std::function<void()> m_afterCommit;       // under m_mutex

    std::mutex m_queueMutex;  // never taken while holding m_mutex
    std::condition_variable m_queued;
    std::deque<Pending> m_queue;
    bool m_committerWaits = false;
    std::atomic<bool> m_hasWork{false};  // set with each work queued
    bool m_stopping = false;
    std::thread m_committer;
};
