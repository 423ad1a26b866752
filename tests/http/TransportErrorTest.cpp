/*
 * Checks how secrets are masked in addresses and free text, and how a failed transfer is put into
 * words for the user. The masking is tested first as a function of its own, then through the error
 * type, whose message and stored address must come out masked even when the caller passed them
 * raw. The message tests fix the order of the wording: a Chinese explanation with the host, then
 * curl's reason in full-width brackets.
 */
#include <gtest/gtest.h>

#include "http/TransportError.h"

namespace {

// A name counts only as a whole, in any letter case, and only after "?", "&" or "#": xcode, code_x
// and the path /code=1 stay as they are, and so does the value in response_type=code. A masked
// value runs up to the next "&", "#" or blank, so code=1?code=2 becomes a single code=***. An
// empty value gets no stars.
TEST(MaskSecretsInUrl, MasksTheSecretNamesOnly) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"http://h/t?access_token=abc&count=5", "http://h/t?access_token=***&count=5"},
        {"http://h/token?grant_type=authorization_code&code=XYZ&client_id=k&client_secret=S&"
         "redirect_uri=http://r/",
         "http://h/token?grant_type=authorization_code&code=***&client_id=k&client_secret=***&"
         "redirect_uri=http://r/"},
        {"http://h/?ACCESS_TOKEN=a&Code=b&Client_Secret=c",
         "http://h/?ACCESS_TOKEN=***&Code=***&Client_Secret=***"},
        {"http://h/cb#access_token=frag&x=1", "http://h/cb#access_token=***&x=1"},
        {"http://h/t?response_type=code&xcode=1&code_x=2",
         "http://h/t?response_type=code&xcode=1&code_x=2"},
        {"http://h/t?access_token=&code=", "http://h/t?access_token=&code="},
        {"http://h/a?code=1?code=2", "http://h/a?code=***"},
        {"failed for http://h/a?code=s3cret after 0 ms",
         "failed for http://h/a?code=*** after 0 ms"},
        {"http://h/path/code=1", "http://h/path/code=1"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(MaskSecretsInUrl(c.in), c.out);
    }
}

TEST(TransportError, MessageNamesHostAndReasonWithoutSecrets) {
    const TransportError connect("http://127.0.0.1:8460/t?access_token=***", "127.0.0.1:8460",
                                 "Couldn't connect to server", false,
                                 TransportError::Failure::Connect);
    EXPECT_EQ(connect.message(),
              QStringLiteral("无法连接到 127.0.0.1:8460：对方没有接受连接，服务器可能没有运行，"
                             "或端口不对（Couldn't connect to server）"));
    EXPECT_FALSE(connect.cancelled());
    // The text from what() is UTF-8, so it has to be decoded as such to equal the message.
    EXPECT_EQ(QString::fromUtf8(connect.what()), connect.message());

    // The failure kind is left to its default here. A cancelled request gives a fixed sentence,
    // without the host or curl's reason.
    const TransportError cancelled("http://h/", "h", "Callback aborted", true);
    EXPECT_EQ(cancelled.message(), QStringLiteral("请求已取消"));
    EXPECT_TRUE(cancelled.cancelled());

    // Whatever a caller hands over, secrets do not reach the message.
    const TransportError careless("http://h/t?client_secret=S3CRET", "h",
                                  "bad redirect to http://h/x?code=C0DE", false,
                                  TransportError::Failure::Address);
    EXPECT_FALSE(careless.message().contains("S3CRET"));
    EXPECT_FALSE(careless.message().contains("C0DE"));
    EXPECT_FALSE(careless.maskedUrl().contains("S3CRET"));
    // The masked parameter must still be visible, which shows that the address is part of this
    // message and was masked rather than dropped.
    EXPECT_TRUE(careless.message().contains("client_secret=***"));
}

// The common failures get a Chinese explanation ahead of curl's own reason.
TEST(TransportError, CommonFailuresAreExplainedBeforeCurlsReason) {
    using F = TransportError::Failure;
    const struct {
        F failure;
        const char* reason;
        QString start;
    } cases[] = {
        {F::Connect, "Couldn't connect to server",
         QStringLiteral("无法连接到 h:1：对方没有接受连接")},
        {F::Resolve, "Couldn't resolve host name",
         QStringLiteral("无法解析主机名 h:1：找不到这台主机")},
        {F::Timeout, "Timeout was reached", QStringLiteral("与 h:1 通信超时：")},
        {F::Tls, "SSL connect error", QStringLiteral("与 h:1 建立安全连接（TLS）失败：")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // The address carries a raw code on purpose, although only the start and the end of the
        // message are compared here.
        const TransportError e("http://h:1/?code=C0DE", "h:1", c.reason, false, c.failure);
        EXPECT_TRUE(e.message().startsWith(c.start)) << e.message().toStdString();
        // Together with the check before it, this leaves the middle free: the advice between
        // explanation and reason may be reworded without breaking the test.
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("（%1）").arg(c.reason)))
            << e.message().toStdString();
        EXPECT_EQ(e.failure(), c.failure);
    }
}

}  // namespace
