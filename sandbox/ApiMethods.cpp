/*
 * Holds the one table of API methods that routing, form reading and the catalogue share.
 * buildMethods() writes the entries from common parameter and field lists, apiMethods() adds
 * knownNames on first use and keeps the table for the life of the program, and findApiMethod()
 * hands out pointers into it. The table only describes: callMethod() also needs a handler under
 * the same path. The first call has to come after the constants here are constructed, so not from
 * another file's static initializer.
 */
#include "sandbox/ApiMethods.h"

namespace {

const ApiParam kStatus{"status", true, "string",
                       "Quillo的文字，UTF-8，可做%XX转义；不能为空，最多140个字（按UTF-16计）。"};
const ApiParam kPic{"pic", true, "binary",
                    "图片文件，作为multipart/form-data的文件部分提交；不能为空，最大20M。"};
const ApiParam kCount{"count", false, "int", "每页条数，1到100，缺省为20。"};
const ApiParam kPage{"page", false, "int", "页码，从1开始，缺省为1。"};

// Mirrors the keys of ApiJson::status(); a key added there needs a line here to be documented.
const std::vector<ApiField> kStatusFields = {
    {"id", "int64", "这条Quillo的编号（64位整数）"},
    {"idstr", "string", "同一编号的文字形式"},
    {"created_at", "string", "发布时间"},
    {"text", "string", "文字内容，与发布时一字不差"},
    {"pic_id", "string", "所带图片的编号，没有图片时不出现"},
    {"original_pic", "string", "所带图片的地址，没有图片时不出现"},
    {"comments_count", "int", "评论条数"},
    {"user", "object", "作者，字段同users/show"},
};

const std::vector<ApiField> kUserFields = {
    {"id", "int64", "用户编号"},
    {"idstr", "string", "同一编号的文字形式"},
    {"name", "string", "显示名"},
    {"description", "string", "简介"},
    {"statuses_count", "int", "发布过的Quillo条数"},
    {"created_at", "string", "注册时间"},
};

const std::vector<ApiField> kCommentFields = {
    {"id", "int64", "评论编号"},
    {"idstr", "string", "同一编号的文字形式"},
    {"created_at", "string", "评论时间"},
    {"text", "string", "评论内容"},
    {"user", "object", "评论者，字段同users/show"},
    {"status", "object", "被评论的Quillo，字段同t/show"},
};

// Each path is written without ".json" and is the key for both findApiMethod() and the handler
// lookup, so a changed path has to change in both places.
std::vector<ApiMethod> buildMethods() {
    return {
        {"发布一条Quillo",
         "t/add",
         SubmitMethod::Post,
         "发布一条只有文字的Quillo，参数以表单编码提交。名称不是本接口参数的片段会以“&”接回前一个"
         "参数的值，所以只转义非ASCII字符的客户端发出的“a&b”也原样发布。",
         {kStatus,
          {"pic_id", false, "string",
           "先用t/upload_pic上传的图片编号；给出时这条Quillo带上该图片。"}},
         kStatusFields},
        {"发布一条带图片的Quillo",
         "t/add_pic",
         SubmitMethod::PostMultipart,
         "上传一张图片并发布一条带它的Quillo。请求体为multipart/form-data：文件部分pic，文字部分"
         "status。",
         {kStatus, kPic},
         kStatusFields},
        {"上传一张图片",
         "t/upload_pic",
         SubmitMethod::PostMultipart,
         "只上传图片，不发布；得到的pic_id可交给t/add。请求体为multipart/form-data。",
         {kPic},
         {{"pic_id", "string", "图片编号"},
          {"original_pic", "string", "图片地址"},
          {"size", "int", "图片字节数"}}},
        {"读取首页时间线",
         "t/home_timeline",
         SubmitMethod::Get,
         "按发布先后倒序（最新的在前）分页列出Quillo。",
         {kCount, kPage},
         {{"statuses", "object array", "本页的Quillo，字段同t/show"},
          {"total_number", "int", "全部条数"}}},
        {"读取一条Quillo",
         "t/show",
         SubmitMethod::Get,
         "按编号读取一条Quillo。",
         {{"id", true, "int64", "Quillo的编号。"}},
         kStatusFields},
        {"删除一条Quillo",
         "t/destroy",
         SubmitMethod::Post,
         "按编号删除自己的一条Quillo和它的评论，返回被删的那条。",
         {{"id", true, "int64", "要删除的Quillo的编号。"}},
         kStatusFields},
        {"读取用户资料",
         "users/show",
         SubmitMethod::Get,
         "按用户编号读取用户资料。",
         {{"uid", true, "int64", "用户编号，即令牌接口返回的uid。"}},
         kUserFields},
        {"评论一条Quillo",
         "comments/create",
         SubmitMethod::Post,
         "给一条Quillo写评论；参数的读法同t/add。",
         {{"id", true, "int64", "被评论的Quillo的编号。"},
          {"comment", true, "string", "评论内容，UTF-8；不能为空，最多140个字（按UTF-16计）。"}},
         kCommentFields},
        {"读取一条Quillo的评论",
         "comments/show",
         SubmitMethod::Get,
         "按评论先后倒序分页列出一条Quillo的评论。",
         {{"id", true, "int64", "Quillo的编号。"}, kCount, kPage},
         {{"comments", "object array", "本页的评论，字段同comments/create"},
          {"total_number", "int", "全部条数"}}},
    };
}

}  // namespace

const std::vector<ApiMethod>& apiMethods() {
    static const std::vector<ApiMethod> methods = [] {
        std::vector<ApiMethod> built = buildMethods();
        for (ApiMethod& method : built) {
            // access_token is not in params, yet a form may carry it. For t/add the list becomes
            // access_token, status, pic_id; by the rule in that method's summary a fragment with
            // another name, such as b in status=a&b, goes back into the text.
            method.knownNames = {"access_token"};
            for (const ApiParam& param : method.params) method.knownNames.push_back(param.name);
        }
        return built;
    }();
    return methods;
}

// The match is exact, so the caller strips ".json" first. The pointer stays valid because the
// table doesn't change once built; a path with no entry gives nullptr.
const ApiMethod* findApiMethod(std::string_view path) {
    for (const ApiMethod& method : apiMethods()) {
        if (method.path == path) return &method;
    }
    return nullptr;
}

std::string submitWord(SubmitMethod submit) {
    switch (submit) {
        case SubmitMethod::Get:
            return "get";
        case SubmitMethod::Post:
            return "post";
        case SubmitMethod::PostMultipart:
            return "postmul";
    }
    // Reached only by a value outside the enumeration, which gets an empty word.
    return {};
}

// For t/home_timeline names becomes count=&page: the separator goes before each name but the
// first, so the last one has no "=". Nothing is escaped, so no part may contain "|".
std::string catalogueLine(const ApiMethod& method) {
    std::string names;
    for (const ApiParam& param : method.params) {
        if (!names.empty()) names += "=&";
        names += param.name;
    }
    return method.displayName + "|" + method.path + "|" + names + "|" + submitWord(method.submit) +
           "|" + method.docPath();
}
