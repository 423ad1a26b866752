#pragma once

#include <QJsonObject>
#include <memory>
#include <string>

#include "sandbox/AuthRegistry.h"
#include "sandbox/SandboxErrors.h"
#include "sandbox/StatusStore.h"

// The JSON texts the platform answers with.
namespace ApiJson {

std::string text(const QJsonObject& object);

// {"error", "error_code", "error_description", "request"}
std::string error(const ApiError& error, const std::string& requestPath);
std::string token(const TokenGrant& grant);

// A moment in ISO 8601 with the local offset: "2024-05-31T17:46:55+08:00".
QString date(qint64 secondsSinceEpoch);

QJsonObject user(const std::string& uid, qint64 statusesCount);
// text(user(uid, statusesCount)), without building it each time: only the
// count changes from one answer to the next.
std::string userText(const std::string& uid, qint64 statusesCount);
QJsonObject status(const Status& status, const std::string& rootUrl, const QJsonObject& user);
// The status as text up to its user's object: what statusText() begins with.
std::string statusHead(const Status& status, const std::string& rootUrl);
// The same object as text, the user's already written: what text(status(...)) gives.
std::string statusText(const Status& status, const std::string& rootUrl,
                       const std::string& userText);
// statusText() appended to out, for a status that the store shares: as the
// store wrote it, or else kept for as long as the status is the same object.
void appendStatusText(std::string& out, const std::shared_ptr<const Status>& status,
                      const std::string& rootUrl, const std::string& userText);
QJsonObject comment(const Comment& comment, const QJsonObject& user, const QJsonObject& status);
QJsonObject picture(const Picture& picture, const std::string& rootUrl);
std::string pictureUrl(const std::string& rootUrl, const std::string& pictureId);

}  // namespace ApiJson
