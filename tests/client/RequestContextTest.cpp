// The client hands the context it was made with to every request it makes,
// through the uploader too: each one lands in that log and runs through that
// monitor.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "client/clsQuillo.h"
#include "http/ExchangeLog.h"
#include "http/TransferMonitor.h"
#include "tests/support/LoopbackServer.h"
#include "upload/clsFileUpload.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

class CountingMonitor : public TransferMonitor {
public:
    // The request happens only inside perform, so an override that skipped the call would count a
    // run while nothing reached the server.
    void run(const std::function<void()>& perform, TransferProgress&,
             const QString& host) override {
        ++runs;
        hosts << host;
        perform();
    }
    int runs = 0;
    QStringList hosts;
};

TEST(RequestContext, EveryRequestOfTheClientUsesItsContext) {
    LoopbackServer server;
    QTemporaryDir dir;
    const QString pic = dir.filePath("a.png");
    {
        // The inner block closes the file, which flushes its bytes to disk before Postpic needs
        // the picture.
        QFile f(pic);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG\r\n");
    }
    // The context holds plain pointers to the log and the monitor, so both are declared before the
    // client and outlive it.
    ExchangeLog log;
    CountingMonitor monitor;
    clsQuillo client(RequestContext{&log, &monitor});
    // The call's path takes the place of {0}: "a.json" is requested as /2/a.json, which the rows
    // below check.
    client.c_baseUrl = q(server.url("/2/{0}"));
    client.c_tokenUrl = q(server.url("/oauth2/access_token"));

    ParamDict param;
    param.add("status", "hi");
    ParamDict picture;
    picture.add("pic", "pic|png|" + pic);
    client.httpGet("a.json", &param, true);
    client.httpPost("b.json", &param, true);
    client.Postpic("c.json", picture, true);
    client.Get_oauth_token();
    QByteArray downloaded;
    EXPECT_TRUE(
        clsFileUpload(client.requests()).SaveRemoteFile2Bin(q(server.url("/d.png")), downloaded));

    const auto rows = log.rows();
    // Stops the test on a wrong count, since the lines below index rows 0 to 4 in call order.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0]->method, "GET");
    EXPECT_TRUE(rows[0]->url.contains("/2/a.json"));
    EXPECT_TRUE(rows[1]->url.contains("/2/b.json"));
    EXPECT_TRUE(rows[2]->url.contains("/2/c.json"));
    EXPECT_EQ(rows[2]->parts.size(), 1);
    EXPECT_TRUE(rows[3]->url.contains("/oauth2/access_token"));
    EXPECT_TRUE(rows[4]->url.endsWith("/d.png"));
    EXPECT_EQ(monitor.runs, 5);
    // The host comes with its port. value(0) gives an empty string when no run was recorded, so
    // this fails instead of reading out of range.
    EXPECT_TRUE(monitor.hosts.value(0).startsWith("127.0.0.1:"));
    EXPECT_EQ(server.requests().size(), 5u);
}

}  // namespace
