// A logged request made editable and sent again, at a recording server:
// unedited it goes out byte for byte as the original did; edited, only what
// was changed differs; the editor never holds a secret, and the secrets' current
// values go out; the new row names the row it came from.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "http/ExchangeLog.h"
#include "http/HttpRequest.h"
#include "http/ResendRequest.h"
#include "tests/support/HttplibParts.h"
#include "tests/support/LoopbackServer.h"

namespace {

// A log and the requests' context that writes to it.
struct LoggedRequests {
    ExchangeLog log;
    // The context is given the address of the log beside it, so the two have to live equally long.
    RequestContext context{&log};
};

// Delimiter lines put two more dashes in front, so they start with six.
const QByteArray kBoundary = "----resend7MA4YWxk";

// Sends one of four kinds of request through a logging context, so that a test can take the newest
// log row, turn it into an editable request and compare what the server receives.
class ResendRequestTest : public ::testing::Test {
protected:
    LoopbackServer server;
    LoggedRequests logged;
    // The picture has to stay on disk for the whole test, because a logged file part refers to it
    // by path and is read again on resending.
    QTemporaryDir folder;
    QString picture;
    // Each secret value in this fixture contains SECRET, so a single search finds a leak of any of
    // them.
    QString token = QStringLiteral("2.00SECRETTOKEN");

    void SetUp() override {
        picture = folder.filePath("p.png");
        QFile f(picture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The eight signature bytes and 3000 more make 3008. The file is closed, and so written
        // out, when SetUp ends.
        f.write(QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(3000, 'x'));
    }
    QString url(const char* path) { return QString::fromStdString(server.url(path)); }
    // The lambda reads token when it is called, so a test that changes token gets the new value on
    // the next send. Other names yield a different value, which would show up on the wire if the
    // wrong name were looked up.
    ResendRequest::Secrets current() {
        return [this](const QString& name) {
            return name == u"access_token" ? token : QStringLiteral("SECRETOTHER");
        };
    }

    // The four kinds of body, each sent once as the program would.
    void sendOriginal(int kind) {
        HttpRequest r(logged.context);
        switch (kind) {
            case 0:
                r.open("GET", url("/2/t/home.json?access_token=") + token + "&count=3&q=%E4%BD%A0");
                r.send();
                break;
            // The body mixes spellings on purpose: %26, a bare "+", %20, a lower-case %7e and an
            // empty value. Decoding and encoding it all again would not reproduce these bytes.
            case 1:
                r.open("POST", url("/2/t/add.json"));
                r.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
                // "&c" has no "=": the platform reads it as part of the status.
                r.send("status=a%26b+1%201&c&access_token=" + token + "&lat=&x=%7e");
                break;
            case 2: {
                r.open("POST", url("/2/t/add_pic.json?access_token=") + token);
                r.setRequestHeader("Content-Type", "multipart/form-data; boundary=" + kBoundary);
                RequestBody body;
                // Holds two complete text parts and the headers of the picture part; the picture's
                // bytes follow as a piece of their own.
                const QByteArray head =
                    "--" + kBoundary +
                    "\r\nContent-Disposition: form-data; name=\"status\"\r\n\r\n你好\r\n--" +
                    kBoundary +
                    "\r\nContent-Disposition: form-data; name=\"access_token\"\r\n\r\n" +
                    token.toUtf8() + "\r\n--" + kBoundary +
                    "\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"p.png\"\r\n"
                    "Content-Type: image/png\r\n\r\n";
                // A piece is either bytes, with a size of 0, or a file path with the file's size.
                body.pieces = {{head, {}, 0},
                               {{}, picture, QFile(picture).size()},
                               {"\r\n--" + kBoundary + "--\r\n", {}, 0}};
                r.send(body);
                break;
            }
            default:
                r.open("PUT", url("/raw"));
                r.setRequestHeader("Content-Type", "application/json");
                r.setRequestHeader("Authorization", "OAuth2 " + token);
                r.setRequestHeader("X-Empty", "");
                r.send(QByteArray(R"({"id":9007199254740993,"text":"\u4f60"})"));
        }
    }
};

TEST_F(ResendRequestTest, UneditedGoesOutByteForByteAndHoldsNoSecret) {
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        sendOriginal(kind);
        // Taken before the resend, which adds a row of its own and so changes what last() returns.
        const auto original = logged.log.rows().last();
        const std::string sent = server.lastRequest().raw();
        QString why;
        const auto edit = ResendRequest::fromRecord(*original, &why);
        ASSERT_TRUE(edit.has_value()) << why.toStdString();
        // What the editor shows holds no secret.
        QStringList shown{edit->url, QString::fromUtf8(edit->raw)};
        for (const auto& [name, value] : edit->headers) shown << value;
        for (const auto& field : edit->fields) shown << field.value;
        for (const auto& part : edit->parts) shown << part.text;
        EXPECT_FALSE(shown.join(u'|').contains(u"SECRET")) << shown.join(u'|').toStdString();

        HttpRequest again(logged.context);
        edit->send(again, current());
        // The token has not changed in between, so putting the secrets back must give exactly the
        // original bytes.
        EXPECT_EQ(server.lastRequest().raw(), sent);
        EXPECT_EQ(logged.log.rows().last()->resentFrom, original->id);
        // Zero marks a row that was not resent from another.
        EXPECT_EQ(original->resentFrom, 0);
    }
}

TEST_F(ResendRequestTest, EditedOnlyWhatChangedDiffersAndSecretsTakeTheirCurrentValue) {
    sendOriginal(1);
    auto form = *ResendRequest::fromRecord(*logged.log.rows().last(), nullptr);
    // Four fields, not five: the "&c" without "=" belongs to status. In its value %26 and %20 are
    // decoded while the "+" stays a plus sign.
    ASSERT_EQ(form.fields.size(), 4);
    EXPECT_EQ(form.fields[0].value, QStringLiteral("a&b+1 1&c"));
    EXPECT_EQ(form.fields[1].value, QStringLiteral("***"));
    // Only this field is encoded afresh, the space as %20 and "&" as %26; the untouched x keeps
    // its lower-case %7e.
    form.fields[0].value = QStringLiteral("新 a&b");
    token = QStringLiteral("2.00SECRETNEWER");  // 刷新授权 since
    HttpRequest r(logged.context);
    form.send(r, current());
    EXPECT_EQ(server.lastRequest().body,
              "status=%E6%96%B0%20a%26b&access_token=2.00SECRETNEWER&lat=&x=%7e");

    sendOriginal(0);
    auto get = *ResendRequest::fromRecord(*logged.log.rows().last(), nullptr);
    get.method = QStringLiteral("GET");
    // The address is edited as plain text, so the escapes in q go out as they were.
    get.url.replace(QStringLiteral("count=3"), QStringLiteral("count=5"));
    HttpRequest g(logged.context);
    get.send(g, current());
    EXPECT_EQ(server.lastRequest().target,
              "/2/t/home.json?access_token=2.00SECRETNEWER&count=5&q=%E4%BD%A0");

    sendOriginal(2);
    auto multipart = *ResendRequest::fromRecord(*logged.log.rows().last(), nullptr);
    ASSERT_EQ(multipart.parts.size(), 3);
    // The file part is held as a path, not as content.
    EXPECT_EQ(multipart.parts[2].filePath, picture);
    multipart.parts[0].text = QStringLiteral("改过");
    HttpRequest m(logged.context);
    multipart.send(m, current());
    const auto parts = httplibParts(server.lastRequest());
    EXPECT_EQ(parts.find("status")->second.content, "改过");
    EXPECT_EQ(parts.find("access_token")->second.content, "2.00SECRETNEWER");
    QFile f(picture);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(parts.find("pic")->second.content, f.readAll().toStdString());
    EXPECT_EQ(parts.find("pic")->second.filename, "p.png");

    sendOriginal(3);
    auto raw = *ResendRequest::fromRecord(*logged.log.rows().last(), nullptr);
    // The scheme stays readable and only the token after it is masked, so the current token can
    // take the place of the stars.
    EXPECT_EQ(raw.headers[1].second, QStringLiteral("OAuth2 ***"));
    raw.raw = R"({"id":9007199254740993})";
    HttpRequest p(logged.context);
    raw.send(p, current());
    EXPECT_EQ(server.lastRequest().body, R"({"id":9007199254740993})");
    EXPECT_EQ(server.lastRequest().header("Authorization"), "OAuth2 2.00SECRETNEWER");
    // A JSON body typed with a secret as *** gets its current value; a number stays.
    raw.raw = R"({"access_token" : "***", "code":21327, "note":"***"})";
    // The stars under "note" stay, because that name does not stand for a secret.
    HttpRequest j(logged.context);
    raw.send(j, current());
    EXPECT_EQ(server.lastRequest().body,
              R"({"access_token" : "2.00SECRETNEWER", "code":21327, "note":"***"})");
}

TEST_F(ResendRequestTest, ARowThatCannotGoAgainSaysWhy) {
    ExchangeRecord capture;
    capture.kind = ExchangeRecord::Kind::CodeCapture;
    ExchangeRecord cut;
    LoggedPiece piece;
    // Only 10 of the 100 bytes are kept, so the body can no longer be sent whole.
    piece.bytes = KeptBytes::keep(QByteArray(100, 'a'), 10);
    cut.body = {piece};
    // The first row is refused for its kind, the second for its incomplete body; both must give a
    // reason.
    for (const ExchangeRecord* r : {&capture, &cut}) {
        QString why;
        EXPECT_FALSE(ResendRequest::fromRecord(*r, &why).has_value());
        EXPECT_FALSE(why.isEmpty());
    }
}

}  // namespace
