// Import a curl command: each command of the table must give the request the
// table names, and /usr/bin/curl itself must send that same request for the
// same command, both seen at a loopback server. What it does not understand
// is refused by name.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "http/BodyDescription.h"
#include "http/CurlCommand.h"
#include "http/CurlImport.h"
#include "http/ExchangeLog.h"
#include "http/HttpRequest.h"
#include "http/UrlForWire.h"
#include "tests/support/LoopbackServer.h"

namespace {

// Joins the body's pieces in their order. A piece in memory adds its kept head alone, so a body
// cut by a log limit would come back short. A file piece is read from disk at the time of the
// call, so the test directory must still exist then.
QByteArray bodyBytes(const ExchangeRecord& r) {
    QByteArray out;
    for (const LoggedPiece& piece : r.body) {
        if (!piece.isFile()) {
            out += piece.bytes.head;
            continue;
        }
        QFile f(piece.filePath);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns bytes.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        out += f.readAll();
    }
    return out;
}

QString target(const QString& url) {
    const qsizetype scheme = url.indexOf(QStringLiteral("://"));
    return url.mid(url.indexOf(u'/', scheme + 3));
}

// Compares addresses in the form the wire carries, so a character that the import keeps plain and
// the request escapes does not count as a difference.
QString wireTarget(const QString& url) { return target(QString::fromLatin1(UrlForWire(url))); }

// Gives the first header of that name, whatever its case, as HTTP header names ignore case. A name
// that is not there gives a null string.
QString headerOf(const ExchangeRecord& r, const QString& name) {
    for (const auto& [n, v] : r.requestHeaders)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

// Each test gets its own server and its own directory with two small files. The commands name
// these files by relative path, so the importer and curl must both resolve them against the same
// directory.
class CurlImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QFile pic(dir.filePath(QStringLiteral("p.png")));
        ASSERT_TRUE(pic.open(QIODevice::WriteOnly));
        // The length is given because the bytes hold a NUL: eight bytes of PNG signature, then 0
        // and 1. Without the 10 the array would end at the NUL and the file would have eight
        // bytes.
        pic.write(QByteArray("\x89PNG\r\n\x1a\n\0\x01", 10));
        // Closing flushes the bytes, so that another process can read them. The handle of the
        // second file closes by itself when SetUp returns.
        pic.close();
        QFile text(dir.filePath(QStringLiteral("form.txt")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        // CRLF, LF and an ampersand tell the ways of reading a file apart: -d @form.txt drops the
        // line breaks and gives status=ab&x=1, --data-binary keeps each byte, and --data-urlencode
        // turns them into %0D%0A, %26 and %0A.
        text.write("status=a\r\nb&x=1\n");
    }

    // The command is taken by value because replace works in place. The boundary mark {B} is no
    // part of a command and is filled in by the test, once the boundary is known.
    QString fill(QString command) const {
        return command.replace(QStringLiteral("{URL}"), server.url(QStringLiteral("")))
            .replace(QStringLiteral("{DIR}"), dir.path());
    }

    // What curl itself sent for the command.
    LoopbackServer::Request curlSent(const QString& command) {
        // A real shell reads the quotes, backslashes and continued lines, so the importer's own
        // reading of them is measured against sh and not against a second parser.
        QProcess shell;
        shell.setWorkingDirectory(dir.path());
        // The option goes at the end of the text, so a command must end where one more curl option
        // may follow. It keeps the answer's bytes out of the process's output.
        shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command + " -o /dev/null"});
        EXPECT_TRUE(shell.waitForFinished(30000));
        EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
        // Read after curl has exited, so the request is complete at the server.
        return server.lastRequest();
    }

    LoopbackServer server;
    QTemporaryDir dir;
};

// Each row is checked three ways: the import against the table, curl's own request against the
// table and the import, and then the import written out as a command and sent by curl once more. A
// row that both sides read wrongly in the same way would still fail on the table's values.
TEST_F(CurlImportTest, EachCommandGivesTheRequestCurlSends) {
    const struct {
        const char* command;
        // Follows from the options: GET by default, POST once there is data or a form, HEAD for
        // -I, GET again for -G, and -X before them.
        const char* method;
        // With -G the data moves into the query: /s?x=1 and y=2 give /s?x=1&y=2. Braces and
        // brackets must arrive as typed.
        const char* target;
        const char* contentType;  // "multipart" for curl's own boundary
        const char* body;         // {B}: the boundary
        // Names the headers a row cares about. For -u the whole text key:s3cr:et is encoded, so
        // the second colon stays part of the password.
        QList<QPair<QString, QString>> headers;
    } cases[] = {
        {"curl '{URL}/2/t/home_timeline.json?access_token=T&count=5'",
         "GET",
         "/2/t/home_timeline.json?access_token=T&count=5",
         "",
         "",
         {}},
        {"curl -sS --globoff -L --max-redirs 20 -X PUT -H 'Expect:' -H 'User-Agent:' "
         "-H 'X-A: 1' -H 'X-Empty;' '{URL}/a?g={0}[1]'",
         "PUT",
         "/a?g={0}[1]",
         "",
         "",
         {{"X-A", "1"}, {"X-Empty", ""}}},
        {"curl {URL}/2/t/add.json -d 'status=50%25off' --data \"a&b=c\"",
         "POST",
         "/2/t/add.json",
         "application/x-www-form-urlencoded",
         "status=50%25off&a&b=c",
         {}},
        {"curl {URL}/t --data-binary @form.txt -H 'Content-Type: text/plain'",
         "POST",
         "/t",
         "text/plain",
         "status=a\r\nb&x=1\n",
         {{"Content-Type", "text/plain"}}},
        {"curl {URL}/t -d @form.txt",
         "POST",
         "/t",
         "application/x-www-form-urlencoded",
         "status=ab&x=1",
         {}},
        {"curl {URL}/t --data-urlencode 'status=价格 a&b+c' --data-urlencode '=x y' "
         "--data-urlencode q@form.txt",
         "POST",
         "/t",
         "application/x-www-form-urlencoded",
         "status=%E4%BB%B7%E6%A0%BC+a%26b%2Bc&x+y&q=status%3Da%0D%0Ab%26x%3D1%0A",
         {}},
        {"curl -G {URL}/2/users/show.json -d uid=1 --data-urlencode 'q=a b'",
         "GET",
         "/2/users/show.json?uid=1&q=a+b",
         "",
         "",
         {}},
        {"curl -G '{URL}/s?x=1' -d y=2", "GET", "/s?x=1&y=2", "", "", {}},
        {"curl -u 'key:s3cr:et' {URL}/oauth2/access_token -X POST -H 'Content-Length: 0'",
         "POST",
         "/oauth2/access_token",
         "",
         "",
         {{"Authorization", "Basic a2V5OnMzY3I6ZXQ="}}},
        {"curl -I {URL}/h", "HEAD", "/h", "", "", {}},
        {"curl -F 'status=\"带图片 a;b\\\"\"' -F 't=x;type=text/x-b' -F pic=@p.png "
         "{URL}/2/t/add_pic.json",
         "POST",
         "/2/t/add_pic.json",
         "multipart",
         "--{B}\r\nContent-Disposition: form-data; name=\"status\"\r\n\r\n带图片 a;b\"\r\n"
         "--{B}\r\nContent-Disposition: form-data; name=\"t\"\r\nContent-Type: text/x-b\r\n\r\n"
         "x\r\n"
         "--{B}\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"p.png\"\r\n"
         "Content-Type: image/png\r\n\r\n\x89PNG\r\n\x1a\n\r\n--{B}--\r\n",
         {}},
        {"curl --form 'f=@{DIR}/form.txt;type=text/x-a;filename=n.txt' --form 't=<form.txt' "
         "--url {URL}/up",
         "POST",
         "/up",
         "multipart",
         "--{B}\r\nContent-Disposition: form-data; name=\"f\"; filename=\"n.txt\"\r\n"
         "Content-Type: text/x-a\r\n\r\nstatus=a\r\nb&x=1\n\r\n"
         "--{B}\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\nstatus=a\r\nb&x=1\n\r\n"
         "--{B}--\r\n",
         {}},
        {"curl \\\n  -H \"Authorization: OAuth2 T\\\"q\" \\\n  {URL}/x",
         "GET",
         "/x",
         "",
         "",
         {{"Authorization", "OAuth2 T\"q"}}},
    };
    for (const auto& c : cases) {
        // The table is UTF-8, since some commands carry Chinese text.
        const QString command = fill(QString::fromUtf8(c.command));
        SCOPED_TRACE(command.toStdString());
        ExchangeRecord r;
        try {
            // The second argument is the directory for relative names such as p.png, the same one
            // curlSent runs in.
            r = CurlImport::parse(command, dir.path());
        } catch (const CurlImportError& e) {
            // A refused command fails its own row and the loop goes on, so one run reports on the
            // whole table.
            ADD_FAILURE() << e.message().toStdString();
            continue;
        }
        EXPECT_EQ(r.kind, ExchangeRecord::Kind::Unsent);
        const QByteArray boundary = BodyDescription::boundaryOf(r.requestContentType);
        const bool multipart = QByteArray(c.contentType) == "multipart";
        // The import's boundary is not known until it has been parsed, so it is put into the
        // expected text here. Rows without {B} stay as they are.
        QByteArray expected = QByteArray(c.body).replace("{B}", boundary);
        // The table's body is a C string and would end at the picture's NUL. It therefore holds
        // the first eight bytes only, and the last two are put back here.
        if (multipart)
            expected.replace("\x89PNG\r\n\x1a\n", QByteArray("\x89PNG\r\n\x1a\n\0\x01", 10));
        EXPECT_EQ(r.method, QString::fromLatin1(c.method));
        // The address goes on the wire as the program's request object sends it.
        EXPECT_EQ(wireTarget(r.url), QString::fromUtf8(c.target));
        EXPECT_EQ(bodyBytes(r), expected);
        if (multipart) {
            EXPECT_TRUE(r.multipart);
            EXPECT_TRUE(r.partsComplete);
            EXPECT_FALSE(boundary.isEmpty());
        } else {
            EXPECT_EQ(r.requestContentType, QString::fromUtf8(c.contentType));
        }
        for (const auto& [name, value] : c.headers)
            EXPECT_EQ(headerOf(r, name), value) << name.toStdString();

        const LoopbackServer::Request sent = curlSent(command);
        EXPECT_EQ(QString::fromStdString(sent.method), r.method);
        EXPECT_EQ(QString::fromStdString(sent.target), QString::fromUtf8(c.target));
        QByteArray curlBody = QByteArray::fromStdString(sent.body);
        const QByteArray curlBoundary =
            BodyDescription::boundaryOf(QString::fromStdString(sent.header("Content-Type")));
        // Curl picks a boundary of its own for each run. Exchanging it for the import's leaves the
        // rest of the two bodies to be compared byte for byte.
        if (multipart) curlBody.replace(curlBoundary, boundary);
        EXPECT_EQ(curlBody, expected);
        // The header names the boundary too, so the same exchange is made there before comparing.
        EXPECT_EQ(QString::fromStdString(sent.header("Content-Type"))
                      .replace(QString::fromLatin1(curlBoundary), QString::fromLatin1(boundary)),
                  r.requestContentType);
        // Goes through the import's headers and not curl's: a header the import made up shows
        // here, while those curl adds by itself, such as Host, need no counterpart.
        for (const auto& [name, value] : r.requestHeaders) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_TRUE(sent.hasHeader(name.toStdString()));
            // The multipart type differs by its boundary and was compared above with the
            // boundaries made equal.
            if (!multipart || name.compare(u"Content-Type", Qt::CaseInsensitive) != 0) {
                EXPECT_EQ(QString::fromStdString(sent.header(name.toStdString())), value);
            }
        }

        // The imported row copied as curl sends that request again.
        const QString bodyFile = dir.filePath(QStringLiteral("copy.bin"));
        if (CurlCommand::needsBodyFile(r)) {
            QString error;
            // Fatal, because the command built next reads this file.
            ASSERT_TRUE(CurlCommand::writeBody(r, CurlCommand::Secrets::Revealed, bodyFile, &error))
                << error.toStdString();
        }
        // Secrets are revealed because the request line compared below includes values such as
        // access_token=T.
        const LoopbackServer::Request again =
            curlSent(CurlCommand::command(r, CurlCommand::Secrets::Revealed, bodyFile));
        EXPECT_EQ(again.requestLine, sent.requestLine);
        // No boundary is exchanged this time: the copy sends the import's finished body and its
        // Content-Type, so the import's boundary itself must arrive.
        EXPECT_EQ(QByteArray::fromStdString(again.body), bodyBytes(r));
        EXPECT_EQ(QString::fromStdString(again.header("Content-Type")), r.requestContentType);
    }
}

// The program's own copy of a logged exchange reads back as that exchange's request.
TEST_F(CurlImportTest, TheProgramsOwnCopyReadsBackAsTheSameRequest) {
    // Declared before the request, which writes to it through a pointer and so must not outlive
    // it.
    ExchangeLog log;
    HttpRequest request(RequestContext{&log});
    // The quote, the space and the braces each mean something to the shell or to curl, so the copy
    // must protect them and the import must undo that.
    request.open(QStringLiteral("POST"),
                 server.url(QStringLiteral("/oauth2/access_token?code=C&q=it's a {x}")));
    request.setRequestHeader(QStringLiteral("Content-Type"),
                             QStringLiteral("application/x-www-form-urlencoded"));
    request.setRequestHeader(QStringLiteral("Authorization"), QStringLiteral("OAuth2 T'1"));
    // The line break must survive as a byte of the body, and not end the command or be dropped.
    request.send(QByteArray("client_secret=S&status=a\nb"));
    const ExchangeRecord& sent = *log.rows().last();
    // No curl runs here: the text made by CurlCommand goes straight back into the importer, which
    // must be its inverse.
    const ExchangeRecord back =
        CurlImport::parse(CurlCommand::command(sent, CurlCommand::Secrets::Revealed), dir.path());
    EXPECT_EQ(back.method, sent.method);
    // Compared as sent, since a space or brace may be spelled differently in the two addresses and
    // still give the same request.
    EXPECT_EQ(wireTarget(back.url), wireTarget(sent.url));
    EXPECT_EQ(back.requestHeaders, sent.requestHeaders);
    EXPECT_EQ(bodyBytes(back), bodyBytes(sent));
}

// A refusal is an exception whose message holds the text in the second column. In -sk the -s is
// understood, so the message must name -k, the one letter of the bundle that is not.
TEST(CurlImportRefusals, NameWhatIsNotUnderstood) {
    const struct {
        const char* command;
        // A part of the message, not the whole of it. The Chinese entries stand for an unclosed
        // single quote, a missing address, and a semicolon with text after it that is no known
        // form field option.
        const char* named;
    } cases[] = {
        {"curl --compressed http://h/", "--compressed"},
        {"curl -sk http://h/", "-k"},
        {"curl -o out.json http://h/", "-o"},
        {"curl --proxy=http://p http://h/", "--proxy"},
        {"curl http://h/?access_token=$TOKEN", "$"},
        {"curl 'http://h/", "单引号"},
        {"curl http://a/ http://b/", "http://b/"},
        {"wget http://h/", "curl"},
        {"curl -d a=1 -F b=2 http://h/", "-F"},
        {"curl http://h/ | jq .", "|"},
        {"curl -u key http://h/", "-u"},
        {"curl -H", "-H"},
        {"curl -s", "地址"},
        {"curl -F 'status=价格;涨了' http://h/", ";涨了"},
        {"curl -F 'f=@/etc/hostname;headers=X-A: 1' http://h/", ";headers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        try {
            CurlImport::parse(QString::fromUtf8(c.command), QStringLiteral("/"));
            // Reached when parse returns, which means the command was accepted in spite of the
            // part it should name.
            ADD_FAILURE() << "read without a word";
        } catch (const CurlImportError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.named)))
                << e.message().toStdString();
        }
    }
}

}  // namespace
