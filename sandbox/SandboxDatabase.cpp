#include "sandbox/SandboxDatabase.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>

#include "sandbox/ApiErrors.h"
#include "sandbox/SandboxErrors.h"

namespace {

// How long the committer stays awake for the next write once the queue is empty.
constexpr auto kAwakeWait = std::chrono::microseconds(50);

}  // namespace

SandboxDatabase::SandboxDatabase(const std::string& path, WalCheckpointer::Frames checkpoints)
    : m_inMemory(path.empty()) {
    if (!m_inMemory) {
        // The file holds live tokens: only its owner may read it. SQLite
        // gives its log files the same mode.
        m_heldFile = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_heldFile < 0) throw DatabaseError("cannot open database " + path);
        // One sandbox per file, for as long as it runs: the timeline's index
        // of ids lives in this process. The descriptor stays open until
        // SQLite is done with the file, whose own locks a close would drop.
        if (::flock(m_heldFile, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_heldFile);
            throw DatabaseError("cannot use database " + path + " (another sandbox holds it)");
        }
    }
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int code = sqlite3_open_v2(m_inMemory ? ":memory:" : path.c_str(), &m_db, flags, nullptr);
    if (code != SQLITE_OK) {
        const std::string why = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
        sqlite3_close(m_db);
        if (m_heldFile >= 0) ::close(m_heldFile);
        throw DatabaseError("cannot open database " + path + ": " + why);
    }
    sqlite3_busy_timeout(m_db, 1000);
    if (!m_inMemory) {
        try {
            useLog();
            m_checkpointer = std::make_unique<WalCheckpointer>(path, checkpoints);
            m_checkpointer->watch(m_db);
        } catch (const DatabaseError& e) {
            sqlite3_close(m_db);
            ::close(m_heldFile);
            throw DatabaseError("cannot use database " + path + ": " + e.what());
        }
    }
    m_committer = std::thread([this] { commitLoop(); });
}

SandboxDatabase::~SandboxDatabase() {
    {
        std::lock_guard queue(m_queueMutex);
        m_stopping = true;
    }
    m_queued.notify_one();
    m_committer.join();
    m_batch.reset();
    // Its connection closes first: the writer's close, the last, copies what
    // is left of the log and removes it.
    if (m_checkpointer) sqlite3_wal_hook(m_db, nullptr, nullptr);
    m_checkpointer.reset();
    sqlite3_close(m_db);
    if (m_heldFile >= 0) ::close(m_heldFile);
}

void SandboxDatabase::useLog() {
    // NORMAL in WAL mode: a commit is in the log before the call returns,
    // which a killed process cannot lose; only a power cut could.
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    // A file that takes no write fails here, not at the first publish.
    exec("BEGIN IMMEDIATE");
    exec("COMMIT");
}

void SandboxDatabase::fail(int code) const {
    if (code == SQLITE_FULL) throw ApiErrors::storageFull();
    throw DatabaseError(std::string("database: ") + sqlite3_errmsg(m_db));
}

void SandboxDatabase::exec(const char* sql) {
    char* error = nullptr;
    const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    sqlite3_free(error);
    if (code != SQLITE_OK) fail(code);
}

qint64 SandboxDatabase::lastInsertId() const { return sqlite3_last_insert_rowid(m_db); }

void SandboxDatabase::transaction(const std::function<void()>& work) {
    exec("BEGIN IMMEDIATE");
    try {
        work();
        exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void SandboxDatabase::commitTogether(const std::function<void()>& work,
                                     const std::function<void()>& committed) {
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool finished = false;
    std::exception_ptr failure;
    commitLater(work, committed, [&](std::exception_ptr error) {
        std::lock_guard lock(doneMutex);
        failure = error;
        finished = true;
        doneSignal.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return finished; });
    if (failure) std::rethrow_exception(failure);
}

void SandboxDatabase::commitLater(std::function<void()> work, std::function<void()> committed,
                                  Done done) {
    bool wake = false;
    {
        std::lock_guard queue(m_queueMutex);
        m_queue.push_back(Pending{std::move(work), std::move(committed), std::move(done), nullptr});
        m_hasWork.store(true, std::memory_order_release);
        // A committer at work takes this with its next batch unasked.
        wake = m_committerWaits;
        m_committerWaits = false;
    }
    if (wake) m_queued.notify_one();
}

void SandboxDatabase::commitLoop() {
    std::deque<Pending> batch;
    std::unique_lock queue(m_queueMutex);
    for (;;) {
        if (m_queue.empty() && !m_stopping) {
            // Under a steady stream of writes the next one comes within
            // microseconds: waiting for it awake spares the writer the
            // thread wake-up, which costs more than its commit.
            queue.unlock();
            const auto until = std::chrono::steady_clock::now() + kAwakeWait;
            while (!m_hasWork.load(std::memory_order_acquire) &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            queue.lock();
        }
        while (m_queue.empty() && !m_stopping) {
            m_committerWaits = true;
            m_queued.wait(queue);
        }
        m_hasWork.store(false, std::memory_order_relaxed);
        m_committerWaits = false;
        if (m_queue.empty()) return;  // stopping, with nothing left to commit
        batch.swap(m_queue);
        queue.unlock();
        {
            std::lock_guard db(m_mutex);
            commitBatch(batch);
        }
        for (Pending& pending : batch) pending.done(pending.error);
        batch.clear();
        queue.lock();
    }
}

// Prepared once: compiling them each time cost about as much as the insert.
struct SandboxDatabase::BatchStatements {
    explicit BatchStatements(SandboxDatabase& db)
        : begin(db, "BEGIN IMMEDIATE"),
          savepoint(db, "SAVEPOINT one"),
          release(db, "RELEASE one"),
          commit(db, "COMMIT") {}
    Statement begin, savepoint, release, commit;
};

void SandboxDatabase::commitBatch(std::deque<Pending>& batch) {
    if (!m_batch) m_batch = std::make_unique<BatchStatements>(*this);
    try {
        m_batch->begin.run();
    } catch (...) {
        for (Pending& pending : batch) pending.error = std::current_exception();
        return;
    }
    for (Pending& pending : batch) {
        try {
            m_batch->savepoint.run();
        } catch (...) {
            pending.error = std::current_exception();
            continue;
        }
        try {
            pending.work();
            m_batch->release.run();
        } catch (...) {
            pending.error = std::current_exception();
            sqlite3_exec(m_db, "ROLLBACK TO one", nullptr, nullptr, nullptr);
            sqlite3_exec(m_db, "RELEASE one", nullptr, nullptr, nullptr);
            // Some failures (a full disk) end the whole transaction: the
            // works after it would run outside one, each its own commit.
            if (sqlite3_get_autocommit(m_db)) {
                for (Pending& rest : batch)
                    if (!rest.error) rest.error = pending.error;
                return;
            }
        }
    }
    try {
        m_batch->commit.run();
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        for (Pending& pending : batch)
            if (!pending.error) pending.error = std::current_exception();
        return;
    }
    for (Pending& pending : batch) {
        if (pending.error) continue;
        try {
            pending.committed();
        } catch (...) {
            pending.error = std::current_exception();
        }
    }
    if (m_afterCommit) m_afterCommit();
}

SandboxDatabase::Statement::Statement(SandboxDatabase& db, const char* sql) : m_db(db.m_db) {
    const int code =
        sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr);
    if (code != SQLITE_OK) db.fail(code);
}

SandboxDatabase::Statement::~Statement() { sqlite3_finalize(m_statement); }

SandboxDatabase::Statement& SandboxDatabase::Statement::bind(int index, qint64 value) {
    sqlite3_bind_int64(m_statement, index, value);
    return *this;
}

SandboxDatabase::Statement& SandboxDatabase::Statement::bind(int index, std::string_view text) {
    sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
    return *this;
}

SandboxDatabase::Statement& SandboxDatabase::Statement::bindBlob(int index,
                                                                 std::string_view bytes) {
    // A zero-length blob, not NULL, for an empty picture.
    sqlite3_bind_blob64(m_statement, index, bytes.empty() ? "" : bytes.data(), bytes.size(),
                        SQLITE_TRANSIENT);
    return *this;
}

bool SandboxDatabase::Statement::step() {
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    sqlite3_reset(m_statement);
    if (code == SQLITE_FULL) throw ApiErrors::storageFull();
    throw DatabaseError(std::string("database: ") + sqlite3_errmsg(m_db));
}

void SandboxDatabase::Statement::run() {
    while (step()) {
    }
    reset();
}

void SandboxDatabase::Statement::reset() {
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

qint64 SandboxDatabase::Statement::integer(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

std::string SandboxDatabase::Statement::text(int column) const {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
    return data ? std::string(data, static_cast<size_t>(sqlite3_column_bytes(m_statement, column)))
                : std::string();
}
