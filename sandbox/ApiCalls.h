#pragma once

#include <QJsonObject>
#include <functional>
#include <string>

#include "sandbox/RequestInput.h"
#include "sandbox/SandboxContext.h"

// One authenticated call of an API method, its input already read.
struct ApiCall {
    SandboxContext& context;
    const RequestInput::ApiInput& input;
    std::string uid;
};

// The answer's JSON text.
using ApiHandler = std::function<std::string(const ApiCall&)>;

// The handler of a method path, or an empty function for a path with none.
ApiHandler apiHandler(const std::string& path);

// A method whose answer is finished later, once its write is committed: the
// handler reads and checks the call at once (throwing ApiError, with
// nothing begun), and hands done, exactly once and from any thread, what
// makes the answer's JSON text (or throws the ApiError that answers).
using ApiAnswer = std::function<std::string()>;
using ApiLaterHandler = std::function<void(const ApiCall&, std::function<void(ApiAnswer)> done)>;

// The later handler of a method path, or an empty function.
ApiLaterHandler apiLaterHandler(const std::string& path);
