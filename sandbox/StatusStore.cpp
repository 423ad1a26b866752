/*
 * Keeps statuses, comments and pictures in maps under one mutex, which every public method takes
 * after construction. Statuses and comments draw ids from the same counter, so map order is
 * creation order and reading backwards gives newest first. Writers make their checks before they
 * change a map or a counter, which is how a refused call leaves the store as it was. Results are
 * copies, so callers can use them after the lock is released; copied pictures still share their
 * bytes through a shared_ptr.
 */
#include "sandbox/StatusStore.h"

#include <algorithm>

#include "sandbox/ApiErrors.h"
#include "sandbox/RandomText.h"

namespace {

// Ids of the size the platform uses: beyond 32 bits, so readers must keep 64.
constexpr qint64 kFirstId = 4700000000000001;

// Newest first, only the page's items copied: a read costs what its page
// costs, whatever the store holds before it is passed.
template <typename T, typename Keep>
std::vector<T> pageOf(const std::map<qint64, T>& byId, int page, int count, Keep keep) {
    // page must be at least 1: page 0 would turn into a huge unsigned start. With page 2 and count
    // 2 over ids 5 to 1, start is 2, so 5 and 4 are passed over and 3 and 2 returned.
    const size_t start = static_cast<size_t>(page - 1) * static_cast<size_t>(count);
    std::vector<T> out;
    size_t seen = 0;
    for (auto it = byId.rbegin(); it != byId.rend() && out.size() < static_cast<size_t>(count);
         ++it) {
        if (!keep(it->second)) continue;
        // seen counts only items that keep accepted, so other statuses' comments do not shift the
        // page.
        if (seen++ >= start) out.push_back(it->second);
    }
    return out;
}

}  // namespace

StatusStore::StatusStore(SandboxClock clock) : m_clock(std::move(clock)), m_nextId(kFirstId) {}

// Reads the picture map and byte total without locking; the caller must hold m_mutex.
void StatusStore::checkPictureRoom(size_t bytes) const {
    if (m_pictures.size() >= kMaxPictures || m_pictureBytes + bytes > kMaxPictureBytes)
        throw ApiErrors::storageFull();
}

Picture StatusStore::addPicture(std::shared_ptr<const std::string> bytes, std::string contentType) {
    std::lock_guard lock(m_mutex);
    checkPictureRoom(bytes->size());
    std::string id;
    do id = RandomText::alphanumeric(20);
    while (m_pictures.count(id));
    // The size has to be read before the next line moves bytes away.
    m_pictureBytes += bytes->size();
    Picture picture{id, std::move(contentType), std::move(bytes)};
    m_pictures[id] = picture;
    return picture;
}

Status StatusStore::addStatus(const std::string& uid, const QString& text,
                              std::optional<Picture> newPicture,
                              const std::string& existingPictureId) {
    std::lock_guard lock(m_mutex);
    if (m_statuses.size() >= kMaxStatuses) throw ApiErrors::storageFull();
    if (!existingPictureId.empty() && !m_pictures.count(existingPictureId))
        throw ApiErrors::unknownPictureId();
    // The id is only borrowed here and the counter advances further down, so a refusal for lack of
    // picture room uses up no id.
    Status status{m_nextId, text, m_clock(), uid, existingPictureId, 0};
    if (newPicture) {
        checkPictureRoom(newPicture->bytes->size());
        // An id the caller chose is kept if it is free; an empty or taken one is replaced until it
        // is unique.
        while (newPicture->id.empty() || m_pictures.count(newPicture->id))
            newPicture->id = RandomText::alphanumeric(20);
        m_pictureBytes += newPicture->bytes->size();
        m_pictures[newPicture->id] = *newPicture;
        // A new picture takes precedence over existingPictureId when both are given.
        status.pictureId = newPicture->id;
    }
    ++m_nextId;
    m_statuses[status.id] = status;
    return status;
}

std::optional<Picture> StatusStore::picture(const std::string& id) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_pictures.find(id);
    if (it == m_pictures.end()) return std::nullopt;
    return it->second;
}

std::optional<Status> StatusStore::status(qint64 id) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_statuses.find(id);
    if (it == m_statuses.end()) return std::nullopt;
    return it->second;
}

size_t StatusStore::statusCount() const {
    std::lock_guard lock(m_mutex);
    return m_statuses.size();
}

std::vector<Status> StatusStore::timeline(int page, int count, size_t* total) const {
    std::lock_guard lock(m_mutex);
    *total = m_statuses.size();
    // A page past the end returns at once instead of walking the whole map to find nothing.
    if (static_cast<size_t>(page - 1) * static_cast<size_t>(count) >= m_statuses.size()) return {};
    return pageOf(m_statuses, page, count, [](const Status&) { return true; });
}

// Call with m_mutex held, and do not keep the reference beyond the lock: destroy() may erase the
// status.
Status& StatusStore::existing(qint64 id) {
    const auto it = m_statuses.find(id);
    if (it == m_statuses.end()) throw ApiErrors::statusNotFound();
    return it->second;
}

Status StatusStore::destroy(qint64 id, const std::string& uid) {
    std::lock_guard lock(m_mutex);
    // A copy, not a reference, because the entry is erased before it is returned.
    const Status status = existing(id);
    if (status.uid != uid) throw ApiErrors::notYourStatus();
    std::erase_if(m_comments, [&](const auto& item) { return item.second.statusId == id; });
    m_statuses.erase(id);
    return status;
}

Comment StatusStore::addComment(qint64 statusId, const std::string& uid, const QString& text) {
    std::lock_guard lock(m_mutex);
    Status& status = existing(statusId);
    if (m_comments.size() >= kMaxComments) throw ApiErrors::storageFull();
    const Comment comment{m_nextId++, text, m_clock(), uid, statusId};
    m_comments[comment.id] = comment;
    // Keeps the total that comments() reports without counting. It stays right because comments
    // are removed only together with their status.
    ++status.commentsCount;
    return comment;
}

std::vector<Comment> StatusStore::comments(qint64 statusId, int page, int count,
                                           size_t* total) const {
    std::lock_guard lock(m_mutex);
    if (!m_statuses.count(statusId)) throw ApiErrors::statusNotFound();
    *total = static_cast<size_t>(m_statuses.at(statusId).commentsCount);
    return pageOf(m_comments, page, count,
                  [&](const Comment& comment) { return comment.statusId == statusId; });
}
