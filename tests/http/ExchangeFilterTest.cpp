// Which log rows a filter lets through: action, method, status class, and a
// text in what the panes show, never in a secret.
#include <gtest/gtest.h>

#include <QStringList>

#include "http/ExchangeFilter.h"

namespace {

using S = ExchangeFilter::StatusClass;

// Builds a row with one request head and one answer head, so that a text search has something to
// find in both.
ExchangeRecord row(const char* name, const char* action, const char* method, int status,
                   const char* url) {
    ExchangeRecord r;
    r.note = QString::fromUtf8(name);  // only to name the row in the table below
    r.action = QString::fromUtf8(action);
    r.method = QString::fromUtf8(method);
    r.status = status;
    r.url = QString::fromUtf8(url);
    r.requestHeads = {{QByteArray(method) + " " +
                           QByteArray(url).mid(QByteArray(url).indexOf('/', 8)) + " HTTP/1.1",
                       "Host: 127.0.0.1:9", "X-Trace: Abc-Trace-7"}};
    r.answerHeads = {{"HTTP/1.1 " + QByteArray::number(status) + " X", "Server: sandbox"}};
    return r;
}

// Gives the rows in a fixed order, which the expected lists repeat. Four places hold a secret with
// a name of its own: an address, an answer, a form and a captured code. A search that leaks tells
// which one it was.
QList<ExchangeRecord> rows() {
    QList<ExchangeRecord> all;
    ExchangeRecord get = row("get", "测试结果", "GET", 200,
                             "http://127.0.0.1:9/2/t/show.json?access_token=SECRETX&id=1");
    get.answerContentType = "application/json";
    get.answer = KeptBytes::keep(R"({"idstr":"5","access_token":"SECRETY"})", 1000);
    all << get;
    ExchangeRecord publish = row("publish", "发布", "POST", 400, "http://127.0.0.1:9/2/t/add.json");
    publish.requestContentType = "application/x-www-form-urlencoded";
    LoggedPiece piece;
    // The space is escaped here, while the table searches for "hello world": the filter has to
    // look at the decoded text, as the panes show it.
    piece.bytes = KeptBytes::keep("status=hello%20world&access_token=SECRETZ", 1000);
    publish.body = {piece};
    publish.bodySize = piece.bytes.size;
    all << publish;
    all << row("picture", "测试结果 › 下载图片", "GET", 302, "http://127.0.0.1:9/pic/1.png");
    all << row("busy", "接口说明", "GET", 503, "http://127.0.0.1:9/doc/t.html");
    ExchangeRecord refused = row("refused", "测试结果", "GET", 0, "http://127.0.0.1:1/closed");
    // row() has filled in both heads, but a refused connection has neither, so they are removed
    // and the failure text takes their place.
    refused.requestHeads.clear();
    refused.answerHeads.clear();
    refused.failure = "Couldn't connect to server";
    all << refused;
    // Not made with row(), as a captured code is no HTTP exchange: it has no heads and no status,
    // and must not count as failed either.
    ExchangeRecord capture;
    capture.note = "capture";
    capture.kind = ExchangeRecord::Kind::CodeCapture;
    capture.action = "登录";
    capture.method = "捕获";
    capture.url = "http://127.0.0.1:9/oauth2/default.html?code=SECRETC";
    all << capture;
    return all;
}

// An action also lets through the actions nested in it: 测试结果 finds 测试结果 › 下载图片, but the mere
// beginning 测试 finds nothing. Text is found whatever its case, so IDSTR matches idstr.
TEST(ExchangeFilterTest, LetsThroughTheRowsEachFieldNames) {
    const struct {
        const char* what;
        // The fields are action, method, status class and text. An empty one does not restrict,
        // and those that are set must all match.
        ExchangeFilter filter;
        QStringList shown;
    } cases[] = {
        {"nothing set", {}, {"get", "publish", "picture", "busy", "refused", "capture"}},
        {"action", {"测试结果", {}, S::Any, {}}, {"get", "picture", "refused"}},
        {"nested action", {"测试结果 › 下载图片", {}, S::Any, {}}, {"picture"}},
        {"action prefix is not an action", {"测试", {}, S::Any, {}}, {}},
        {"method", {{}, "POST", S::Any, {}}, {"publish"}},
        {"2xx", {{}, {}, S::Success, {}}, {"get"}},
        {"3xx", {{}, {}, S::Redirect, {}}, {"picture"}},
        {"4xx", {{}, {}, S::ClientError, {}}, {"publish"}},
        {"5xx", {{}, {}, S::ServerError, {}}, {"busy"}},
        {"failed", {{}, {}, S::Failed, {}}, {"refused"}},
        {"action and class", {"测试结果", {}, S::Failed, {}}, {"refused"}},
        {"text in the address", {{}, {}, S::Any, "/PIC/1"}, {"picture"}},
        {"text in a request head",
         {{}, {}, S::Any, "abc-trace-7"},
         {"get", "publish", "picture", "busy"}},
        {"text in an answer head",
         {{}, {}, S::Any, "server: sandbox"},
         {"get", "publish", "picture", "busy"}},
        {"text in a request body", {{}, {}, S::Any, "hello world"}, {"publish"}},
        {"text in an answer body", {{}, {}, S::Any, "IDSTR"}, {"get"}},
        {"text in a failure", {{}, {}, S::Any, "couldn't connect"}, {"refused"}},
        {"a secret in the address", {{}, {}, S::Any, "SECRETX"}, {}},
        {"a secret in a form", {{}, {}, S::Any, "SECRETZ"}, {}},
        {"a secret in an answer", {{}, {}, S::Any, "SECRETY"}, {}},
        {"a captured code", {{}, {}, S::Any, "SECRETC"}, {}},
    };
    const QList<ExchangeRecord> all = rows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the row without any field set may call itself empty, so each field is shown to
        // count by itself.
        EXPECT_EQ(c.filter.isEmpty(), QStringLiteral("nothing set") == QString::fromUtf8(c.what));
        QStringList shown;
        for (const ExchangeRecord& r : all)
            if (c.filter.matches(r)) shown << r.note;
        // Joined to one string, so that the order is checked as well and a failure prints the
        // names.
        EXPECT_EQ(shown.join(u','), c.shown.join(u','));
    }
}

}  // namespace
