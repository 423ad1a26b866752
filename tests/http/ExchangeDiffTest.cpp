// Two rows compared field by field: real exchanges with the sandbox, a curl
// command imported beside the bench's own publish, and a table of answers
// where order, duplicate names, 64-bit ids and secrets matter.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "http/CurlImport.h"
#include "http/ExchangeDiff.h"
#include "http/ExchangeLog.h"
#include "http/HttpRequest.h"
#include "tests/support/SandboxFixture.h"

namespace {

// Sends a row's method, address, headers and body again and returns a copy of the new log row,
// which stays valid when the log changes. Only the kept heads of the pieces are sent, so the row
// must hold its body whole and in memory.
ExchangeRecord sendLike(const ExchangeRecord& r, ExchangeLog& log) {
    HttpRequest request(RequestContext{&log});
    request.open(r.method, r.url);
    for (const auto& [name, value] : r.requestHeaders) request.setRequestHeader(name, value);
    QByteArray body;
    for (const LoggedPiece& p : r.body) body += p.bytes.head;
    request.send(body);
    // The request has finished by now, so the newest row is its own.
    return *log.rows().last();
}

class ExchangeDiffSandboxTest : public SandboxFixture {
protected:
    void SetUp() override {
        // The base class comes first, as the token is obtained from the sandbox it sets up.
        SandboxFixture::SetUp();
        token = QString::fromStdString(obtainToken());
    }

    // Builds the row by hand and lets sendLike make a real exchange of it. The body must already
    // be form-encoded, as it is sent byte for byte.
    ExchangeRecord publish(const QString& token, const QByteArray& body) {
        ExchangeRecord r;
        r.method = QStringLiteral("POST");
        r.url =
            QString::fromStdString(root()) + QStringLiteral("/2/t/add.json?access_token=") + token;
        r.requestHeaders = {
            {QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")}};
        // The limit equals the body's size, so the whole body is kept in the head, which is the
        // part sendLike reads.
        r.body = {LoggedPiece{KeptBytes::keep(body, body.size()), {}, 0, {}}};
        return sendLike(r, log);
    }

    ExchangeLog log;
    QString token;
};

TEST_F(ExchangeDiffSandboxTest, AnImportedFailingCallShowsTheOneFieldThatDiffers) {
    // The good side of the comparison. If it did not succeed, the differences below would say
    // nothing about the token.
    const ExchangeRecord bench = publish(token, "status=50%25off");
    ASSERT_EQ(bench.status, 200);
    // Same body, type and path as the publish above, with another token, so a single field of the
    // request may differ.
    const QString command = QStringLiteral(
                                "curl '%1/2/t/add.json?access_token=0ld70k3n' -H "
                                "'Content-Type: application/x-www-form-urlencoded' --data-binary "
                                "'status=50%25off'")
                                .arg(QString::fromStdString(root()));
    const ExchangeRecord imported = CurlImport::parse(command, QStringLiteral("/"));

    // With true the text lists differences alone; with false, as further down, it lists equal
    // fields too.
    const QString diff = ExchangeDiff::text(ExchangeDiff::compare(bench, imported), true);
    // The import was never sent and has no answer, so its state stands in the place of a status.
    // Nothing is said about the headers, although only one of the two rows went over the wire.
    EXPECT_EQ(diff, QStringLiteral("== 请求行 ==\n≠ ?access_token: differs\n== 回答 ==\n"
                                   "≠ 状态: 200 ⇢ 从 curl 命令导入，未发送\n"));

    // Sent as it stands, it fails; the answers differ member by member, no secret shown.
    const ExchangeRecord failed = sendLike(imported, log);
    ASSERT_EQ(failed.status, 401);
    const QString all = ExchangeDiff::text(ExchangeDiff::compare(bench, failed), false);
    EXPECT_TRUE(all.contains(QStringLiteral("≠ ?access_token: differs\n"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("  status: 50%25off\n"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("≠ 状态: 200 ⇢ 401\n")));
    // A plus marks a member that only the right side has: the successful answer holds no
    // error_code.
    EXPECT_TRUE(all.contains(QStringLiteral("+ error_code: 20002\n"))) << all.toStdString();
    // Neither token may show, the valid one or the refused one, even in the text that lists each
    // field.
    EXPECT_FALSE(all.contains(token));
    EXPECT_FALSE(all.contains(QStringLiteral("0ld70k3n")));
}

TEST_F(ExchangeDiffSandboxTest, TwoPublishesDifferInTextAndIdsExactly) {
    const ExchangeRecord first = publish(token, "status=one");
    const ExchangeRecord second = publish(token, "status=two&x");
    const QString diff = ExchangeDiff::text(ExchangeDiff::compare(first, second), true);
    // The ids as the answers wrote them, digit for digit.
    static const QRegularExpression id(QStringLiteral("\"idstr\":\"(\\d+)\""));
    // Taken from the raw answer with a pattern and not a JSON parser, so the digits are a witness
    // independent of the comparison's own reading.
    const QString a = id.match(QString::fromUtf8(first.answer.head)).captured(1);
    const QString b = id.match(QString::fromUtf8(second.answer.head)).captured(1);
    // Without a match the capture is empty and the text expected below would be meaningless.
    // Sixteen digits is also where whole numbers begin to pass what a double holds exactly.
    ASSERT_GE(a.size(), 16) << first.answer.head.toStdString();
    EXPECT_TRUE(diff.contains(QStringLiteral("≠ id: %1 ⇢ %2\n").arg(a, b))) << diff.toStdString();
    // The ampersand stands in the body unescaped and without a name=value after it, and is shown
    // as part of the status text.
    EXPECT_TRUE(diff.contains(QStringLiteral("== 请求体 ==\n≠ status: one ⇢ two&x\n")))
        << diff.toStdString();
    // status=one has 10 bytes and status=two&x has 12.
    EXPECT_TRUE(diff.contains(QStringLiteral("≠ Content-Length: 10 ⇢ 12\n"))) << diff.toStdString();
    EXPECT_FALSE(diff.contains(QStringLiteral("access_token")));  // the same token: no difference
    EXPECT_FALSE(diff.contains(QStringLiteral("user.id")));       // the same user
}

// Makes a finished exchange without any network, so a test controls each byte. Without a head of
// its own the row gets a bare request line, the same for both sides, and only the answers can
// differ.
ExchangeRecord answered(const char* json, QList<QByteArray> head = {}) {
    ExchangeRecord r;
    r.method = QStringLiteral("GET");
    r.url = QStringLiteral("http://h/2/x.json");
    r.requestHeads = {head.isEmpty() ? QList<QByteArray>{"GET /2/x.json HTTP/1.1"} : head};
    r.status = 200;
    r.answerContentType = QStringLiteral("application/json");
    // The limit of 1 MiB is far above these answers, so each is kept whole and can be parsed.
    r.answer = KeptBytes::keep(json, 1 << 20);
    return r;
}

// Numbers are compared by their digits: 9007199254740993 and 9007199254740992 become the same
// double, yet must differ here. Repeated names are counted, so the second a is "a #2". An array
// element is named by index, s[1], and a changed object shows its member count, {1} to {2}, before
// the member that was added.
TEST(ExchangeDiffTest, AnswersMemberByMemberInOrder) {
    const struct {
        const char* left;
        const char* right;
        const char* differences;
    } cases[] = {
        {R"({"id":9007199254740993,"n":1})", R"({"id":9007199254740992,"n":1})",
         "== 回答 ==\n≠ id: 9007199254740993 ⇢ 9007199254740992\n"},
        {R"({"a":1,"a":2,"b":0})", R"({"a":1,"a":3,"b":0})", "== 回答 ==\n≠ a #2: 2 ⇢ 3\n"},
        {R"({"a":1})", R"({"a":1,"a":1})", "== 回答 ==\n+ a #2: 1\n"},
        {R"({"code":21327,"access_token":"X1"})", R"({"code":21328,"access_token":"X2"})",
         "== 回答 ==\n≠ code: 21327 ⇢ 21328\n≠ access_token: differs\n"},
        {R"({"refresh_token":"R"})", R"({"refresh_token":"R"})", ""},
        {R"({"s":[{"x":1},{"x":2}]})", R"({"s":[{"x":1},{"x":2,"y":"\u4f60"}]})",
         "== 回答 ==\n≠ s[1]: {1} ⇢ {2}\n+ s[1].y: \"\\u4f60\"\n"},
        {R"({"t":"1.0"})", R"({"t":1.0})", "== 回答 ==\n≠ t: \"1.0\" ⇢ 1.0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.right);
        EXPECT_EQ(
            ExchangeDiff::text(ExchangeDiff::compare(answered(c.left), answered(c.right)), true),
            QString::fromUtf8(c.differences));
    }
    // A secret compared equal is said so, never shown.
    const QString all =
        ExchangeDiff::text(ExchangeDiff::compare(answered(R"({"access_token":"S3"})"),
                                                 answered(R"({"access_token":"S3"})")),
                           false);
    EXPECT_TRUE(all.contains(QStringLiteral("  access_token: same\n"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("S3")));
}

// Headers are matched by name, so moving one is reported once as a change of order and not as a
// header lost and another gained. Form parts are matched by name too.
TEST(ExchangeDiffTest, HeadersInOrderAndPartsByName) {
    ExchangeRecord left = answered("{}", {"POST /u HTTP/1.1", "Host: h", "Authorization: OAuth2 A",
                                          "X-N: 1", "X-N: 2", "Referer: http://h/cb?code=C1"});
    ExchangeRecord right =
        answered("{}", {"POST /u HTTP/1.1", "X-N: 1", "Host: h", "Authorization: OAuth2 B",
                        "X-N: 2", "Referer: http://h/cb?code=C1"});
    left.multipart = right.multipart = true;
    // Both rows share one dummy piece, so what is reported about the body comes from the parts.
    left.body = right.body = {LoggedPiece{KeptBytes::keep("x", 1), {}, 0, {}}};
    // The picture has the same name, type and first bytes on both sides and differs by its size, 4
    // against 5, which must be enough to report it.
    left.parts = {{"status", {}, false, {}, 2, "hi", "hi", {}},
                  {"pic", "a.png", true, "image/png", 4, "\x89PNG", {}, {}},
                  {"code", {}, false, {}, 2, "C1", "C1", {}}};
    right.parts = {{"status", {}, false, {}, 2, "ho", "ho", {}},
                   {"pic", "a.png", true, "image/png", 5, "\x89PNG", {}, {}},
                   {"code", {}, false, {}, 2, "C2", "C2", {}}};
    const QString diff = ExchangeDiff::text(ExchangeDiff::compare(left, right), true);
    // In the order line X-N stands once, at its first place: third on the left, first on the
    // right. Its two values are the same on both sides, so no line reports them.
    EXPECT_EQ(diff, QStringLiteral("== 请求头 ==\n≠ Authorization: differs\n"
                                   "≠ （共有的请求头的顺序）: Host, Authorization, X-N, Referer ⇢ "
                                   "X-N, Host, Authorization, Referer\n"
                                   "== 请求体 ==\n≠ status: hi ⇢ ho\n"
                                   "≠ pic: 文件 \"a.png\" image/png 4 字节 开头 89 50 4E 47 ⇢ "
                                   "文件 \"a.png\" image/png 5 字节 开头 89 50 4E 47\n"
                                   "≠ code: differs\n"));
    const QString all = ExchangeDiff::text(ExchangeDiff::compare(left, right), false);
    // The Referer carries a code in its address, so even an equal value is described and not
    // printed.
    EXPECT_TRUE(all.contains(QStringLiteral("  Referer: same\n"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("C1")));
    EXPECT_FALSE(all.contains(QStringLiteral("OAuth2")));
}

}  // namespace
