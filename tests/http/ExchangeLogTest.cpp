// The request log's observer on real exchanges with a loopback server: one
// row per exchange with what went out and came back, failures as rows, the
// action that caused them, and the bounds.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "CancellingMonitor.h"
#include "http/ExchangeLog.h"
#include "http/ExchangeTap.h"
#include "http/ExchangeText.h"
#include "http/HttpRequest.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/LoopbackServer.h"

namespace {

// A log and the requests' context that writes to it.
struct LoggedRequests {
    // Declared before the context, which takes its address: members are initialised in this order
    // and destroyed in the reverse one.
    ExchangeLog log;
    RequestContext context{&log};
    // The limits are the number of rows, then the bytes kept of a body. The default is what most
    // tests need, as their bodies are small.
    explicit LoggedRequests(ExchangeLog::Limits limits = {}) : log(limits) {}
};

// Used in the header and in the body. The two must agree, or the log could not split the body into
// parts.
const QByteArray kBoundary = "---------------------------16120d0f";

// The text part ends with one line break more than the delimiter needs, and the log must still
// show it as 你好 a&b. The picture is 8 bytes of signature and 5 digits, the 13 bytes expected for
// its part.
QByteArray multipartBody() {
    return "--" + kBoundary +
           "\r\nContent-Disposition: form-data; name=\"status\"\r\n\r\n你好 a&b\r\n\r\n--" +
           kBoundary +
           "\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"/tmp/p.png\"\r\n"
           "Content-Type: image/png\r\n\r\n\x89PNG\r\n\x1a\n12345\r\n--" +
           kBoundary + "--\r\n";
}

// Three requests share one log: two inside a named action and one outside. Only the add.json path
// has a reply set, so the other two get the server's plain "ok".
TEST(ExchangeLogTest, GetFormAndMultipartEachGiveOneRowAsSentAndAnswered) {
    LoopbackServer server;
    LoopbackServer::Reply reply;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = R"({"id":9007199254740993,"text":"ok"})";
    server.setReply("/2/t/add.json", reply);
    LoggedRequests logged;

    {
        // The name holds for as long as this object lives, so the request must be sent inside the
        // same block.
        const ExchangeAction action(QStringLiteral("测试结果"));
        HttpRequest get(logged.context);
        get.open("GET", server.url(QStringLiteral("/2/t/show.json?access_token=SECRET1&id=5")));
        get.send();
    }
    {
        const ExchangeAction action(QStringLiteral("发布"));
        HttpRequest form(logged.context);
        form.open("POST", server.url(QStringLiteral("/2/t/add.json")));
        form.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
        form.send(QStringLiteral("status=caf%C3%A9 a&b"));
    }
    HttpRequest multipart(logged.context);
    multipart.open("POST", server.url(QStringLiteral("/2/t/add_pic.json")));
    multipart.setRequestHeader("Content-Type",
                               "multipart/form-data; boundary=" + QString::fromLatin1(kBoundary));
    multipart.send(multipartBody());

    // Rows come oldest first, so the indexes follow the order of sending.
    const auto rows = logged.log.rows();
    ASSERT_EQ(rows.size(), 3);
    const ExchangeRecord& get = *rows[0];
    EXPECT_EQ(get.action, QStringLiteral("测试结果"));
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.url, server.url(QStringLiteral("/2/t/show.json?access_token=SECRET1&id=5")));
    EXPECT_EQ(get.status, 200);
    EXPECT_TRUE(get.body.isEmpty());
    ASSERT_EQ(get.requestHeads.size(), 1);
    // The log keeps the request line as it was sent, with the token in it. Hiding secrets is left
    // to those who show the row.
    EXPECT_EQ(get.requestHeads[0].first(), "GET /2/t/show.json?access_token=SECRET1&id=5 HTTP/1.1");
    ASSERT_EQ(get.answerHeads.size(), 1);
    EXPECT_EQ(get.answerHeads[0].first(), "HTTP/1.1 200 OK");
    EXPECT_EQ(get.answer.head, "ok");
    EXPECT_EQ(get.bytesReceived, 2);

    const ExchangeRecord& form = *rows[1];
    EXPECT_EQ(form.action, QStringLiteral("发布"));
    EXPECT_EQ(form.method, "POST");
    EXPECT_EQ(form.requestContentType, "application/x-www-form-urlencoded");
    EXPECT_FALSE(form.multipart);
    ASSERT_EQ(form.body.size(), 1);
    EXPECT_EQ(form.body[0].bytes.head, "status=caf%C3%A9 a&b");
    // The 20 bytes are those of the text as given: 7 for status=, 3 for caf, 6 for the two
    // escapes, 1 for the space and 3 for a&b. Nothing is escaped a second time.
    EXPECT_EQ(form.bytesSent, 20);
    EXPECT_EQ(form.answer.head, QByteArray::fromStdString(reply.body));
    EXPECT_EQ(form.answerContentType, "application/json");
    EXPECT_TRUE(form.requestHeads[0].contains("Content-Type: application/x-www-form-urlencoded"));

    const ExchangeRecord& mp = *rows[2];
    // Sent after both blocks had ended, so no action may stick to it.
    EXPECT_TRUE(mp.action.isEmpty());
    EXPECT_TRUE(mp.multipart);
    EXPECT_EQ(mp.bytesSent, multipartBody().size());
    EXPECT_EQ(mp.bodySize, multipartBody().size());
    EXPECT_TRUE(mp.partsComplete);
    ASSERT_EQ(mp.parts.size(), 2);
    EXPECT_EQ(mp.parts[0].name, "status");
    EXPECT_EQ(mp.parts[0].text, QStringLiteral("你好 a&b"));
    EXPECT_EQ(mp.parts[1].fileName, "/tmp/p.png");
    EXPECT_EQ(mp.parts[1].contentType, "image/png");
    EXPECT_EQ(mp.parts[1].size, 13);
    // The server got the same bytes, so logging and splitting the body did not alter what was
    // sent.
    EXPECT_EQ(server.lastRequest().body, multipartBody().toStdString());
    EXPECT_LT(rows[0]->id, rows[1]->id);
}

// Names are joined from the outermost inwards. The objects are destroyed in reverse order, inner
// first, and afterwards nothing may be left.
TEST(ExchangeLogTest, NestedActionsJoinAndEndWithTheirScope) {
    EXPECT_TRUE(ExchangeAction::current().isEmpty());
    {
        const ExchangeAction outer(QStringLiteral("测试结果"));
        const ExchangeAction inner(QStringLiteral("下载图片"));
        EXPECT_EQ(ExchangeAction::current(), QStringLiteral("测试结果 › 下载图片"));
    }
    EXPECT_TRUE(ExchangeAction::current().isEmpty());
}

TEST(ExchangeLogTest, AnExchangeWithoutAnswerIsARowWithItsReason) {
    LoggedRequests logged;
    HttpRequest request(logged.context);
    // Nobody listens on this port, so the connection is refused before any HTTP is spoken.
    const QString url = QStringLiteral("http://127.0.0.1:%1/2/t/add.json?access_token=SECRET2")
                            .arg(LoopbackServer::closedPort());
    request.open("POST", url);
    request.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
    // The caller gets an exception and the log gets its row all the same: the row must be written
    // on the way out of a failed send.
    EXPECT_THROW(request.send(QStringLiteral("status=x")), TransportError);

    const auto rows = logged.log.rows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(rows[0]->answered());
    EXPECT_EQ(rows[0]->status, 0);
    EXPECT_TRUE(rows[0]->failure.contains(QStringLiteral("Couldn't connect")))
        << rows[0]->failure.toStdString();
    EXPECT_TRUE(rows[0]->answerHeads.isEmpty());
    // The pane says once that no answer came, then curl's reason.
    const QString head = ExchangeText::answerHeadText(*rows[0]);
    EXPECT_TRUE(head.startsWith(QStringLiteral("没有回答：Couldn't connect")))
        << head.toStdString();
    // The heading 没有回答： itself contains 回答：, so a count of one means the pane has no second
    // heading about the answer.
    EXPECT_EQ(head.count(QStringLiteral("回答：")), 1) << head.toStdString();
}

// One request goes straight to its page and one is redirected there once, which adds a phase for
// the redirect to the same five.
TEST(ExchangeLogTest, EachRowCarriesCurlsTimingPhases) {
    LoopbackServer server;
    server.setReply("/to", answers::canned(200, "text/plain", "ok"));
    server.setReply("/from", answers::redirect(302, "/to"));
    LoggedRequests logged;
    const struct {
        const char* path;
        long redirects;
        QStringList names;
    } cases[] = {
        {"/to", 0, {"域名解析", "连接", "首字节", "传输", "共计"}},
        {"/from", 1, {"域名解析", "连接", "首字节", "传输", "共计", "重定向（1 次）"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        HttpRequest request(logged.context);
        request.open("GET", QString::fromStdString(server.url(c.path)));
        request.send();
        const ExchangeTiming timing = logged.log.rows().last()->timing;
        EXPECT_EQ(timing.redirects, c.redirects);
        QStringList names;
        qint64 steps = 0;
        for (const auto& phase : timing.phases()) {
            names << phase.name;
            EXPECT_GE(phase.micros, 0) << phase.name.toStdString();
            // The total and the redirect time cover the other phases again, so adding them would
            // count that time twice.
            if (phase.name != u"共计" && !phase.name.startsWith(u"重定向")) steps += phase.micros;
        }
        EXPECT_EQ(names, c.names);
        // The steps are parts of the whole: their sum never passes curl's total.
        EXPECT_GT(timing.total, 0);
        EXPECT_LE(steps, timing.total);
        EXPECT_LE(timing.redirect, timing.total);
        // Redirect time must be there exactly when a redirect was followed.
        EXPECT_EQ(c.redirects > 0, timing.redirect > 0);
        const QString pane = ExchangeText::answerHeadText(*logged.log.rows().last());
        EXPECT_TRUE(pane.contains(QStringLiteral("用时分解：域名解析 "))) << pane.toStdString();
    }
    // A refused connection still tells how long the lookup and the attempt took.
    HttpRequest refused(logged.context);
    refused.open("GET", QStringLiteral("http://127.0.0.1:%1/").arg(LoopbackServer::closedPort()));
    EXPECT_THROW(refused.send(), TransportError);
    // Timing is recorded for a failed transfer too, and the row of the refused request is the
    // newest one.
    EXPECT_TRUE(logged.log.rows().last()->timing.known());
}

TEST(ExchangeLogTest, ACancelByTheUserIsARowSayingSo) {
    LoggedRequests logged;
    LoopbackServer server;
    // The last value makes the server hold its answer back, so the request is still running when
    // the monitor cancels it.
    server.setReply("/stall", {200, {}, "", true});
    CancellingMonitor monitor(server);
    HttpRequest request(RequestContext{&logged.log, &monitor});
    request.open("GET", QString::fromStdString(server.url("/stall")));
    EXPECT_THROW(request.send(), TransportError);

    const auto rows = logged.log.rows();
    ASSERT_EQ(rows.size(), 1);
    // The row says that the user cancelled, in place of curl's own error text, and the status
    // column repeats it.
    EXPECT_EQ(rows[0]->failure, QStringLiteral("已取消"));
    EXPECT_EQ(ExchangeText::statusCell(*rows[0]), QStringLiteral("已取消"));
}

// Five requests go into a log of three rows, each with a request and an answer longer than the
// limit of 100 bytes.
TEST(ExchangeLogTest, RowsAndBodiesStayWithinTheLimits) {
    LoopbackServer server;
    LoopbackServer::Reply reply;
    reply.body = std::string(1000, 'a');
    // Marks both ends of the answer, to show that the kept head and tail really come from its
    // start and its end.
    reply.body.replace(0, 5, "first");
    reply.body.replace(995, 5, "last.");
    server.setReply("/big", reply);
    LoggedRequests logged({3, 100});

    const QByteArray sent = QByteArray(5000, 'x');
    for (int i = 0; i < 5; ++i) {
        HttpRequest request(logged.context);
        request.open("POST", server.url(QStringLiteral("/big")));
        request.send(sent);
    }
    const auto rows = logged.log.rows();
    ASSERT_EQ(rows.size(), 3);
    // The oldest rows are dropped, and ids are not used again: of 1 to 5 the rows 3, 4 and 5 stay,
    // and looking up 2 gives null.
    EXPECT_EQ(rows.first()->id, 3);
    EXPECT_EQ(rows.last()->id, 5);
    EXPECT_EQ(logged.log.find(2), nullptr);
    EXPECT_EQ(logged.log.find(4)->id, 4);
    for (const auto& row : rows) {
        EXPECT_EQ(row->answer.size, 1000);
        EXPECT_FALSE(row->answer.complete());
        // The limit of 100 is split in halves: 50 bytes of head, which are "first" and 45 letters,
        // and 50 of tail, 45 letters and "last.".
        EXPECT_EQ(row->answer.head, QByteArray("first") + QByteArray(45, 'a'));
        EXPECT_EQ(row->answer.tail, QByteArray(45, 'a') + "last.");
        ASSERT_EQ(row->body.size(), 1);
        // The size is that of the whole body, not of what was kept, so a reader can tell how much
        // is left out.
        EXPECT_EQ(row->body[0].bytes.size, 5000);
        EXPECT_LE(row->body[0].bytes.head.size() + row->body[0].bytes.tail.size(), 256);
        EXPECT_FALSE(row->bodyComplete());
        EXPECT_EQ(row->bytesSent, 5000);
    }
    logged.log.clear();
    EXPECT_TRUE(logged.log.rows().isEmpty());
}

TEST(ExchangeLogTest, AWholeBodyWithinTheLimitIsSharedNotCopied) {
    const QByteArray body(1000, 'b');
    const KeptBytes kept = KeptBytes::keep(body, 1000);
    EXPECT_TRUE(kept.complete());
    // Equal pointers mean shared data: QByteArray copies its bytes on writing only, so keeping a
    // whole body costs no second buffer.
    EXPECT_EQ(kept.head.constData(), body.constData());
}

// The way an upload sends a picture: headers in memory, the file as a whole-file piece.
const QByteArray kPicHead =
    "--zz\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"big.png\"\r\n"
    "Content-Type: image/png\r\n\r\n";
// The line break at the start belongs to the delimiter and not to the picture, so it does not
// count in the size of the part.
const QByteArray kPicClose = "\r\n--zz--\r\n";
const QByteArray kPng = "\x89PNG\r\n\x1a\n";

// A piece holds either bytes or a path with its size. The file stands between its headers and the
// closing delimiter, and the three in this order form one valid multipart body.
RequestBody picturePieces(const QString& path, qint64 fileSize) {
    RequestBody body;
    body.pieces = {BodyPiece{kPicHead, {}, 0}, BodyPiece{{}, path, fileSize},
                   BodyPiece{kPicClose, {}, 0}};
    return body;
}

// A file that starts as a PNG does; sparse past its first bytes.
void writePicture(const QString& path, qint64 size) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kPng);
    // Growing the file adds no written data where the file system supports sparse files, so even a
    // gigabyte takes little time or space.
    ASSERT_TRUE(file.resize(size));
}

// Shared by both piece tests, so the log must give the same row whether the pieces come straight
// to the tap or through a request. A fatal assertion here ends this helper only, not the test that
// called it.
void expectLoggedByPieces(const ExchangeRecord& r, const QString& path, qint64 fileSize) {
    EXPECT_EQ(r.bodySize, kPicHead.size() + fileSize + kPicClose.size());
    ASSERT_EQ(r.body.size(), 3);
    EXPECT_TRUE(r.body[1].isFile());
    EXPECT_EQ(r.body[1].filePath, path);
    EXPECT_EQ(r.body[1].fileSize, fileSize);
    EXPECT_EQ(r.body[1].fileStart.left(8), kPng);
    // At most 64 bytes of the file are kept, to show its beginning. A file of 3000 bytes gives 64,
    // one of 40 would give 40.
    EXPECT_EQ(r.body[1].fileStart.size(), std::min<qint64>(64, fileSize));
    EXPECT_TRUE(r.bodyComplete());
    EXPECT_TRUE(r.multipart);
    EXPECT_TRUE(r.partsComplete);
    ASSERT_EQ(r.parts.size(), 1);
    EXPECT_EQ(r.parts[0].name, "pic");
    EXPECT_EQ(r.parts[0].fileName, "big.png");
    EXPECT_EQ(r.parts[0].sourceFile, path);
    EXPECT_EQ(r.parts[0].size, fileSize);
    EXPECT_EQ(r.parts[0].contentType, "image/png");
    // The part is described from the piece without reading the file again, so both hold the same
    // first bytes.
    EXPECT_EQ(r.parts[0].start, r.body[1].fileStart);
}

TEST(ExchangeLogTest, APieceBodyIsLoggedByItsPiecesAndTheFileIsNotRead) {
    LoopbackServer server;
    LoggedRequests logged({10, 1024});
    QTemporaryDir dir;
    const QString path = dir.filePath("big.png");
    // 1 GiB against a limit of 1024 bytes. The row must still count as complete, because the file
    // is logged by its path and size.
    const qint64 fileSize = 1ll << 30;  // sparse: only its first bytes are ever read
    writePicture(path, fileSize);

    const QByteArray answer;
    // Curl is driven by hand and is given an address but no body, so the gigabyte is described to
    // the log without being sent.
    CURL* easy = curl_easy_init();
    ASSERT_NE(easy, nullptr);
    const std::string url = server.url("/up");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    {
        ExchangeTap tap(
            &logged.log, easy, "POST", QString::fromStdString(url),
            {{QStringLiteral("Content-Type"), QStringLiteral("multipart/form-data; boundary=zz")}},
            nullptr, answer);
        // The body is announced before the transfer and the result handed over after it, so the
        // row has both. The block then ends the tap while the curl handle it was given still
        // exists.
        tap.sending(picturePieces(path, fileSize));
        tap.ran(curl_easy_perform(easy), "");
    }
    curl_easy_cleanup(easy);

    const auto rows = logged.log.rows();
    ASSERT_EQ(rows.size(), 1);
    expectLoggedByPieces(*rows[0], path, fileSize);
}

// The request streams the pieces and hands the same pieces to the log.
TEST(ExchangeLogTest, ABodySentAsPiecesReachesTheLogAsThosePieces) {
    LoopbackServer server;
    LoggedRequests logged;
    QTemporaryDir dir;
    const QString path = dir.filePath("big.png");
    const qint64 fileSize = 3000;
    writePicture(path, fileSize);

    HttpRequest request(logged.context);
    request.open("POST", server.url(QStringLiteral("/2/statuses/upload.json")));
    // The boundary must be the zz that the first and last pieces are written with.
    request.setRequestHeader("Content-Type", "multipart/form-data; boundary=zz");
    request.send(picturePieces(path, fileSize));

    const auto rows = logged.log.rows();
    ASSERT_EQ(rows.size(), 1);
    expectLoggedByPieces(*rows[0], path, fileSize);
    EXPECT_EQ(rows[0]->status, 200);
    // Here the file really is streamed, so the bytes sent must add up to all three pieces.
    EXPECT_EQ(rows[0]->bytesSent, rows[0]->bodySize);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is read again and put between the two other pieces, to show that the server got
    // them in order and without a gap.
    EXPECT_EQ(server.lastRequest().body, (kPicHead + file.readAll() + kPicClose).toStdString());
}

}  // namespace
