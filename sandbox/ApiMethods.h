#pragma once

#include <string>
#include <string_view>
#include <vector>

// The platform's API methods as the catalogue and the documentation site
// describe them. The handlers live in ApiRoutes; this is the description.
enum class SubmitMethod { Get, Post, PostMultipart };

struct ApiParam {
    std::string name;
    bool required = false;
    std::string type;
    std::string description;
};

struct ApiField {
    std::string name;
    std::string type;
    std::string description;
};

struct ApiMethod {
    std::string displayName;  // Chinese, shown in the program's list
    std::string path;         // without ".json"
    SubmitMethod submit = SubmitMethod::Get;
    std::string summary;
    std::vector<ApiParam> params;  // access_token not included
    std::vector<ApiField> fields;  // what the answer holds

    std::string docPath() const { return "/wiki/" + path; }
    // The parameters' names, access_token added: what a form of this method
    // may carry. Filled by apiMethods(), read by every call.
    std::vector<std::string> knownNames = {};
};

const std::vector<ApiMethod>& apiMethods();
const ApiMethod* findApiMethod(std::string_view path);

// "get", "post" or "postmul", as the catalogue writes it.
std::string submitWord(SubmitMethod submit);

// One catalogue line: name|path|params joined by "=&"|submit|doc path (no line end).
std::string catalogueLine(const ApiMethod& method);
