// Copy as curl: the command, run by a shell against a loopback server, puts
// the same request on the wire as the program did, compared at the server;
// the masked copy holds no secret.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "http/CurlCommand.h"
#include "http/ExchangeLog.h"
#include "http/HttpRequest.h"
#include "tests/support/LoopbackServer.h"

namespace {

// Sends a request through HttpRequest, turns the row it leaves in the exchange log into a shell
// command, runs that command, and compares what the loopback server received both times. Sent is
// the input of one such round trip; both() carries it out and leaves the command text in the
// fixture for the tests to inspect. The server's last request and the log's last row stand for the
// newest send, so each is read before another one replaces it. The last test runs no shell and
// hands writeBody a record built by hand.
struct Sent {
    QString method;
    QString url;
    QList<QPair<QString, QString>> headers;
    // No value means send() is called without an argument, which is kept apart from sending an
    // empty body.
    std::optional<QByteArray> body;
};

class CurlCommandTest : public ::testing::Test {
protected:
    // The program's request and then the copy's: both as the server saw them.
    std::pair<LoopbackServer::Request, LoopbackServer::Request> both(
        const Sent& sent, CurlCommand::Secrets secrets = CurlCommand::Secrets::Revealed) {
        // The request reports to the fixture's log, which is how its row can be fetched below.
        HttpRequest request(RequestContext{&log});
        request.open(sent.method, sent.url);
        for (const auto& [name, value] : sent.headers) request.setRequestHeader(name, value);
        if (sent.body)
            request.send(*sent.body);
        else
            request.send();
        // Copied before the shell runs, because the copy's arrival replaces the server's last
        // request.
        const LoopbackServer::Request program = server.lastRequest();
        const auto row = log.rows().last();
        // Named after the row id, so a test can rebuild the path and open the same file
        // afterwards.
        const QString file = dir.filePath(QStringLiteral("body-%1.bin").arg(row->id));
        QString error;
        // The body file has to exist before the command runs, since curl opens it by this path.
        if (CurlCommand::needsBodyFile(*row)) {
            EXPECT_TRUE(CurlCommand::writeBody(*row, secrets, file, &error)) << error.toStdString();
        }
        command = CurlCommand::command(*row, secrets, file);
        QProcess shell;
        shell.start("sh", {"-c", command});
        EXPECT_TRUE(shell.waitForFinished(30000));
        // If curl never reached the server, lastRequest() would still be the program's own request
        // and the comparison would match it against itself; the exit code exposes that.
        EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
        return {program, server.lastRequest()};
    }

    // Compares the request line, the body and the five headers listed; other headers may differ
    // between the two clients.
    static void expectSame(const LoopbackServer::Request& a, const LoopbackServer::Request& b) {
        EXPECT_EQ(a.requestLine, b.requestLine);
        EXPECT_EQ(a.body, b.body);
        for (const char* name :
             {"Content-Type", "Content-Length", "Authorization", "User-Agent", "Expect"}) {
            SCOPED_TRACE(name);
            // Presence is checked apart from the value, so that a missing header is not taken for
            // an empty one.
            EXPECT_EQ(a.hasHeader(name), b.hasHeader(name));
            EXPECT_EQ(a.header(name), b.header(name));
        }
    }

    LoopbackServer server;
    ExchangeLog log;
    QTemporaryDir dir;
    // Set by both(), so it holds the command of the latest round trip only.
    QString command;
};

TEST_F(CurlCommandTest, GetAndFormPostSendTheSameBytes) {
    // The inputs are picked to trip the shell or curl: a quote that would end a quoted word, $HOME
    // and backticks the shell would expand, braces and brackets curl treats as URL patterns, and
    // dot segments curl normally squeezes out of a path. The raw body passes its length, 10,
    // because it starts with a NUL that would otherwise end the string.
    const Sent cases[] = {
        {"GET",
         server.url(QStringLiteral("/2/x.json?access_token=T&q=a b&g={0}[1]&p=100%&s=it's")),
         {},
         {}},
        {"GET", server.url(QStringLiteral("/a/../b/./c?x=1")), {}, {}},
        {"POST",
         server.url(QStringLiteral("/oauth2/access_token?code=C&client_secret=S")),
         {{"Content-Type", "application/x-www-form-urlencoded"}},
         {}},
        {"POST",
         server.url(QStringLiteral("/2/t/add.json")),
         {{"Content-Type", "application/x-www-form-urlencoded"}, {"Authorization", "OAuth2 T"}},
         QByteArray("status=caf%C3%A9 'q' \"d\" $HOME `x` a&b\n1+1&access_token=T")},
        {"POST", server.url(QStringLiteral("/raw")), {}, QByteArray("\x00\x01\xff binary", 10)},
        {"PUT", server.url(QStringLiteral("/put")), {{"X-Empty", ""}}, QByteArray("v=1")},
    };
    for (const Sent& sent : cases) {
        SCOPED_TRACE(sent.url.toStdString());
        const auto [program, copy] = both(sent);
        // Placed after both(), which is what fills in the command.
        SCOPED_TRACE(command.toStdString());
        expectSame(program, copy);
    }
}

TEST_F(CurlCommandTest, MultipartGoesThroughAFileByteForByte) {
    const QByteArray boundary = "---------------------------16120d0f";
    QByteArray body = "--" + boundary +
                      "\r\nContent-Disposition: form-data; name=\"status\"\r\n\r\n带图\r\n\r\n--" +
                      boundary +
                      "\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"p.png\"\r\n"
                      "Content-Type: image/png\r\n\r\n";
    // Puts every byte value from 0 to 255 in the part, NUL, CR and LF included, so any text
    // conversion on the way would show.
    for (int i = 0; i < 256; ++i) body.append(char(i));
    body += "\r\n--" + boundary + "--\r\n";
    const auto [program, copy] =
        both({"POST",
              server.url(QStringLiteral("/2/t/add_pic.json?access_token=T")),
              {{"Content-Type", "multipart/form-data; boundary=" + QString::fromLatin1(boundary)}},
              body});
    expectSame(program, copy);
    EXPECT_EQ(copy.body, body.toStdString());
    // With -F curl would build the multipart body itself under its own boundary, so the bytes
    // could not match.
    EXPECT_TRUE(command.contains("--data-binary @")) << command.toStdString();
    EXPECT_FALSE(command.contains(" -F ")) << command.toStdString();
}

TEST_F(CurlCommandTest, TheMaskedCopyHoldsNoSecret) {
    const QByteArray boundary = "b0undary";
    const QByteArray body = "--" + boundary +
                            "\r\nContent-Disposition: form-data; name=\"access_token\"\r\n\r\n"
                            "TOKEN_IN_PART_9\r\n\r\n--" +
                            boundary + "--\r\n";
    // Masking applies to the copy alone: the program's request still goes out with its secrets,
    // and the request lines therefore differ.
    const auto [program, copy] = both(
        {"POST",
         server.url(
             QStringLiteral("/p?access_token=TOKEN_IN_URL_1&code=CODE_2&client_secret=SECRET_3")),
         {{"Content-Type", "multipart/form-data; boundary=b0undary"},
          {"Authorization", "OAuth2 TOKEN_IN_HEADER_4"}},
         body},
        CurlCommand::Secrets::Masked);
    // Finds the file both() wrote, through the same row id.
    const auto row = log.rows().last();
    QFile file(dir.filePath(QStringLiteral("body-%1.bin").arg(row->id)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // Looks for each secret in the command text, in the body file and in what the server received
    // from the copy.
    for (const char* secret :
         {"TOKEN_IN_URL_1", "CODE_2", "SECRET_3", "TOKEN_IN_HEADER_4", "TOKEN_IN_PART_9"}) {
        SCOPED_TRACE(secret);
        EXPECT_FALSE(command.contains(QLatin1String(secret))) << command.toStdString();
        EXPECT_FALSE(written.contains(secret));
        EXPECT_EQ(copy.requestLine.find(secret), std::string::npos);
        EXPECT_EQ(copy.body.find(secret), std::string::npos);
        EXPECT_EQ(copy.header("Authorization").find(secret), std::string::npos);
    }
    // The same row copied with secrets is the program's request again.
    EXPECT_NE(program.requestLine, copy.requestLine);
    // Qt may report the current user's flags beside the owner's, which defeats the exact match;
    // the second test then accepts the file if others cannot read it.
    EXPECT_TRUE(file.permissions() == (QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
                (file.permissions() & QFileDevice::ReadOther) == 0);
}

TEST_F(CurlCommandTest, AFilePieceIsReadAgainAndABodyCutShortIsRefused) {
    // A body as the uploader sends a picture: headers in memory, the file by path.
    const QString picture = dir.filePath("pic.bin");
    {
        QFile f(picture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(300000, 'p'));
    }
    ExchangeRecord record;
    record.method = "POST";
    record.url = server.url(QStringLiteral("/2/t/upload_pic.json"));
    record.requestHeaders = {{"Content-Type", "multipart/form-data; boundary=zz"}};
    record.multipart = true;
    LoggedPiece head;
    // The limit of 1000 is well above the length of this text, so the piece is kept whole and its
    // head can serve as the expected bytes below.
    head.bytes = KeptBytes::keep(
        "--zz\r\nContent-Disposition: form-data; name=\"pic\"; "
        "filename=\"pic.bin\"\r\n\r\n",
        1000);
    LoggedPiece file;
    file.filePath = picture;
    file.fileSize = 300000;
    LoggedPiece close;
    close.bytes = KeptBytes::keep("\r\n--zz--\r\n", 1000);
    record.body = {head, file, close};
    const QString out = dir.filePath("copy.bin");
    QString error;
    ASSERT_TRUE(CurlCommand::writeBody(record, CurlCommand::Secrets::Revealed, out, &error));
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), head.bytes.head + QByteArray(300000, 'p') + close.bytes.head);

    // One byte less than the 300000 on disk is enough for writeBody to refuse.
    record.body[1].fileSize = 299999;  // the file changed since
    EXPECT_FALSE(CurlCommand::writeBody(record, CurlCommand::Secrets::Revealed, out, &error));
    // The right size is put back so that the cut piece is the only cause left for the next
    // refusal.
    record.body[1].fileSize = 300000;
    // 5000 bytes kept under a limit of 100 leave a piece that cannot be sent again in full, so
    // whyNot gives a reason and writeBody fails.
    record.body[0].bytes = KeptBytes::keep(QByteArray(5000, 'h'), 100);
    EXPECT_FALSE(CurlCommand::whyNot(record).isEmpty());
    EXPECT_FALSE(CurlCommand::writeBody(record, CurlCommand::Secrets::Revealed, out, &error));
}

}  // namespace
