/*
 * Turns the sandbox's records into JSON, by two routes that must give the same bytes. The plain
 * route builds a QJsonObject and passes it to text(), which writes the keys sorted. The fast
 * route, made of userText(), statusHead() and the two functions that join them, writes or reuses
 * text by hand, so a key added to status() has to be added to statusHead() in its sorted place as
 * well. The caches of text are thread_local, so they need no lock, and each is emptied when it
 * reaches its size limit.
 */
#include "sandbox/ApiJson.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTimeZone>
#include <unordered_map>

#include "sandbox/SandboxUser.h"

namespace ApiJson {

std::string text(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

std::string error(const ApiError& error, const std::string& requestPath) {
    return text({{"error", QString::fromStdString(error.error())},
                 {"error_code", error.errorCode()},
                 {"error_description", QString::fromStdString(error.description())},
                 {"request", QString::fromStdString(requestPath)}});
}

std::string token(const TokenGrant& grant) {
    // remind_in repeats expires_in as a string: 3600 gives "expires_in":3600 and
    // "remind_in":"3600".
    return text({{"access_token", QString::fromStdString(grant.accessToken)},
                 {"expires_in", grant.expiresIn},
                 {"remind_in", QString::number(grant.expiresIn)},
                 {"uid", QString::fromStdString(grant.uid)}});
}

QString date(qint64 secondsSinceEpoch) {
    // Looking the zone up costs more than the rest of a status's answer.
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, zone).toString(Qt::ISODate);
}

QJsonObject user(const std::string& uid, qint64 statusesCount) {
    // toLongLong() gives 0 for a uid that is not a number, while idstr keeps the text as it is.
    return {{"id", QString::fromStdString(uid).toLongLong()},
            {"idstr", QString::fromStdString(uid)},
            {"name", QString::fromUtf8(SandboxUser::kName)},
            {"description", QStringLiteral("Quillo 沙盒的测试账号")},
            {"statuses_count", statusesCount},
            {"created_at", date(SandboxUser::kCreatedAt)}};
}

std::string userText(const std::string& uid, qint64 statusesCount) {
    // The count's key sorts last, so the text ends with it.
    static const std::string kTail = "\"statuses_count\":0}";
    thread_local std::unordered_map<std::string, std::string> heads;
    auto it = heads.find(uid);
    if (it == heads.end()) {
        // Emptying the whole map bounds it without tracking use; a head that is needed again costs
        // one build.
        if (heads.size() >= 64) heads.clear();
        std::string whole = text(user(uid, 0));
        // If a key sorting after statuses_count is ever added to user(), the tail no longer
        // matches and the whole object is built on each call, slower but with the same result.
        if (whole.size() < kTail.size() ||
            whole.compare(whole.size() - kTail.size(), kTail.size(), kTail) != 0)
            return text(user(uid, statusesCount));
        // Cuts off "0}" and keeps everything up to the colon: for a count of 37 the return below
        // adds 37 and the brace.
        whole.resize(whole.size() - 2);
        it = heads.emplace(uid, std::move(whole)).first;
    }
    return it->second + std::to_string(statusesCount) + "}";
}

std::string pictureUrl(const std::string& rootUrl, const std::string& pictureId) {
    return rootUrl + "/pic/" + pictureId;
}

QJsonObject status(const Status& status, const std::string& rootUrl, const QJsonObject& user) {
    QJsonObject object{{"id", status.id},
                       {"idstr", QString::number(status.id)},
                       {"created_at", date(status.createdAt)},
                       {"text", status.text},
                       {"comments_count", status.commentsCount},
                       {"user", user}};
    // Without a picture both keys are left out, not sent empty; statusHead() does the same.
    if (!status.pictureId.empty()) {
        object.insert("pic_id", QString::fromStdString(status.pictureId));
        object.insert("original_pic",
                      QString::fromStdString(pictureUrl(rootUrl, status.pictureId)));
    }
    return object;
}

namespace {

// A JSON string as Qt's compact writer writes it: UTF-8, with '"', '\\' and
// control characters escaped.
void appendString(std::string& out, const QByteArray& utf8) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (const char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += hex[(c >> 4) & 0xf];
                    out += hex[c & 0xf];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// Statuses of one page were mostly written within seconds of each other.
QByteArray dateUtf8(qint64 secondsSinceEpoch) {
    thread_local std::unordered_map<qint64, QByteArray> known;
    const auto it = known.find(secondsSinceEpoch);
    if (it != known.end()) return it->second;
    if (known.size() >= 4096) known.clear();
    return known[secondsSinceEpoch] = date(secondsSinceEpoch).toUtf8();
}

}  // namespace

// A status as text up to its user: what Qt would write, keys sorted.
std::string statusHead(const Status& status, const std::string& rootUrl) {
    // Numbers and fixed keys are added directly because they hold nothing to escape. The order is
    // the sorted one of QJsonObject: comments_count, created_at, id, idstr, original_pic, pic_id,
    // text, user.
    std::string out = "{\"comments_count\":" + std::to_string(status.commentsCount);
    out += ",\"created_at\":";
    appendString(out, dateUtf8(status.createdAt));
    out += ",\"id\":" + std::to_string(status.id);
    out += ",\"idstr\":\"" + std::to_string(status.id) + "\"";
    if (!status.pictureId.empty()) {
        out += ",\"original_pic\":";
        appendString(out, QByteArray::fromStdString(pictureUrl(rootUrl, status.pictureId)));
        out += ",\"pic_id\":";
        appendString(out, QByteArray::fromStdString(status.pictureId));
    }
    out += ",\"text\":";
    appendString(out, status.text.toUtf8());
    return out + ",\"user\":";
}

namespace {

// Has to cover every field that statusHead() writes; one left out would let appendStatusText()
// reuse a head with an old value.
bool sameStatus(const Status& a, const Status& b) {
    return a.id == b.id && a.commentsCount == b.commentsCount && a.createdAt == b.createdAt &&
           a.uid == b.uid && a.pictureId == b.pictureId && a.text == b.text;
}

}  // namespace

std::string statusText(const Status& status, const std::string& rootUrl,
                       const std::string& userText) {
    // A status the store keeps was written when it was stored.
    if (status.written) return *status.written + userText + '}';
    return statusHead(status, rootUrl) + userText + '}';
}

void appendStatusText(std::string& out, const std::shared_ptr<const Status>& status,
                      const std::string& rootUrl, const std::string& userText) {
    // The text in written is a finished head, so rootUrl is not looked at here.
    if (status->written) {
        out += *status->written;
        out += userText;
        out += '}';
        return;
    }
    struct Written {
        std::shared_ptr<const Status> status;  // kept, so that the same address is the same status
        std::string rootUrl;
        std::string head;
    };
    thread_local std::unordered_map<qint64, Written> written;
    // Three cases follow. The same object with the same rootUrl reuses its head. Another object
    // with equal fields takes over the entry and keeps the head. Anything else, such as a comment
    // count gone from 2 to 3, has its head written anew.
    auto it = written.find(status->id);
    if (it != written.end() && it->second.rootUrl == rootUrl && it->second.status != status &&
        sameStatus(*it->second.status, *status))
        it->second.status = status;  // read again from the database, unchanged
    if (it == written.end() || it->second.status != status || it->second.rootUrl != rootUrl) {
        // Only a new id makes the map grow, so only then is it emptied. clear() leaves the
        // iterator invalid; insert_or_assign() sets it again before its next use.
        if (it == written.end() && written.size() >= 4096) written.clear();
        it = written
                 .insert_or_assign(status->id,
                                   Written{status, rootUrl, statusHead(*status, rootUrl)})
                 .first;
    }
    out += it->second.head;
    out += userText;
    out += '}';
}

QJsonObject comment(const Comment& comment, const QJsonObject& user, const QJsonObject& status) {
    return {{"id", comment.id},
            {"idstr", QString::number(comment.id)},
            {"created_at", date(comment.createdAt)},
            {"text", comment.text},
            {"user", user},
            {"status", status}};
}

// picture.bytes has to be non-null. The cast picks one QJsonValue constructor, as an unsigned size
// would be ambiguous.
QJsonObject picture(const Picture& picture, const std::string& rootUrl) {
    return {{"pic_id", QString::fromStdString(picture.id)},
            {"original_pic", QString::fromStdString(pictureUrl(rootUrl, picture.id))},
            {"size", static_cast<qint64>(picture.bytes->size())}};
}

}  // namespace ApiJson
