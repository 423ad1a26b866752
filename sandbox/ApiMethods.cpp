#include "sandbox/ApiMethods.h"

namespace {

const ApiParam kStatus{"status", true, "string",
                       "要发布的微博文本内容，做URLencode（UTF-8），内容不超过140个字。"};
const ApiParam kPic{"pic", true, "binary",
                    "要上传的图片，以multipart/form-data的文件部分提交，大小不超过20M；"
                    "支持JPEG、GIF、PNG、WEBP、BMP格式。"};
const ApiParam kCount{"count", false, "int", "单页返回的记录条数，取值1到100，默认为20。"};
const ApiParam kPage{"page", false, "int", "返回结果的页码，从1开始，默认为1。"};

const std::vector<ApiField> kStatusFields = {
    {"created_at", "string", "微博创建时间"},
    {"id", "int64", "微博ID"},
    {"idstr", "string", "字符串型的微博ID"},
    {"text", "string", "微博信息内容"},
    {"pic_id", "string", "配图的ID，微博带图片时返回"},
    {"original_pic", "string", "原始图片地址，微博带图片时返回"},
    {"comments_count", "int", "评论数"},
    {"reposts_count", "int", "转发数"},
    {"user", "object", "微博作者的用户信息字段"},
};

const std::vector<ApiField> kUserFields = {
    {"id", "int64", "用户UID"},
    {"idstr", "string", "字符串型的用户UID"},
    {"screen_name", "string", "用户昵称"},
    {"name", "string", "友好显示名称"},
    {"description", "string", "用户个人描述"},
    {"statuses_count", "int", "微博数"},
    {"created_at", "string", "用户创建（注册）时间"},
};

const std::vector<ApiField> kCommentFields = {
    {"created_at", "string", "评论创建时间"},     {"id", "int64", "评论的ID"},
    {"idstr", "string", "字符串型的评论ID"},      {"text", "string", "评论的内容"},
    {"user", "object", "评论作者的用户信息字段"}, {"status", "object", "评论的微博信息字段"},
};

std::vector<ApiMethod> buildMethods() {
    return {
        {"发布一条新微博",
         "t/add",
         SubmitMethod::Post,
         "发布一条新微博。参数以表单编码（application/x-www-form-urlencoded）提交；"
         "名称不是本接口参数的片段会以“&”并回前一个参数的值，因此只编码非ASCII字符的客户端"
         "发出的“a&b”也能原样发布。",
         {kStatus,
          {"pic_id", false, "string", "用t/upload_pic上传的图片的pic_id，微博将带上该图片。"}},
         kStatusFields},
        {"发布一条带图片的微博",
         "t/add_pic",
         SubmitMethod::PostMultipart,
         "上传图片并发布一条新微博。请求以multipart/form-data编码提交，图片为文件部分pic，"
         "内容为文本部分status。",
         {kStatus, kPic},
         kStatusFields},
        {"上传图片",
         "t/upload_pic",
         SubmitMethod::PostMultipart,
         "只上传一张图片，返回的pic_id可在发布微博（t/add）时使用。请求以multipart/"
         "form-data编码提交。",
         {kPic},
         {{"pic_id", "string", "图片的ID"},
          {"original_pic", "string", "原始图片地址"},
          {"size", "int", "图片的字节数"}}},
        {"获取当前用户及所关注用户的最新微博",
         "t/home_timeline",
         SubmitMethod::Get,
         "获取当前登录用户及其所关注用户的最新微博，按发布时间从新到旧排列。",
         {kCount, kPage},
         {{"statuses", "object array", "微博列表，每条的字段同t/show的返回"},
          {"total_number", "int", "微博总数"}}},
        {"根据ID获取单条微博",
         "t/show",
         SubmitMethod::Get,
         "根据微博ID获取单条微博内容。",
         {{"id", true, "int64", "需要获取的微博ID。"}},
         kStatusFields},
        {"删除一条微博",
         "t/destroy",
         SubmitMethod::Post,
         "根据微博ID删除当前用户的一条微博及其评论，返回被删除的微博。",
         {{"id", true, "int64", "需要删除的微博ID。"}},
         kStatusFields},
        {"根据用户ID获取用户信息",
         "users/show",
         SubmitMethod::Get,
         "根据用户ID获取用户信息。",
         {{"uid", true, "int64", "需要查询的用户ID。"}},
         kUserFields},
        {"评论一条微博",
         "comments/create",
         SubmitMethod::Post,
         "对一条微博进行评论。参数的读法同t/add。",
         {{"id", true, "int64", "需要评论的微博ID。"},
          {"comment", true, "string", "评论内容，做URLencode（UTF-8），内容不超过140个字。"}},
         kCommentFields},
        {"获取某条微博的评论列表",
         "comments/show",
         SubmitMethod::Get,
         "根据微博ID返回该微博的评论列表，按评论时间从新到旧排列。",
         {{"id", true, "int64", "需要查询的微博ID。"}, kCount, kPage},
         {{"comments", "object array", "评论列表，每条的字段同comments/create的返回"},
          {"total_number", "int", "评论总数"}}},
    };
}

}  // namespace

std::vector<std::string> ApiMethod::knownNames() const {
    std::vector<std::string> names{"access_token"};
    for (const ApiParam& param : params) names.push_back(param.name);
    return names;
}

const std::vector<ApiMethod>& apiMethods() {
    static const std::vector<ApiMethod> methods = buildMethods();
    return methods;
}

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
    return {};
}

std::string catalogueLine(const ApiMethod& method) {
    std::string names;
    for (const ApiParam& param : method.params) {
        if (!names.empty()) names += "=&";
        names += param.name;
    }
    return method.displayName + "|" + method.path + "|" + names + "|" + submitWord(method.submit) +
           "|" + method.docPath();
}
