/*
 * Connects the URL space to the API handlers and the stored pictures. A call passes through
 * callMethod(), which finds the method, checks the HTTP method, reads the input, authenticates,
 * and then either answers at once or leaves the answer to a later handler. Until later.take() a
 * refusal is thrown as ApiError and becomes JSON in the last catch; after it, the answer has to go
 * through resume.
 */
#include "sandbox/ApiRoutes.h"

#include "sandbox/ApiCalls.h"
#include "sandbox/ApiErrors.h"
#include "sandbox/ApiJson.h"
#include "sandbox/ApiMethods.h"
#include "sandbox/Replies.h"
#include "sandbox/SandboxErrors.h"

namespace {

std::string_view withoutJsonSuffix(std::string_view path) {
    constexpr std::string_view suffix = ".json";
    // "t/show.json" becomes "t/show"; a bare ".json" stays, since nothing would be left of it.
    if (path.size() > suffix.size() && path.substr(path.size() - suffix.size()) == suffix)
        path.remove_suffix(suffix.size());
    return path;
}

void checkHttpMethod(const ApiMethod& method, const SandboxRequest& req) {
    const bool wantsGet = method.submit == SubmitMethod::Get;
    if ((req.method == "GET") != wantsGet)
        throw ApiErrors::methodNotAllowed(wantsGet ? "GET" : "POST");
}

std::string authenticate(const SandboxContext& context, const SandboxRequest& req,
                         const RequestInput::ApiInput& input) {
    std::optional<std::string> token;
    // A token in the fields wins over the one from authorizationToken(), and an empty one counts
    // as absent. If the chosen token is refused, the other isn't tried.
    if (const auto given = input.fields.value("access_token"); given && !given->isEmpty())
        token = given->toStdString();
    else
        token = RequestInput::authorizationToken(req);
    if (!token) throw ApiErrors::missingToken();
    const auto uid = context.auth.uidForToken(*token);
    if (!uid) throw ApiErrors::invalidToken();
    return *uid;
}

void callMethod(SandboxContext& context, const SandboxRequest& req, const std::string& name,
                SandboxResponse& res, LaterAnswer& later) {
    try {
        const ApiMethod* method = findApiMethod(withoutJsonSuffix(name));
        // A method with a later handler needs an entry in apiHandler() too, or it ends as a 404
        // here.
        const ApiHandler handler = method ? apiHandler(method->path) : ApiHandler();
        if (!handler) throw ApiErrors::notFound();
        checkHttpMethod(*method, req);
        RequestInput::ApiInput input;
        try {
            input = RequestInput::read(req, method->knownNames);
        } catch (const std::exception& e) {  // FormError, MultipartError
            throw ApiErrors::badRequest(e.what());
        }
        // call refers to input, a local of this function, so a later handler has to copy what it
        // needs before it returns.
        const ApiCall call{context, input, authenticate(context, req, input)};
        if (const ApiLaterHandler finishLater = apiLaterHandler(method->path)) {
            const LaterAnswer::Resume resume = later.take();
            // Copied, since the answer may be made after this function has returned; res is
            // captured by reference and has to live until then.
            const std::string path = req.path;
            try {
                finishLater(call, [resume, &res, path](ApiAnswer answer) {
                    resume([&res, path, answer = std::move(answer)] {
                        try {
                            Replies::json(res, 200, answer());
                        } catch (const ApiError& e) {
                            Replies::error(res, e, path);
                        } catch (...) {  // the database failed
                            Replies::error(res, ApiErrors::serverError(), path);
                        }
                    });
                });
            } catch (const ApiError& e) {
                // By the later handler's contract a throw means that done was not called, so
                // resume still runs exactly once.
                resume([&res, path, e] { Replies::error(res, e, path); });
            } catch (...) {
                resume([&res, path] { Replies::error(res, ApiErrors::serverError(), path); });
            }
            return;
        }
        Replies::json(res, 200, handler(call));
    } catch (const ApiError& e) {
        Replies::error(res, e, req.path);
    }
}

void servePicture(const SandboxContext& context, const SandboxRequest& req, const std::string& id,
                  SandboxResponse& res) {
    const auto picture = context.statuses.picture(id);
    if (!picture) return Replies::error(res, ApiErrors::pictureNotFound(), req.path);
    res.setHeader("X-Content-Type-Options", "nosniff");
    res.setHeader("Cache-Control", "public, max-age=86400");
    res.setContent(*picture->bytes, picture->contentType.c_str());
}

}  // namespace

void installApiRoutes(RouteTable& server, SandboxContext& context) {
    // GET and POST reach the same handler, so the wrong one gets the 405 of checkHttpMethod().
    // context is captured by reference and has to outlive the routes.
    const RouteTable::LaterPartHandler call =
        [&context](const SandboxRequest& req, const std::string& name, SandboxResponse& res,
                   LaterAnswer& later) { callMethod(context, req, name, res, later); };
    server.Get("/2/{any}", call);
    server.Post("/2/{any}", call);
    server.Get("/pic/{alnum}",
               RouteTable::PartHandler(
                   [&context](const SandboxRequest& req, const std::string& id,
                              SandboxResponse& res) { servePicture(context, req, id, res); }));
}
