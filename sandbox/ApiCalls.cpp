#include "sandbox/ApiCalls.h"

#include <QJsonArray>
#include <algorithm>
#include <limits>
#include <map>

#include "sandbox/ApiErrors.h"
#include "sandbox/ApiJson.h"
#include "sandbox/PictureType.h"
#include "sandbox/SandboxUser.h"

namespace {

constexpr qsizetype kMaxTextLength = 140;  // UTF-16 code units
constexpr size_t kMaxPictureBytes = 20u * 1024 * 1024;
// With this as the upper bound, a larger number such as 9223372036854775808 is refused because
// toLongLong fails, not by the range test.
constexpr qint64 kMaxId = std::numeric_limits<qint64>::max();

QString text(const ApiCall& call, const std::string& name) {
    const QString value = call.input.fields.text(name);
    if (value.isEmpty()) throw ApiErrors::textEmpty(name);
    // 140 units pass, 141 do not; a character outside the BMP counts as two.
    if (value.size() > kMaxTextLength) throw ApiErrors::textTooLong(name);
    return value;
}

// A decimal number in [low, high]; an absent or empty value gives fallback,
// or fails when there is none.
qint64 number(const ApiCall& call, const std::string& name, qint64 low, qint64 high,
              std::optional<qint64> fallback = std::nullopt) {
    const QString value = call.input.fields.text(name);
    if (value.isEmpty()) {
        if (fallback) return *fallback;
        throw ApiErrors::missingParameter(name);
    }
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    // toLongLong also takes a sign and surrounding blanks, so "+5" and " 5" would get through
    // without this test. Leading zeros are accepted: "007" is 7.
    const bool digitsOnly =
        std::all_of(value.begin(), value.end(), [](QChar c) { return c >= '0' && c <= '9'; });
    if (!ok || !digitsOnly || n < low || n > high) throw ApiErrors::invalidParameter(name);
    return n;
}

int pageNumber(const ApiCall& call) {
    // The upper bound keeps the value well within int, so the cast loses nothing.
    return static_cast<int>(number(call, "page", 1, 1000000, 1));
}
int pageSize(const ApiCall& call) { return static_cast<int>(number(call, "count", 1, 100, 20)); }

// The first part named "pic" decides; later ones are not looked at. Its filename is dereferenced,
// so a part in input.files must have one. Exactly 20 MiB is still accepted.
Picture uploadedPicture(const ApiCall& call) {
    for (const MultipartPart& part : call.input.files) {
        if (part.name != "pic") continue;
        if (part.content.empty()) throw ApiErrors::pictureEmpty();
        if (part.content.size() > kMaxPictureBytes) throw ApiErrors::pictureTooLarge();
        return Picture{{},
                       PictureType::guess(part.content, *part.filename),
                       std::make_shared<const std::string>(part.content)};
    }
    throw ApiErrors::missingParameter("pic");
}

QJsonObject userOf(const ApiCall& call, const std::string& uid) {
    // The count is read when the answer is built, which in add, addPic and destroy is after the
    // store call has returned.
    return ApiJson::user(uid, static_cast<qint64>(call.context.statuses.statusCount()));
}

QJsonObject statusJson(const ApiCall& call, const Status& status) {
    return ApiJson::status(status, call.context.rootUrl, userOf(call, status.uid));
}

Status existingStatus(const ApiCall& call, qint64 id) {
    const auto status = call.context.statuses.status(id);
    if (!status) throw ApiErrors::statusNotFound();
    return *status;
}

QJsonObject add(const ApiCall& call) {
    const QString status = text(call, "status");
    // pic_id is optional: an empty one is handed to the store as it is.
    const std::string picId = call.input.fields.text("pic_id").toStdString();
    return statusJson(call, call.context.statuses.addStatus(call.uid, status, std::nullopt, picId));
}

QJsonObject addPic(const ApiCall& call) {
    // The text is checked before the picture, so a call with both wrong reports the status.
    const QString status = text(call, "status");
    Picture picture = uploadedPicture(call);
    return statusJson(call, call.context.statuses.addStatus(call.uid, status, std::move(picture)));
}

QJsonObject uploadPic(const ApiCall& call) {
    Picture picture = uploadedPicture(call);
    return ApiJson::picture(call.context.statuses.addPicture(picture.bytes, picture.contentType),
                            call.context.rootUrl);
}

// Written as text: nesting Qt's JSON objects copies each one whole, which
// made a page of 20 cost 100 us. The text is what Qt would write.
std::string homeTimeline(const ApiCall& call) {
    size_t total = 0;
    const StatusStore::TimelinePage page =
        call.context.statuses.timeline(pageNumber(call), pageSize(call), &total);
    std::string out;
    out.reserve(64 + page.size() * 384);  // a status with its user is about 300 bytes
    out += "{\"statuses\":[";
    std::string uid, user;  // one user writes most of a page: write them once
    bool first = true;
    for (const std::shared_ptr<const Status>& status : page) {
        if (status->uid != uid || user.empty()) {
            uid = status->uid;
            user = ApiJson::userText(uid, static_cast<qint64>(call.context.statuses.statusCount()));
        }
        if (!first) out += ',';
        first = false;
        ApiJson::appendStatusText(out, status, call.context.rootUrl, user);
    }
    out += "],\"total_number\":";
    out += std::to_string(total);
    out += '}';
    return out;
}

QJsonObject show(const ApiCall& call) {
    return statusJson(call, existingStatus(call, number(call, "id", 1, kMaxId)));
}

QJsonObject destroy(const ApiCall& call) {
    return statusJson(call, call.context.statuses.destroy(number(call, "id", 1, kMaxId), call.uid));
}

QJsonObject userShow(const ApiCall& call) {
    const qint64 uid = number(call, "uid", 1, kMaxId);
    // Comparing the number written out again, not the raw text, lets leading zeros through. The
    // sandbox knows this one user.
    if (QString::number(uid).toStdString() != SandboxUser::kUid) throw ApiErrors::userNotFound();
    return userOf(call, SandboxUser::kUid);
}

QJsonObject commentCreate(const ApiCall& call) {
    const qint64 id = number(call, "id", 1, kMaxId);
    const QString comment = text(call, "comment");
    // Both parameters have passed by now. The status in the answer is looked up after the comment
    // is stored, so it shows the store's state from then.
    const Comment stored = call.context.statuses.addComment(id, call.uid, comment);
    return ApiJson::comment(stored, userOf(call, call.uid),
                            statusJson(call, existingStatus(call, id)));
}

QJsonObject commentShow(const ApiCall& call) {
    const qint64 id = number(call, "id", 1, kMaxId);
    // Separate statements fix the order of the checks: a bad page is reported before a bad count.
    // As arguments of one call their order would be unspecified.
    const int page = pageNumber(call);
    const int count = pageSize(call);
    size_t total = 0;
    const std::vector<Comment> found = call.context.statuses.comments(id, page, count, &total);
    // Built once and put into each comment, since they all belong to the same status; an unknown
    // id ends in statusNotFound here at the latest.
    const QJsonObject status = statusJson(call, existingStatus(call, id));
    QJsonArray comments;
    for (const Comment& comment : found)
        comments.append(ApiJson::comment(comment, userOf(call, comment.uid), status));
    return {{"comments", comments}, {"total_number", static_cast<qint64>(total)}};
}

// The status is stored by the database's committing thread; its answer is
// written where the answer is finished.
void addLater(const ApiCall& call, std::function<void(ApiAnswer)> done) {
    const QString status = text(call, "status");
    const std::string picId = call.input.fields.text("pic_id").toStdString();
    SandboxContext& context = call.context;
    context.statuses.addStatusLater(
        call.uid, status, picId,
        [&context, done = std::move(done)](const Status& stored, std::exception_ptr error) {
            done([&context, stored, error] {
                if (error) std::rethrow_exception(error);
                const std::string user = ApiJson::userText(
                    stored.uid, static_cast<qint64>(context.statuses.statusCount()));
                return ApiJson::statusText(stored, context.rootUrl, user);
            });
        });
}

// Lets handlers that build a QJsonObject share the table with homeTimeline, which returns text
// already. Whatever a handler throws passes through to the caller.
ApiHandler asText(QJsonObject (*handler)(const ApiCall&)) {
    return [handler](const ApiCall& call) { return ApiJson::text(handler(call)); };
}

}  // namespace

// The path must match exactly, without a leading slash. An unknown one gives an empty ApiHandler,
// which the caller has to test for before calling it. The table is built once, on the first call.
ApiHandler apiHandler(const std::string& path) {
    static const std::map<std::string, ApiHandler> handlers = {
        {"t/add", asText(add)},
        {"t/add_pic", asText(addPic)},
        {"t/upload_pic", asText(uploadPic)},
        {"t/home_timeline", homeTimeline},
        {"t/show", asText(show)},
        {"t/destroy", asText(destroy)},
        {"users/show", asText(userShow)},
        {"comments/create", asText(commentCreate)},
        {"comments/show", asText(commentShow)},
    };
    const auto it = handlers.find(path);
    return it == handlers.end() ? ApiHandler() : it->second;
}

ApiLaterHandler apiLaterHandler(const std::string& path) {
    if (path == "t/add") return addLater;
    return {};
}
