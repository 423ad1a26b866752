// What the log's panes say about a row: parts, form fields, a body kept in
// part, a failure; secrets only when asked for.
#include <gtest/gtest.h>

#include "http/ExchangeText.h"

namespace {

using ExchangeText::Secrets;

// Each token sits in a place of its own, so a masking miss points at its source: TOK1 in the URL
// and again in the request line, TOK2 in the Authorization header, TOK3 as the value of a form
// part.
ExchangeRecord multipartRow() {
    ExchangeRecord r;
    r.method = "POST";
    r.url = "http://127.0.0.1:1/2/t/add_pic?access_token=TOK1";
    r.requestHeads = {{"POST /2/t/add_pic?access_token=TOK1 HTTP/1.1", "Host: 127.0.0.1:1",
                       "Authorization: OAuth2 TOK2"}};
    r.multipart = true;
    r.partsComplete = true;
    LoggedPiece piece;
    piece.bytes = KeptBytes::keep("x", 100);
    r.body = {piece};
    r.bodySize = 300;
    LoggedPart text;
    text.name = "access_token";
    text.text = "TOK3";
    text.size = 4;
    LoggedPart file;
    file.name = "pic";
    file.fileName = "a.png";
    file.hasFileName = true;
    file.contentType = "image/png";
    file.size = 256;
    // The closing 'Z' differs from the filler, so a pane that dropped the last kept byte would not
    // match the hex expected from the whole field.
    file.start = "\x89PNG" + QByteArray(59, 'A') + 'Z';  // 64 bytes, as the log keeps
    file.sourceFile = "/tmp/a.png";
    r.parts = {text, file};
    return r;
}

TEST(ExchangeTextTest, RequestPaneListsPartsAndHidesSecretsUnlessAsked) {
    const ExchangeRecord r = multipartRow();
    const QString masked = ExchangeText::requestText(r);
    for (const char* secret : {"TOK1", "TOK2", "TOK3"}) EXPECT_FALSE(masked.contains(secret));
    EXPECT_TRUE(masked.contains(QStringLiteral("multipart，2 个部分"))) << masked.toStdString();
    EXPECT_TRUE(masked.contains(
        QStringLiteral("name=\"pic\"  文件 \"a.png\"  image/png  256 B  从 /tmp/a.png 发送")))
        << masked.toStdString();
    // The expected dump is built from the record itself: upper-case byte pairs with spaces
    // between, beginning 89 50 4E 47 41.
    EXPECT_TRUE(masked.contains(QStringLiteral("开头：") +
                                QString::fromLatin1(r.parts[1].start.toHex(' ').toUpper())))
        << masked.toStdString();
    // Showing the same record revealed proves that all three tokens can reach the pane, so their
    // absence above is due to masking and not to a part left out.
    const QString shown = ExchangeText::requestText(r, Secrets::Revealed);
    for (const char* secret : {"TOK1", "TOK2", "TOK3"}) EXPECT_TRUE(shown.contains(secret));
}

TEST(ExchangeTextTest, FormFieldsBesideTheRawBytes) {
    ExchangeRecord r;
    r.method = "POST";
    r.requestContentType = "application/x-www-form-urlencoded";
    LoggedPiece piece;
    piece.bytes = KeptBytes::keep("status=caf%C3%A9 a&b&access_token=TOK4", 100);
    r.body = {piece};
    r.bodySize = piece.bytes.size;
    const QString text = ExchangeText::requestText(r);
    // The field list shows the value decoded, the two bytes %C3%A9 becoming one é, while the raw
    // text checked below keeps the escapes. The token must be masked in both.
    EXPECT_TRUE(text.contains(QStringLiteral("status = café a&b\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("access_token = ***\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("status=caf%C3%A9 a&b&access_token=***")));
    EXPECT_FALSE(text.contains("TOK4"));
}

TEST(ExchangeTextTest, AnAnswerKeptInPartShowsBothEndsAndItsLength) {
    ExchangeRecord r;
    r.answerContentType = "application/json";
    // The length is 22 + 1000 + 13 = 1035 bytes against a limit of 40, so the middle is dropped
    // and the pane must still give the original count.
    r.answer = KeptBytes::keep(
        "{\"access_token\":\"TOK5\"" + QByteArray(1000, ' ') + ",\"end\":\"yes\"}", 40);
    const QString body = ExchangeText::answerBodyText(r);
    EXPECT_TRUE(body.startsWith(QStringLiteral("{\"access_token\":\"***\""))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("共 1035 字节")));
    EXPECT_TRUE(body.endsWith(QStringLiteral("\"end\":\"yes\"}")));

    r.failure = QStringLiteral("Couldn't connect to server");
    EXPECT_EQ(ExchangeText::statusCell(r), r.failure);
    EXPECT_TRUE(ExchangeText::answerHeadText(r).contains(r.failure));
}

}  // namespace
