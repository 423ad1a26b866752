/*
 * Pairs the numbers that clients see as error_code with functions that make the matching ApiError.
 * Each function fixes status, word and number together, so one kind of refusal looks alike
 * wherever it is raised. Calling a function merely makes the value; it takes effect when it is
 * thrown or passed to Replies::error().
 */
#pragma once

#include <string>

#include "sandbox/SandboxErrors.h"

// Every refusal the platform answers with, and its number. The OAuth words
// are those of RFC 6749; the numbers group by kind: 3xxxx OAuth, 1xxxx the
// request itself, 2xxxx authentication and content.
namespace ApiErrors {

// Each value is written out, so a new one can be added anywhere without shifting numbers that
// clients may already test for.
enum Code : int {
    kServerError = 10001,
    kBadRequest = 10002,
    kPayloadTooLarge = 10003,
    kUriTooLong = 10004,
    kNotFound = 10005,
    kMethodNotAllowed = 10006,
    kMissingParameter = 10007,
    kInvalidParameter = 10008,
    kStorageFull = 10009,
    kHeadTooLarge = 10010,
    kRequestTimeout = 10011,
    kMissingToken = 20001,
    kInvalidToken = 20002,
    kStatusNotFound = 20101,
    kNotYourStatus = 20102,
    kUserNotFound = 20103,
    kPictureNotFound = 20104,
    kTextEmpty = 20201,
    kTextTooLong = 20202,
    kPictureEmpty = 20203,
    kPictureTooLarge = 20204,
    kUnknownPictureId = 20205,
    kInvalidRequest = 30001,
    kInvalidClient = 30002,
    kInvalidGrant = 30003,
    kRedirectMismatch = 30004,
    kUnsupportedGrant = 30005,
};

ApiError invalidRequest(const std::string& why);
ApiError invalidClient(const std::string& why);
ApiError invalidGrant(const std::string& why);
ApiError redirectMismatch(const std::string& why);
ApiError unsupportedGrant();

ApiError serverError();
ApiError badRequest(const std::string& why);
ApiError payloadTooLarge();
ApiError uriTooLong();
ApiError notFound();
// wanted is the HTTP method to use and goes into the sentence as it is: "GET" gives 请使用GET方式请求.
ApiError methodNotAllowed(const std::string& wanted);
ApiError missingParameter(const std::string& name);
ApiError invalidParameter(const std::string& name);
ApiError storageFull();
ApiError headTooLarge();
ApiError requestTimeout();
ApiError bodyTooSlow();

ApiError missingToken();
ApiError invalidToken();

ApiError statusNotFound();
ApiError notYourStatus();
ApiError userNotFound();
ApiError pictureNotFound();
ApiError textEmpty(const std::string& name);
ApiError textTooLong(const std::string& name);
ApiError pictureEmpty();
ApiError pictureTooLarge();
ApiError unknownPictureId();

}  // namespace ApiErrors
