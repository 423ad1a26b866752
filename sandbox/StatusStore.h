#pragma once

#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/SandboxClock.h"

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
};

struct Comment {
    qint64 id = 0;
    QString text;
    qint64 createdAt = 0;
    std::string uid;
    qint64 statusId = 0;
};

// Statuses, comments and pictures, all in memory. Thread-safe; bounded, and a
// full store refuses with ApiError rather than dropping anything. Inputs are
// checked by the caller; a refused call changes nothing.
class StatusStore {
public:
    static constexpr size_t kMaxStatuses = 10000;
    static constexpr size_t kMaxComments = 10000;
    static constexpr size_t kMaxPictures = 1000;
    static constexpr size_t kMaxPictureBytes = 512u * 1024 * 1024;

    explicit StatusStore(SandboxClock clock);

    Picture addPicture(std::shared_ptr<const std::string> bytes, std::string contentType);
    // With a picture given, picture and status are stored together or not at all.
    Status addStatus(const std::string& uid, const QString& text,
                     std::optional<Picture> newPicture = std::nullopt,
                     const std::string& existingPictureId = {});

    std::optional<Picture> picture(const std::string& id) const;
    std::optional<Status> status(qint64 id) const;
    size_t statusCount() const;
    // Newest first; page counts from 1.
    std::vector<Status> timeline(int page, int count, size_t* total) const;
    // Removes a status of uid and its comments; the picture stays reachable.
    Status destroy(qint64 id, const std::string& uid);

    Comment addComment(qint64 statusId, const std::string& uid, const QString& text);
    std::vector<Comment> comments(qint64 statusId, int page, int count, size_t* total) const;

private:
    void checkPictureRoom(size_t bytes) const;
    Status& existing(qint64 id);

    const SandboxClock m_clock;
    mutable std::mutex m_mutex;
    std::map<qint64, Status> m_statuses;  // ordered by id, which grows with time
    std::map<qint64, Comment> m_comments;
    std::map<std::string, Picture> m_pictures;
    size_t m_pictureBytes = 0;
    qint64 m_nextId;
};
