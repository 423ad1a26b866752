// Answers and uploads that break the rules or the size of everyday ones, at
// the library level, against a loopback fault server: each ends with the whole
// body or a TransportError that names the host and says what went wrong.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "client/clsQuillo.h"
#include "http/TransportError.h"
#include "params/ParamDict.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/LoopbackServer.h"

namespace {

constexpr qint64 kMiB = 1 << 20;

std::string okHead(long long length, const std::string& type = "text/plain; charset=utf-8") {
    return answerHead("200 OK", {"Content-Type: " + type,
                                 "Content-Length: " + std::to_string(length), "Connection: close"});
}

// A GET as the program sends it, with a token in the address that no message may show.
QString programGet(const LoopbackServer& server) {
    clsQuillo client;
    return client.httpGet(server.url(QStringLiteral("/2/t/show.json?access_token=TOKENMARK42")),
                          nullptr, false);
}

long long peakRssKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct BrokenAnswer {
    const char* name;
    std::string reply;
    bool mayArrive;      // the client may take it as a whole answer
    QString body;        // ... and then this is the text
    QString reasonPart;  // of a failure, in curl's words; empty: any reason
};

}  // namespace

TEST(FaultAnswers, EndInTheWholeBodyOrAClearError) {
    std::string bigLine = "X-Big: " + std::string(kMiB, 'h');
    std::vector<std::string> manyLines = {"Content-Type: text/plain", "Content-Length: 16"};
    for (int i = 0; manyLines.size() * 100 < size_t(kMiB); ++i)
        manyLines.push_back("X-Line-" + std::to_string(i) + ": " + std::string(88, 'l'));
    const BrokenAnswer cases[] = {
        {"closes mid-body", okHead(1000) + std::string(400, 'x'), false, {}, "partial"},
        {"closes before answering", "", false, {}, "Empty reply"},
        {"closes inside the head", "HTTP/1.1 200 OK\r\nContent-Le", false, {}, "headers"},
        {"chunked body cut short",
         answerHead("200 OK", {"Content-Type: text/plain", "Transfer-Encoding: chunked"}) +
             "5\r\nhello\r\n",
         false,
         {},
         "partial"},
        {"one header line of 1 MB",
         answerHead("200 OK", {"Content-Type: text/plain", bigLine, "Content-Length: 16",
                               "Connection: close"}) +
             "after a big head",
         true, "after a big head", "header"},
        {"1 MB of header lines", answerHead("200 OK", manyLines) + "after many lines", true,
         "after many lines", "header"},
    };
    for (const BrokenAnswer& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(answers::bytes(c.reply));
        try {
            const QString text = programGet(server);
            EXPECT_TRUE(c.mayArrive) << "taken as an answer: " << text.left(200).toStdString();
            EXPECT_EQ(text, c.body);
            std::cout << "[ " << c.name << " ] arrived whole\n";
        } catch (const TransportError& e) {
            std::cout << "[ " << c.name << " ] " << e.message().toStdString() << '\n';
            EXPECT_FALSE(e.cancelled());
            EXPECT_EQ(e.host(), server.hostAndPort());
            EXPECT_TRUE(e.message().contains(server.hostAndPort())) << e.message().toStdString();
            EXPECT_FALSE(e.reason().isEmpty());
            EXPECT_TRUE(e.reason().contains(c.reasonPart, Qt::CaseInsensitive))
                << e.reason().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("TOKENMARK42")));
        }
        EXPECT_EQ(server.requestCount(), 1);
    }
}

namespace {

// How many U+FFFD stand for one broken sequence differs between decoders:
// each run of them counts as one.
QString oneReplacementPerRun(const QString& text) {
    QString out;
    for (const QChar c : text)
        if (c != QChar::ReplacementCharacter || !out.endsWith(QChar::ReplacementCharacter))
            out += c;
    return out;
}

}  // namespace

TEST(FaultAnswers, TextThatIsNotUtf8ComesOutWithReplacementCharacters) {
    const QString bad(QChar::ReplacementCharacter);
    const struct {
        const char* name;
        std::string contentType;
        std::string bytes;
        QString text;
    } cases[] = {
        {"stray bytes", "text/plain; charset=utf-8",
         "a\xff"
         "b\xfe"
         "c",
         "a" + bad + "b" + bad + "c"},
        {"no charset given", "application/json", "{\"t\":\"\x80\"}", "{\"t\":\"" + bad + "\"}"},
        {"a character cut at the end", "text/plain; charset=utf-8", "\xe4\xb8\xad\xe4\xb8",
         QStringLiteral("中") + bad},
        {"a lone continuation in Chinese", "text/plain; charset=UTF-8",
         "\xe4\xb8\xad\x80\xe6\x96\x87", QStringLiteral("中") + bad + QStringLiteral("文")},
        {"an overlong slash", "text/plain; charset=utf-8", "/\xc0\xaf/", "/" + bad + "/"},
        {"an encoded surrogate", "text/plain; charset=utf-8", "<\xed\xa0\x80>", "<" + bad + ">"},
        {"NUL and control bytes stay", "text/plain; charset=utf-8", std::string("a\0b\x01", 4),
         QString::fromUtf8("a\0b\x01", 4)},
        {"a bad byte in GBK", "text/html; charset=gbk", "\xd6\xd0\xff", QStringLiteral("中") + bad},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(answers::bytes(okHead(c.bytes.size(), c.contentType) + c.bytes));
        const QString text = programGet(server);
        EXPECT_TRUE(text.isValidUtf16());
        EXPECT_EQ(oneReplacementPerRun(text), c.text);
    }
}

TEST(FaultSizes, HundredMegabyteAnswerArrivesWhole) {
    constexpr qint64 kBlocks = 100;
    // Block i is filled with one letter, so that a lost, doubled or
    // misplaced block shows at its edges.
    LoopbackServer server([](LoopbackServer::Connection& c) {
        if (!c.send(okHead(kBlocks * kMiB))) return;
        std::string block(kMiB, ' ');
        for (qint64 i = 0; i < kBlocks; ++i) {
            block.assign(kMiB, char('a' + i % 26));
            if (!c.send(block)) return;
        }
    });
    const long long rssBefore = peakRssKiB();
    const QString text = programGet(server);
    ASSERT_EQ(text.size(), kBlocks * kMiB);
    for (qint64 i = 0; i < kBlocks; ++i) {
        const QChar letter(char16_t('a' + i % 26));
        ASSERT_EQ(text.at(i * kMiB), letter) << "block " << i;
        ASSERT_EQ(text.at((i + 1) * kMiB - 1), letter) << "block " << i;
    }
    // For the record only: 100 MB of bytes and 200 MB of UTF-16 text are both held.
    RecordProperty("peak_rss_growth_mib", std::to_string((peakRssKiB() - rssBefore) / 1024));
}

// The upload streams the picture from its file and the server keeps only the
// ends of the body, so a gigabyte costs neither memory nor (sparse) disk.
TEST(FaultSizes, GigabytePictureGoesOutWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct statvfs disk {};
    ASSERT_EQ(::statvfs(QFile::encodeName(dir.path()).constData(), &disk), 0);
    if (static_cast<long long>(disk.f_bavail) * disk.f_frsize < 64 * kMiB)
        GTEST_SKIP() << "less than 64 MiB of disk free";

    // Sparse: a gigabyte that takes no disk, with a PNG signature in front.
    constexpr qint64 kPictureSize = 1024 * kMiB;
    const QString picture = dir.filePath(QStringLiteral("huge.png"));
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("\x89PNG\r\n\x1a\n", 8), 8);
        ASSERT_TRUE(file.resize(kPictureSize));
    }

    LoopbackServer server([](LoopbackServer::Connection& c) {
        const std::string body = "{\"received\":" + std::to_string(c.bodyBytes()) + "}";
        c.send(okHead(body.size(), "application/json") + body);
    });
    ParamDict dict;
    dict.add(QStringLiteral("status"), QStringLiteral("txt|raw|big"));
    dict.add(QStringLiteral("pic"), QStringLiteral("pic|png|") + picture);
    clsQuillo client;
    const long long rssBefore = peakRssKiB();
    const QString answer =
        client.Postpic(server.url(QStringLiteral("/2/t/add_pic.json")), dict, false);
    RecordProperty("peak_rss_growth_mib", std::to_string((peakRssKiB() - rssBefore) / 1024));

    const long long received = server.lastBodyBytes();
    EXPECT_EQ(answer, QStringLiteral("{\"received\":%1}").arg(received));
    EXPECT_GT(received, kPictureSize);
    EXPECT_LT(received - kPictureSize, 1024);  // the headers of two parts and the end
    const std::string head = server.lastHead();
    const std::string marker = "boundary=";
    const size_t at = head.find(marker);
    ASSERT_NE(at, std::string::npos) << head;
    const std::string boundary =
        head.substr(at + marker.size(), head.find("\r\n", at) - at - marker.size());
    const std::string start = server.lastBodyStart();
    EXPECT_NE(start.find("filename=\"" + picture.toStdString() + "\""), std::string::npos);
    EXPECT_NE(start.find("\r\n\r\n\x89PNG\r\n\x1a\n"), std::string::npos);
    const std::string tail = "\r\n--" + boundary + "--\r\n";
    const std::string end = server.lastBodyEnd();
    ASSERT_GE(end.size(), tail.size() + 16);
    EXPECT_EQ(end.substr(end.size() - tail.size()), tail);
    EXPECT_EQ(end.substr(end.size() - tail.size() - 16, 16), std::string(16, '\0'));
}
