/*
 * Builds each refusal as a finished ApiError: HTTP status, short word, number from Code and a
 * Chinese description. The functions return the error instead of throwing it, so a caller may
 * write throw ApiErrors::notFound() or hand the value straight to Replies::error(). An argument
 * called why becomes the description unchanged; a name is joined into a fixed sentence.
 */
#include "sandbox/ApiErrors.h"

namespace ApiErrors {

ApiError invalidRequest(const std::string& why) {
    return {400, "invalid_request", kInvalidRequest, why};
}
ApiError invalidClient(const std::string& why) {
    return {401, "invalid_client", kInvalidClient, why};
}
ApiError invalidGrant(const std::string& why) { return {400, "invalid_grant", kInvalidGrant, why}; }
ApiError redirectMismatch(const std::string& why) {
    return {400, "redirect_uri_mismatch", kRedirectMismatch, why};
}
ApiError unsupportedGrant() {
    return {400, "unsupported_grant_type", kUnsupportedGrant, "不支持的grant_type"};
}

// Carries no detail of the failure; callMethod() uses it for exceptions that are not an ApiError.
ApiError serverError() { return {500, "server_error", kServerError, "系统错误"}; }
ApiError badRequest(const std::string& why) { return {400, "bad_request", kBadRequest, why}; }
// The limits quoted here and in other descriptions are plain text, so when a limit changes the
// sentence has to be changed too.
ApiError payloadTooLarge() {
    return {413, "payload_too_large", kPayloadTooLarge,
            "请求体过大（上限25M，表单编码的请求体上限8K）"};
}
ApiError uriTooLong() { return {414, "uri_too_long", kUriTooLong, "请求地址过长"}; }
ApiError notFound() { return {404, "not_found", kNotFound, "地址或接口不存在"}; }
ApiError methodNotAllowed(const std::string& wanted) {
    return {405, "method_not_allowed", kMethodNotAllowed, "请使用" + wanted + "方式请求"};
}
ApiError missingParameter(const std::string& name) {
    return {400, "missing_parameter", kMissingParameter, "缺少必选参数" + name};
}
ApiError invalidParameter(const std::string& name) {
    return {400, "invalid_parameter", kInvalidParameter, "参数" + name + "的值不合法"};
}
ApiError headTooLarge() {
    return {431, "header_too_large", kHeadTooLarge, "请求头过大（上限64K，最多100行，每行最多8K）"};
}
// Shares its word and number with requestTimeout(); only the description tells a slow body from a
// late head.
ApiError bodyTooSlow() {
    return {408, "request_timeout", kRequestTimeout, "请求体发送过慢（5秒后每秒不足1K）"};
}
ApiError requestTimeout() {
    return {408, "request_timeout", kRequestTimeout, "请求头未在10秒内发完"};
}
ApiError storageFull() { return {507, "storage_full", kStorageFull, "沙盒存储已满，请重启沙盒"}; }

ApiError missingToken() {
    return {401, "missing_access_token", kMissingToken, "缺少access_token，请先授权"};
}
ApiError invalidToken() {
    return {401, "invalid_access_token", kInvalidToken, "access_token无效或已过期"};
}

ApiError statusNotFound() { return {404, "status_not_found", kStatusNotFound, "这条Quillo不存在"}; }
ApiError notYourStatus() {
    return {403, "permission_denied", kNotYourStatus, "不能删除别人的Quillo"};
}
ApiError userNotFound() { return {404, "user_not_found", kUserNotFound, "用户不存在"}; }
ApiError pictureNotFound() { return {404, "picture_not_found", kPictureNotFound, "图片不存在"}; }
ApiError textEmpty(const std::string& name) {
    return {400, "text_empty", kTextEmpty, "内容为空：" + name};
}
ApiError textTooLong(const std::string& name) {
    return {400, "text_too_long", kTextTooLong, "内容超过140个字：" + name};
}
ApiError pictureEmpty() { return {400, "picture_empty", kPictureEmpty, "图片为空"}; }
ApiError pictureTooLarge() {
    return {400, "picture_too_large", kPictureTooLarge, "图片大小超过20M"};
}
// A 400, because the fault lies in an argument of the call; pictureNotFound() is the 404 for a
// picture's own address.
ApiError unknownPictureId() {
    return {400, "unknown_pic_id", kUnknownPictureId, "pic_id对应的图片不存在"};
}

}  // namespace ApiErrors
