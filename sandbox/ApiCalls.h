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
