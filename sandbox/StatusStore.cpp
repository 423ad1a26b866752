/*
 * Stores statuses, comments and pictures in a database and keeps the newest statuses in memory as
 * chunks. Writers work under the database's lock: they store rows in a transaction, then update
 * the id list, the counts and the chunks, and publishView() swaps in a new view for readers.
 * Timeline pages that fit in the view are served from it without that lock; deeper pages and
 * single lookups query the database under it. Statuses and comments draw their ids from one shared
 * counter.
 */
#include "sandbox/StatusStore.h"

#include <algorithm>
#include <stdexcept>

#include "sandbox/ApiErrors.h"
#include "sandbox/InstanceSerial.h"
#include "sandbox/RandomText.h"

namespace {

// Ids of the size the platform uses: beyond 32 bits, so readers must keep 64.
constexpr qint64 kFirstId = 4700000000000001;

// Texts are kept as their UTF-16 units, so that whatever arrived (a lone
// surrogate included) comes back unchanged.
std::string_view unitsOf(const QString& text) {
    // The length is in bytes, two for each unit, so three units give 6. The view borrows the
    // string's memory, so text must outlive its use.
    return {reinterpret_cast<const char*>(text.utf16()), size_t(text.size()) * sizeof(char16_t)};
}

QString textOf(const std::string& units) {
    // The inverse of unitsOf(): 6 bytes become 3 units again. The QString holds its own copy, so
    // the row's buffer may go afterwards.
    return QString(reinterpret_cast<const QChar*>(units.data()),
                   qsizetype(units.size() / sizeof(char16_t)));
}

// Run at every opening, so each statement must accept tables that already exist. The index on
// status and id lets a page of comments be found and ordered without a sort.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS statuses (
  id INTEGER PRIMARY KEY, text BLOB NOT NULL, created_at INTEGER NOT NULL,
  uid TEXT NOT NULL, picture_id TEXT NOT NULL, comments_count INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS comments (
  id INTEGER PRIMARY KEY, status_id INTEGER NOT NULL, text BLOB NOT NULL,
  created_at INTEGER NOT NULL, uid TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS comments_of_status ON comments (status_id, id);
CREATE TABLE IF NOT EXISTS pictures (
  id TEXT PRIMARY KEY, content_type TEXT NOT NULL, bytes BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL);
)";

}  // namespace

using Statement = SandboxDatabase::Statement;

namespace {

// A status from a row that the statuses' columns were selected into, in order.
Status statusOfRow(const Statement& row) {
    // Columns are read by position, so the selectStatus and page queries must list them in exactly
    // this order.
    return Status{row.integer(0), textOf(row.text(1)), row.integer(2),
                  row.text(3),    row.text(4),         int(row.integer(5))};
}

}  // namespace

// Statements prepared once and shared by all calls, so they may be used only under the database's
// lock. Whoever steps a select here also resets it after reading, leaving it ready for the next
// caller. Pages of statuses start from an id rather than an offset, so a deep page need not walk
// the newer rows.
struct StatusStore::Statements {
    explicit Statements(SandboxDatabase& db)
        : insertStatus(db,
                       "INSERT INTO statuses (id, text, created_at, uid, picture_id, "
                       "comments_count) VALUES (?, ?, ?, ?, ?, 0)"),
          selectStatus(db,
                       "SELECT id, text, created_at, uid, picture_id, comments_count FROM "
                       "statuses WHERE id = ?"),
          page(db,
               "SELECT id, text, created_at, uid, picture_id, comments_count FROM statuses "
               "WHERE id <= ? ORDER BY id DESC LIMIT ?"),
          deleteStatus(db, "DELETE FROM statuses WHERE id = ?"),
          deleteComments(db, "DELETE FROM comments WHERE status_id = ?"),
          countComments(db, "SELECT count(*) FROM comments WHERE status_id = ?"),
          insertComment(db,
                        "INSERT INTO comments (id, status_id, text, created_at, uid) VALUES "
                        "(?, ?, ?, ?, ?)"),
          bumpComments(db, "UPDATE statuses SET comments_count = comments_count + 1 WHERE id = ?"),
          commentPage(db,
                      "SELECT id, text, created_at, uid FROM comments WHERE status_id = ? ORDER "
                      "BY id DESC LIMIT ? OFFSET ?"),
          insertPicture(db, "INSERT INTO pictures (id, content_type, bytes) VALUES (?, ?, ?)"),
          selectPicture(db, "SELECT content_type, bytes FROM pictures WHERE id = ?"),
          hasPicture(db, "SELECT 1 FROM pictures WHERE id = ?"),
          saveNextId(db, "INSERT OR REPLACE INTO counters (name, value) VALUES ('next_id', ?)") {}

    Statement insertStatus, selectStatus, page, deleteStatus, deleteComments, countComments,
        insertComment, bumpComments, commentPage, insertPicture, selectPicture, hasPicture,
        saveNextId;
};

StatusStore::StatusStore(std::shared_ptr<SandboxDatabase> db, SandboxClock clock)
    : m_clock(std::move(clock)), m_db(std::move(db)), m_serial(nextInstanceSerial()) {
    std::lock_guard lock(m_db->lock());
    m_db->exec(kSchema);
    // Preparing a statement needs its tables, so the schema has to be in place first.
    m_sql = std::make_unique<Statements>(*m_db);
    // The ascending order matters: binary searches rely on it, and the timeline counts back from
    // the end to find the newest.
    Statement ids(*m_db, "SELECT id FROM statuses ORDER BY id");
    while (ids.step()) m_ids.push_back(ids.integer(0));
    Statement comments(*m_db, "SELECT count(*) FROM comments");
    if (comments.step()) m_commentCount = size_t(comments.integer(0));
    // The sum over no rows is NULL, which coalesce turns into 0 for an empty table.
    Statement pictures(*m_db, "SELECT count(*), coalesce(sum(length(bytes)), 0) FROM pictures");
    if (pictures.step()) {
        m_pictureCount = size_t(pictures.integer(0));
        m_pictureBytes = size_t(pictures.integer(1));
    }
    // The counter is written when a status goes, so that a restart after the
    // newest was destroyed still hands out no id twice; otherwise the rows
    // tell.
    Statement next(*m_db,
                   "SELECT max(coalesce((SELECT value FROM counters WHERE name = 'next_id'), 0), "
                   "coalesce((SELECT max(id) FROM statuses), 0) + 1, "
                   "coalesce((SELECT max(id) FROM comments), 0) + 1)");
    // The largest candidate wins. With no saved counter, a highest status id ending in 05 and a
    // highest comment id ending in 07, the next id ends in 08. A new database starts at kFirstId.
    m_nextId = next.step() ? std::max(next.integer(0), kFirstId) : kFirstId;
    // Counts statuses as soon as they are stored, while m_ids grows only after the commit; the two
    // agree here because nothing is pending.
    m_storedStatuses = m_ids.size();
    loadRecent();
    // One new view for all the statuses a commit stored.
    m_db->setAfterCommit([this] {
        // Commits that touched no recent status, such as one comment on an old status, leave the
        // flag unset and keep the present view.
        if (m_viewChanged) publishView();
    });
}

// Under the database's lock.
void StatusStore::loadRecent() {
    m_full.clear();
    m_tail.reset();
    m_tailSize = 0;
    m_recentCount = 0;
    if (!m_ids.empty()) {
        Statement& select = m_sql->page;
        // The newest id as upper bound makes the page query start at the very top.
        select.bind(1, m_ids.back()).bind(2, qint64(std::min(kRecentStatuses, m_ids.size())));
        std::vector<std::shared_ptr<const Status>> newestFirst;
        while (select.step())
            newestFirst.push_back(std::shared_ptr<const Status>(new Status(statusOfRow(select))));
        select.reset();
        // Rows arrive newest first but chunks are filled oldest first, hence the reverse walk.
        for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) appendRecent(*it);
    }
    publishView();
}

// Chunks are ordered newest first, while entries within a chunk run oldest first. If the first
// chunk holds 3, i = 0 reads its entry 2, and i = 4 becomes 1 in the second chunk, its last but
// one. An emptied chunk is passed over, since no i is below 0.
const std::shared_ptr<const Status>& StatusStore::RecentView::newest(size_t i) const {
    for (const ChunkRef& ref : chunks) {
        if (i < ref.size) return ref.chunk->entries[ref.size - 1 - i];
        i -= ref.size;
    }
    throw std::out_of_range("recent status");
}

void StatusStore::appendRecent(std::shared_ptr<const Status> status) {
    if (!m_tail || m_tailSize == kChunk) {
        // The full tail moves to the back of m_full, which therefore runs from oldest to newest.
        if (m_tail) m_full.push_back({std::move(m_tail), m_tailSize});
        // Its own allocation, apart from the count that every view changes.
        m_tail = std::shared_ptr<Chunk>(new Chunk);
        m_tailSize = 0;
    }
    // Published views may share this chunk, but each recorded its size earlier, so the slot
    // written here lies beyond what they read. That is why appending needs no copy.
    m_tail->entries[m_tailSize++] = std::move(status);
    ++m_recentCount;
    // Only whole chunks go, and only if the rest still hold kRecentStatuses. The window may thus
    // exceed that number by less than the size of its oldest chunk.
    while (!m_full.empty() && m_recentCount - m_full.front().size >= kRecentStatuses) {
        m_recentCount -= m_full.front().size;
        m_full.pop_front();
    }
    m_viewChanged = true;
}

// Searches the writers' chunks, which may be ahead of the published view, so the caller must hold
// the database's lock. The result is null for a status older than the window.
std::shared_ptr<const Status> StatusStore::findRecent(qint64 id) const {
    const auto in = [id](const Chunk& chunk, size_t size) -> std::shared_ptr<const Status> {
        for (size_t i = 0; i < size; ++i)
            if (chunk.entries[i]->id == id) return chunk.entries[i];
        return nullptr;
    };
    if (m_tail)
        if (auto found = in(*m_tail, m_tailSize)) return found;
    for (const ChunkRef& full : m_full)
        if (auto found = in(*full.chunk, full.size)) return found;
    return nullptr;
}

// Exchanges the status with this id, or removes it if status is null. An id outside the window
// changes nothing.
void StatusStore::replaceRecent(qint64 id, std::shared_ptr<const Status> status) {
    // A copy of the chunk with the status replaced or gone; views keep the old one.
    const auto replaced = [&](const Chunk& chunk, size_t& size) -> std::shared_ptr<Chunk> {
        size_t at = 0;
        while (at < size && chunk.entries[at]->id != id) ++at;
        // Null tells the caller to try the next chunk, without a copy having been made.
        if (at == size) return nullptr;
        auto copy = std::shared_ptr<Chunk>(new Chunk);
        size_t out = 0;
        // Copies in order and closes the gap on removal: a, b, c without b becomes a, c with size
        // 2, while a replaced b keeps size 3.
        for (size_t i = 0; i < size; ++i) {
            if (i != at) {
                copy->entries[out++] = chunk.entries[i];
            } else if (status) {
                copy->entries[out++] = status;
            }
        }
        if (!status) --m_recentCount;
        // size refers to the caller's own field, so the tail's or full chunk's recorded size
        // changes along with the copy.
        size = out;
        m_viewChanged = true;
        return copy;
    };
    if (m_tail) {
        if (auto copy = replaced(*m_tail, m_tailSize)) {
            // The copy becomes the chunk that later statuses are appended to; older views keep the
            // previous one.
            m_tail = std::move(copy);
            return;
        }
    }
    for (ChunkRef& full : m_full) {
        if (auto copy = replaced(*full.chunk, full.size)) {
            full.chunk = std::move(copy);
            return;
        }
    }
}

std::shared_ptr<const Status> StatusStore::keptStatus(Status status) const {
    // Its own allocation, apart from the count that readers' copies change.
    auto kept = std::shared_ptr<Status>(new Status(std::move(status)));
    // The text is written once, here, and shared by every page that shows the status. A changed
    // status must therefore pass through keptStatus() again, or its text would be stale.
    kept->written = m_writer ? std::make_shared<const std::string>(m_writer(*kept)) : nullptr;
    return kept;
}

// Under the database's lock.
void StatusStore::publishView() {
    auto view = std::make_shared<RecentView>();
    view->chunks.reserve(m_full.size() + 1);
    // An empty tail is left out; the full chunks follow in reverse, so the view runs from newest
    // to oldest.
    if (m_tailSize > 0) view->chunks.push_back({m_tail, m_tailSize});
    view->chunks.insert(view->chunks.end(), m_full.rbegin(), m_full.rend());
    view->recent = m_recentCount;
    view->total = m_ids.size();
    m_total.store(view->total, std::memory_order_release);
    m_view.store(std::move(view));
    // The version rises only after the view is stored. In the other order a reader could see the
    // new version, load the old view and keep it as current.
    m_viewVersion.fetch_add(1, std::memory_order_release);
    m_viewChanged = false;
}

StatusStore::~StatusStore() {
    std::lock_guard lock(m_db->lock());
    // The callback captures this and the database may be shared, so it is removed before the store
    // goes. The statements are released under the same lock.
    m_db->setAfterCommit(nullptr);
    m_sql.reset();
}

void StatusStore::checkPictureRoom(size_t bytes) const {
    // The limits bound memory use, so a database file is exempt. Reaching kMaxPictureBytes exactly
    // is still allowed.
    if (!m_db->inMemory()) return;
    if (m_pictureCount >= kMaxPictures || m_pictureBytes + bytes > kMaxPictureBytes)
        throw ApiErrors::storageFull();
}

bool StatusStore::hasPicture(const std::string& id) const {
    // Needs the database's lock, since the statement is shared.
    const bool found = m_sql->hasPicture.bind(1, id).step();
    m_sql->hasPicture.reset();
    return found;
}

// Within the caller's transaction; the id is made unique here.
void StatusStore::storePicture(Picture& picture) {
    checkPictureRoom(picture.bytes->size());
    while (picture.id.empty() || hasPicture(picture.id)) picture.id = RandomText::alphanumeric(20);
    m_sql->insertPicture.bind(1, picture.id)
        .bind(2, picture.contentType)
        .bindBlob(3, *picture.bytes)
        .run();
}

Picture StatusStore::addPicture(std::shared_ptr<const std::string> bytes, std::string contentType) {
    std::lock_guard lock(m_db->lock());
    Picture picture{{}, std::move(contentType), std::move(bytes)};
    m_db->transaction([&] { storePicture(picture); });
    // Counted only after the transaction returns, so a picture that failed to store takes up no
    // room in the limits.
    ++m_pictureCount;
    m_pictureBytes += picture.bytes->size();
    return picture;
}

// Within the batch's transaction.
void StatusStore::storeStatus(Status& status, Picture* newPicture) {
    // m_storedStatuses is compared rather than m_ids, since statuses stored earlier in the same
    // batch are not in m_ids yet.
    if (m_db->inMemory() && m_storedStatuses >= kMaxStatuses) throw ApiErrors::storageFull();
    if (!status.pictureId.empty() && !newPicture && !hasPicture(status.pictureId))
        throw ApiErrors::unknownPictureId();
    // A new picture is stored first because its id is settled there, and it replaces any existing
    // id the caller passed.
    if (newPicture) {
        storePicture(*newPicture);
        status.pictureId = newPicture->id;
    }
    status.id = m_nextId;
    m_sql->insertStatus.bind(1, status.id)
        .bindBlob(2, unitsOf(status.text))
        .bind(3, status.createdAt)
        .bind(4, status.uid)
        .bind(5, status.pictureId)
        .run();
    // Raised only once the insert has run, so a status refused above uses up no id.
    ++m_nextId;
    ++m_storedStatuses;
}

// Once committed, under the database's lock.
std::shared_ptr<const Status> StatusStore::showStatus(const Status& status,
                                                      const Picture* newPicture) {
    if (newPicture) {
        ++m_pictureCount;
        m_pictureBytes += newPicture->bytes->size();
    }
    // Appending keeps m_ids sorted only as long as statuses are shown in the order in which they
    // got their ids.
    m_ids.push_back(status.id);
    auto kept = keptStatus(status);
    appendRecent(kept);
    return kept;
}

Status StatusStore::addStatus(const std::string& uid, const QString& text,
                              std::optional<Picture> newPicture,
                              const std::string& existingPictureId) {
    Status status{0, text, m_clock(), uid, existingPictureId, 0};
    Picture* picture = newPicture ? &*newPicture : nullptr;
    // Both steps refer to locals of this call, so commitTogether must be done with them when it
    // returns; the first fills in the id and picture id that the caller gets back.
    m_db->commitTogether([&] { storeStatus(status, picture); },
                         [&] { showStatus(status, picture); });
    return status;
}

void StatusStore::addStatusLater(const std::string& uid, const QString& text,
                                 const std::string& existingPictureId, StatusDone done) {
    // This call returns before the commit, so the status is shared by the three callbacks, which
    // keep it alive until done has run.
    auto status = std::make_shared<Status>(Status{0, text, m_clock(), uid, existingPictureId, 0});
    m_db->commitLater(
        [this, status] { storeStatus(*status, nullptr); },
        // The answer is written as pages write it.
        [this, status] { status->written = showStatus(*status, nullptr)->written; },
        [status, done = std::move(done)](std::exception_ptr error) { done(*status, error); });
}

std::optional<Picture> StatusStore::picture(const std::string& id) const {
    std::lock_guard lock(m_db->lock());
    Statement& select = m_sql->selectPicture;
    std::optional<Picture> found;
    if (select.bind(1, id).step())
        found = Picture{id, select.text(0), std::make_shared<const std::string>(select.text(1))};
    select.reset();
    return found;
}

// For callers that already hold the database's lock, such as destroy() and comments().
std::optional<Status> StatusStore::statusLocked(qint64 id) const {
    Statement& select = m_sql->selectStatus;
    std::optional<Status> found;
    if (select.bind(1, id).step()) found = statusOfRow(select);
    select.reset();
    return found;
}

std::optional<Status> StatusStore::status(qint64 id) const {
    std::lock_guard lock(m_db->lock());
    return statusLocked(id);
}

// Reads the published total without the lock, so it trails a write until its view is published.
size_t StatusStore::statusCount() const { return m_total.load(std::memory_order_acquire); }

std::shared_ptr<const StatusStore::RecentView> StatusStore::currentView() const {
    struct Kept {
        std::uint64_t store = 0, version = 0;
        std::shared_ptr<const RecentView> view;
    };
    // One slot per thread serves all stores, so the store's serial is compared as well: two stores
    // can be at the same version with different views.
    thread_local Kept kept;
    // Read before the view. If a publish falls in between, the newer view is kept under the older
    // version, and the next call merely loads again.
    const std::uint64_t version = m_viewVersion.load(std::memory_order_acquire);
    if (kept.store != m_serial || kept.version != version || !kept.view) {
        // Held through a count of this thread's own: pages taken here count
        // on it, not on the one that every reader of the view shares.
        auto shared = std::make_shared<const std::shared_ptr<const RecentView>>(m_view.load());
        // The pointer leads to the view but owns the thread's holder, which in turn keeps the view
        // alive.
        kept = Kept{m_serial, version, std::shared_ptr<const RecentView>(shared, shared->get())};
    }
    return kept.view;
}

StatusStore::TimelinePage StatusStore::timeline(int page, int count, size_t* total) const {
    // Pages count from 1: page 3 of 20 skips 40. A page below 1 would wrap around to a huge
    // number.
    const size_t skip = static_cast<size_t>(page - 1) * static_cast<size_t>(count);
    TimelinePage out;
    {
        std::shared_ptr<const RecentView> view = currentView();
        *total = view->total;
        if (skip >= view->total) return out;
        // The last page is cut to what exists: with 45 statuses, page 3 of 20 covers 40 up to 45.
        const size_t end = std::min(skip + static_cast<size_t>(count), view->total);
        // A page comes from the view only if it fits whole; one that crosses the window's end is
        // read entirely from the database, so the two are never mixed.
        if (end <= view->recent) {
            out.m_view = std::move(view);
            out.m_from = skip;
            out.m_to = end;
            return out;
        }
    }
    std::lock_guard lock(m_db->lock());
    if (skip >= m_ids.size()) return out;  // statuses went meanwhile
    Statement& select = m_sql->page;
    // Ids ascend, so the page's first status is counted from the back: with 100 ids and 40
    // skipped, index 59 is the 41st newest.
    select.bind(1, m_ids[m_ids.size() - 1 - skip]).bind(2, count);
    while (select.step()) out.m_read.push_back(std::make_shared<const Status>(statusOfRow(select)));
    select.reset();
    return out;
}

const std::shared_ptr<const Status>& StatusStore::TimelinePage::at(size_t i) const {
    // Rows are present only when the page was read from the database; otherwise it is a range of
    // the view, which m_view keeps alive. From 40 to 45, i = 4 reads the view's 44 and i = 5
    // throws.
    if (!m_read.empty()) return m_read.at(i);
    if (i >= m_to - m_from) throw std::out_of_range("timeline page");
    return m_view->newest(m_from + i);
}

Status StatusStore::destroy(qint64 id, const std::string& uid) {
    std::lock_guard lock(m_db->lock());
    const std::optional<Status> status = statusLocked(id);
    if (!status) throw ApiErrors::statusNotFound();
    if (status->uid != uid) throw ApiErrors::notYourStatus();
    // Counted before the delete, while the rows are still there, to correct m_commentCount
    // afterwards.
    qint64 comments = 0;
    if (m_sql->countComments.bind(1, id).step()) comments = m_sql->countComments.integer(0);
    m_sql->countComments.reset();
    // The status, its comments and the saved counter change together. If the newest id is deleted,
    // the remaining rows alone would suggest it again after a restart; the counter prevents that.
    m_db->transaction([&] {
        m_sql->deleteComments.bind(1, id).run();
        m_sql->deleteStatus.bind(1, id).run();
        m_sql->saveNextId.bind(1, m_nextId).run();
    });
    // Memory follows only after the transaction has returned, so a failed delete leaves counts,
    // ids and chunks as they were.
    m_commentCount -= size_t(comments);
    --m_storedStatuses;
    m_ids.erase(std::lower_bound(m_ids.begin(), m_ids.end(), id));
    replaceRecent(id, nullptr);
    // Published even if the status was older than the window, because the total has changed.
    publishView();
    return *status;
}

Comment StatusStore::addComment(qint64 statusId, const std::string& uid, const QString& text) {
    Comment comment{0, text, m_clock(), uid, statusId};
    // The status's stored count and the new row change in one piece of work, so neither is
    // committed without the other.
    const auto work = [&] {
        if (!std::binary_search(m_ids.begin(), m_ids.end(), statusId))
            throw ApiErrors::statusNotFound();
        if (m_db->inMemory() && m_commentCount >= kMaxComments) throw ApiErrors::storageFull();
        comment.id = m_nextId;
        m_sql->insertComment.bind(1, comment.id)
            .bind(2, statusId)
            .bindBlob(3, unitsOf(text))
            .bind(4, comment.createdAt)
            .bind(5, uid)
            .run();
        m_sql->bumpComments.bind(1, statusId).run();
        ++m_nextId;
        ++m_commentCount;
    };
    const auto committed = [&] {
        // The writers' own copy: a view is behind until the batch ends.
        if (const std::shared_ptr<const Status> recent = findRecent(statusId)) {
            // Views share the kept status, so a copy is counted up. Two comments in one batch add
            // up to 2, since the second finds the first's copy. A status outside the window needs
            // only the database's count.
            Status counted = *recent;
            ++counted.commentsCount;
            replaceRecent(statusId, keptStatus(std::move(counted)));
        }
    };
    m_db->commitTogether(work, committed);
    return comment;
}

std::vector<Comment> StatusStore::comments(qint64 statusId, int page, int count,
                                           size_t* total) const {
    std::lock_guard lock(m_db->lock());
    // Tells a missing status, which throws, from one without comments, which gives an empty list
    // and a total of 0.
    const std::optional<Status> status = statusLocked(statusId);
    if (!status) throw ApiErrors::statusNotFound();
    *total = static_cast<size_t>(status->commentsCount);
    Statement& select = m_sql->commentPage;
    // Widened before multiplying, so a far page cannot overflow int: page 3 of 50 gives offset
    // 100.
    select.bind(1, statusId).bind(2, count).bind(3, qint64(page - 1) * qint64(count));
    std::vector<Comment> out;
    while (select.step())
        out.push_back(Comment{select.integer(0), textOf(select.text(1)), select.integer(2),
                              select.text(3), statusId});
    select.reset();
    return out;
}
