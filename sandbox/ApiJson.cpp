#include "sandbox/ApiJson.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTimeZone>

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
    return text({{"access_token", QString::fromStdString(grant.accessToken)},
                 {"expires_in", grant.expiresIn},
                 {"remind_in", QString::number(grant.expiresIn)},
                 {"uid", QString::fromStdString(grant.uid)}});
}

QString date(qint64 secondsSinceEpoch) {
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, QTimeZone::systemTimeZone())
        .toString(Qt::ISODate);
}

QJsonObject user(const std::string& uid, qint64 statusesCount) {
    return {{"id", QString::fromStdString(uid).toLongLong()},
            {"idstr", QString::fromStdString(uid)},
            {"name", QString::fromUtf8(SandboxUser::kName)},
            {"description", QStringLiteral("Quillo 沙盒的测试账号")},
            {"statuses_count", statusesCount},
            {"created_at", date(SandboxUser::kCreatedAt)}};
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
    if (!status.pictureId.empty()) {
        object.insert("pic_id", QString::fromStdString(status.pictureId));
        object.insert("original_pic",
                      QString::fromStdString(pictureUrl(rootUrl, status.pictureId)));
    }
    return object;
}

QJsonObject comment(const Comment& comment, const QJsonObject& user, const QJsonObject& status) {
    return {{"id", comment.id},
            {"idstr", QString::number(comment.id)},
            {"created_at", date(comment.createdAt)},
            {"text", comment.text},
            {"user", user},
            {"status", status}};
}

QJsonObject picture(const Picture& picture, const std::string& rootUrl) {
    return {{"pic_id", QString::fromStdString(picture.id)},
            {"original_pic", QString::fromStdString(pictureUrl(rootUrl, picture.id))},
            {"size", static_cast<qint64>(picture.bytes->size())}};
}

}  // namespace ApiJson
