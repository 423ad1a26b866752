// HAR export of real exchanges with the sandbox: the file validates against
// the published HAR 1.2 schema (Debian's python3-jsonschema, so /usr/bin/python3
// whatever else is first on the path) and reads back, with Python's own json module,
// as the exchanges were; masked, it holds no secret; a body kept in part keeps
// its length and says it is cut.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "http/CurlImport.h"
#include "http/ExchangeLog.h"
#include "http/HarWriter.h"
#include "http/HttpRequest.h"
#include "http/TransportError.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/SandboxFixture.h"

namespace {

// What the reader made of the file: its summary lines, or why it refused it.
struct ReadBack {
    int exitCode = -1;
    QStringList lines;
};

ReadBack readBack(const QString& file) {
    QProcess python;
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-W"), QStringLiteral("ignore::DeprecationWarning"),
                  QStringLiteral(QUILLO_READ_HAR), QStringLiteral(QUILLO_HAR_SCHEMA_DIR), file});
    EXPECT_TRUE(python.waitForFinished(60000));
    ReadBack r{python.exitCode(),
               QString::fromUtf8(python.readAll()).split(u'\n', Qt::SkipEmptyParts)};
    return r;
}

class HarWriterTest : public SandboxFixture {
protected:
    void SetUp() override {
        SandboxFixture::SetUp();
        // The installed schema is what this test is about: without it, fail loudly.
        ASSERT_TRUE(QFileInfo::exists(QStringLiteral(QUILLO_HAR_SCHEMA_DIR "/har.json")))
            << "the HAR schema is missing from " QUILLO_HAR_SCHEMA_DIR
               ": scripts/install-deps.sh fetches it (npm package har-schema)";
        token = QString::fromStdString(obtainToken());
    }

    QString api(const QString& method) const {
        return QString::fromStdString(root()) + QStringLiteral("/2/") + method;
    }

    void send(const QString& method, const QString& url, const QByteArray& body,
              const QList<QPair<QString, QString>>& headers) {
        HttpRequest request(RequestContext{&log});
        request.open(method, url);
        for (const auto& [n, v] : headers) request.setRequestHeader(n, v);
        try {
            if (method == u"GET")
                request.send();
            else
                request.send(body);
        } catch (const TransportError&) {
            // logged as a failure row
        }
    }

    QString write(HarWriter::Secrets secrets, const QString& name) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(HarWriter::document(log.rows(), secrets, QStringLiteral("test")));
        return path;
    }

    ExchangeLog log{ExchangeLog::Limits{500, 256}};
    QTemporaryDir dir;
    QString token;
};

TEST_F(HarWriterTest, ValidatesReadsBackAndHoldsNoSecret) {
    const QString form = QStringLiteral("application/x-www-form-urlencoded");
    for (int i = 0; i < 3; ++i)
        send("POST", api("t/add.json?access_token=" + token),
             "status=" + QByteArray::number(i) + "+1=" + QByteArray(40, 'x'),
             {{"Content-Type", form}});
    send("GET", api("t/home_timeline.json?access_token=" + token + "&count=20"), {}, {});
    const QByteArray boundary = "b0undary";
    send("POST", api("t/upload_pic.json"),
         "--b0undary\r\nContent-Disposition: form-data; name=\"access_token\"\r\n\r\n" +
             token.toUtf8() +
             "\r\n--b0undary\r\nContent-Disposition: form-data; name=\"pic\"; "
             "filename=\"a.png\"\r\nContent-Type: image/png\r\n\r\n\x89PNG\r\n--b0undary--\r\n",
         {{"Content-Type", "multipart/form-data; boundary=b0undary"},
          {"Authorization", "OAuth2 " + token}});
    const int closed = LoopbackServer::closedPort();
    send("GET", QStringLiteral("http://127.0.0.1:%1/x?code=C0DEC0DE").arg(closed), {}, {});
    ExchangeRecord imported = CurlImport::parse(
        "curl " + api("t/add.json") + " -d 'client_secret=S3CR3TS3CR3T&status=a'", "/");
    log.add(imported);
    Exchange::noteCodeCapture(&log, QStringLiteral("http://h/cb?code=C0DEC0DE"),
                              QStringLiteral("取到授权码"));

    const QString masked = write(HarWriter::Secrets::Masked, "masked.har");
    QFile file(masked);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (const QString& secret :
         {token, QStringLiteral("C0DEC0DE"), QStringLiteral("S3CR3TS3CR3T")})
        EXPECT_FALSE(bytes.contains(secret.toUtf8())) << secret.toStdString();

    const ReadBack back = readBack(masked);
    ASSERT_EQ(back.exitCode, 0) << back.lines.join(u'\n').toStdString();
    const QString r = QString::fromStdString(root());
    const QStringList expected = {
        "version 1.2 entries 7",  // the code capture is no HTTP request
        "POST " + r + "/2/t/add.json?access_token=*** 200 size=",
        "POST " + r + "/2/t/add.json?access_token=*** 200 size=",
        "POST " + r + "/2/t/add.json?access_token=*** 200 size=",
        "GET " + r + "/2/t/home_timeline.json?access_token=***&count=20 200 size=",
        "POST " + r + "/2/t/upload_pic.json ",
        QStringLiteral("GET http://127.0.0.1:%1/x?code=*** 0 size=0").arg(closed),
        "POST " + r + "/2/t/add.json 0 size=0 post=client_secret=***&status=a",
    };
    ASSERT_EQ(back.lines.size(), expected.size()) << back.lines.join(u'\n').toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(back.lines[i].toStdString());
        EXPECT_TRUE(back.lines[i].startsWith(expected[i]));
    }
    EXPECT_TRUE(back.lines[1].endsWith("post=status=0+1=" + QString(40, u'x')))
        << back.lines[1].toStdString();
    // The timeline's answer is over the log's 256 bytes: its whole size, its ends, marked cut.
    const qint64 timelineSize = log.rows()[3]->answer.size;
    ASSERT_GT(timelineSize, 256);
    EXPECT_TRUE(back.lines[4].endsWith(QStringLiteral("size=%1 cut").arg(timelineSize)))
        << back.lines[4].toStdString();
    EXPECT_TRUE(back.lines[5].endsWith("params=access_token=***,pic@a.png auth=OAuth2 ***"))
        << back.lines[5].toStdString();

    // A sent exchange's steps come from curl's clock and add up to its time; one
    // that got no answer and an unsent one have only a wait.
    const QJsonArray entries =
        QJsonDocument::fromJson(bytes).object()["log"].toObject()["entries"].toArray();
    const QJsonObject sentSteps = entries[0].toObject()["timings"].toObject();
    for (const char* step : {"dns", "connect", "send", "wait", "receive"})
        EXPECT_GE(sentSteps[QLatin1String(step)].toDouble(-1), 0.0) << step;
    EXPECT_EQ(sentSteps["ssl"].toDouble(), -1.0);  // no TLS on loopback
    double sum = 0;
    for (const char* step : {"dns", "connect", "send", "wait", "receive"})
        sum += sentSteps[QLatin1String(step)].toDouble();
    EXPECT_DOUBLE_EQ(entries[0].toObject()["time"].toDouble(), sum);
    EXPECT_GT(sum, 0.0);
    EXPECT_FALSE(entries[6].toObject()["timings"].toObject().contains("dns"));

    // With the secrets, when the user asks for them.
    const ReadBack revealed = readBack(write(HarWriter::Secrets::Revealed, "secrets.har"));
    ASSERT_EQ(revealed.exitCode, 0) << revealed.lines.join(u'\n').toStdString();
    EXPECT_TRUE(revealed.lines[5].endsWith("params=access_token=" + token +
                                           ",pic@a.png auth=OAuth2 " + token));
    EXPECT_TRUE(revealed.lines[7].endsWith("post=client_secret=S3CR3TS3CR3T&status=a"));
}

// The reader is no rubber stamp: a document the schema refuses fails it.
TEST_F(HarWriterTest, TheReaderRefusesADocumentTheSchemaRefuses) {
    send("GET", api("t/home_timeline.json?access_token=" + token), {}, {});
    QByteArray bytes = HarWriter::document(log.rows(), HarWriter::Secrets::Masked, "t");
    bytes.replace("\"status\": 200", "\"status\": \"200\"");
    const QString path = dir.filePath(QStringLiteral("broken.har"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const ReadBack back = readBack(path);
    EXPECT_EQ(back.exitCode, 1);
    EXPECT_TRUE(back.lines.value(0).startsWith("invalid at log/entries/0/response/status"))
        << back.lines.join(u'\n').toStdString();
}

}  // namespace
