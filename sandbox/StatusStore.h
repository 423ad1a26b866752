#pragma once

#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/SandboxClock.h"
#include "sandbox/SandboxDatabase.h"

struct Picture {
    std::string id;
    std::string contentType;
    std::shared_ptr<const std::string> bytes;
};

struct Status {
    qint64 id = 0;
    QString text;
    qint64 createdAt = 0;
    std::string uid;
    std::string pictureId;  // empty when the status has no picture
    int commentsCount = 0;
    // The status as answers write it, up to its user; written once, when a
    // status the store keeps in memory is stored or changed (see
    // setStatusWriter), and empty where it was not.
    std::shared_ptr<const std::string> written = {};
};

struct Comment {
    qint64 id = 0;
    QString text;
    qint64 createdAt = 0;
    std::string uid;
    qint64 statusId = 0;
};

// Statuses, comments and pictures, in the sandbox's database: on disk, where
// only a full disk refuses (ApiError, nothing dropped), or in memory, where
// fixed limits keep the process bounded. Thread-safe. Inputs are checked by
// the caller; a refused call changes nothing. Every change is committed
// before the call returns; writes that arrive together share one commit.
// The newest statuses are also kept in memory, so that the timeline's first
// pages are read without waiting for a commit under way, or for any lock.
class StatusStore {
public:
    // In memory only.
    static constexpr size_t kMaxStatuses = 2000000;
    static constexpr size_t kMaxComments = 2000000;
    static constexpr size_t kMaxPictures = 1000;
    static constexpr size_t kMaxPictureBytes = 512u * 1024 * 1024;
    // How many of the newest statuses are kept in memory.
    static constexpr size_t kRecentStatuses = 1000;

    StatusStore(std::shared_ptr<SandboxDatabase> db, SandboxClock clock);
    ~StatusStore();

    // Writes each status kept in memory once, on the committing thread,
    // instead of every reader writing it again. Set before serving.
    using StatusWriter = std::function<std::string(const Status&)>;
    void setStatusWriter(StatusWriter writer) { m_writer = std::move(writer); }

    Picture addPicture(std::shared_ptr<const std::string> bytes, std::string contentType);
    // With a picture given, picture and status are stored together or not at all.
    Status addStatus(const std::string& uid, const QString& text,
                     std::optional<Picture> newPicture = std::nullopt,
                     const std::string& existingPictureId = {});

    // As addStatus() without a new picture, but returns at once: done runs
    // on the database's committing thread once the status is stored, or
    // with the reason it was not.
    using StatusDone = std::function<void(const Status& stored, std::exception_ptr error)>;
    void addStatusLater(const std::string& uid, const QString& text,
                        const std::string& existingPictureId, StatusDone done);

    std::optional<Picture> picture(const std::string& id) const;
    std::optional<Status> status(qint64 id) const;
    size_t statusCount() const;
    class TimelinePage;
    // Newest first; page counts from 1. Any page costs what the first does.
    TimelinePage timeline(int page, int count, size_t* total) const;
    // Removes a status of uid and its comments; the picture stays reachable.
    Status destroy(qint64 id, const std::string& uid);

    Comment addComment(qint64 statusId, const std::string& uid, const QString& text);
    std::vector<Comment> comments(qint64 statusId, int page, int count, size_t* total) const;

private:
    struct Statements;

    void checkPictureRoom(size_t bytes) const;
    bool hasPicture(const std::string& id) const;
    void storePicture(Picture& picture);
    void storeStatus(Status& status, Picture* newPicture);
    // Returns the status as kept, written.
    std::shared_ptr<const Status> showStatus(const Status& status, const Picture* newPicture);
    std::optional<Status> statusLocked(qint64 id) const;
    void loadRecent();

    const SandboxClock m_clock;
    StatusWriter m_writer;
    std::shared_ptr<SandboxDatabase> m_db;
    std::unique_ptr<Statements> m_sql;
    // Under the database's lock. Live status ids, ascending: the timeline
    // finds a deep page's first id here and reads from it along the key,
    // never stepping over earlier pages. Growing it never copies what is
    // there (a vector of millions would).
    std::deque<qint64> m_ids;
    // The newest statuses, in chunks that views share. Statuses are only
    // ever added to the newest chunk, in entries that no published view
    // counts yet, so a commit copies no status pointer that readers share:
    // counting pointers in and out would take each status's line away from
    // every reader. Replacing or removing one copies its chunk.
    static constexpr size_t kChunk = 50;
    struct Chunk {
        std::array<std::shared_ptr<const Status>, kChunk> entries;  // oldest first
    };
    struct ChunkRef {
        std::shared_ptr<const Chunk> chunk;
        size_t size = 0;  // entries in use, as this view sees them
    };

    // What reads see without taking any lock that a commit holds: the
    // newest statuses and the count, replaced whole after each commit.
    struct RecentView {
        // An immutable list once published, so a page may point into it.
        std::vector<ChunkRef> chunks;  // newest first
        size_t recent = 0;             // statuses in chunks
        size_t total = 0;
        // i < recent; 0 is the newest.
        const std::shared_ptr<const Status>& newest(size_t i) const;
    };

    // Under the database's lock.
    void appendRecent(std::shared_ptr<const Status> status);
    std::shared_ptr<const Status> findRecent(qint64 id) const;
    // Replaces (or, given null, removes) the recent status with this id.
    void replaceRecent(qint64 id, std::shared_ptr<const Status> status);
    void publishView();
    // The newest view, as this thread last took it while no newer one came.
    std::shared_ptr<const RecentView> currentView() const;
    // A status as the recent ones are kept: apart from its count, and written.
    std::shared_ptr<const Status> keptStatus(Status status) const;

    std::deque<ChunkRef> m_full;    // oldest first, each with its size for good
    std::shared_ptr<Chunk> m_tail;  // after m_full; shared with views
    size_t m_tailSize = 0;          // entries of m_tail in use
    size_t m_recentCount = 0;
    bool m_viewChanged = false;
    std::atomic<std::shared_ptr<const RecentView>> m_view;
    // Counts the views published, so that a reader takes the pointer (and
    // its lock, which every reader and the committing thread pass) only when
    // there is a new one.
    std::atomic<std::uint64_t> m_viewVersion{0};
    const std::uint64_t m_serial;
    // The view's total, read without its pointer's lock (every answer with a
    // user in it asks).
    std::atomic<size_t> m_total{0};

    // Rows stored or about to be, for the in-memory limit; after a commit
    // that failed it counts too many, which only refuses sooner.
    size_t m_storedStatuses = 0;
    size_t m_commentCount = 0;
    size_t m_pictureCount = 0;
    size_t m_pictureBytes = 0;
    qint64 m_nextId = 0;
};

// A page of statuses, newest first. A page of recent statuses points into the
// view it was read from and holds that view, not each status: statuses on a
// page are shared by every reader, and counting each one in and out would
// make readers on different threads fight over their counts.
class StatusStore::TimelinePage {
public:
    size_t size() const { return m_read.empty() ? m_to - m_from : m_read.size(); }
    bool empty() const { return size() == 0; }
    const std::shared_ptr<const Status>& at(size_t i) const;
    const std::shared_ptr<const Status>& front() const { return at(0); }

    class Iterator {
    public:
        Iterator(const TimelinePage& page, size_t i) : m_page(&page), m_i(i) {}
        const std::shared_ptr<const Status>& operator*() const { return m_page->at(m_i); }
        Iterator& operator++() {
            ++m_i;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_i != other.m_i; }

    private:
        const TimelinePage* m_page;
        size_t m_i;
    };
    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, size()}; }

private:
    friend class StatusStore;
    std::shared_ptr<const RecentView> m_view;  // with [m_from, m_to) of its newest
    size_t m_from = 0, m_to = 0;
    std::vector<std::shared_ptr<const Status>> m_read;  // a deeper page, read from the database
};
