/*
 * Posts statuses and pictures to the sandbox server over HTTP and checks that text and bytes come
 * back unchanged. Set-up obtains one access token per test, and the later requests to the API
 * carry it. Texts are read back through the timeline and by id, so a reply that merely echoes its
 * input does not pass. Picture tests send a multipart body, take the address from original_pic and
 * fetch the file from the same server. Refusals are told apart by error code, and the status count
 * must stay at zero throughout them.
 */
#include <QJsonArray>
#include <QJsonObject>

#include "sandbox/ApiErrors.h"
#include "tests/support/SandboxFixture.h"

namespace {

class Publish : public SandboxFixture {
protected:
    void SetUp() override {
        // Overriding SetUp hides the base version from GoogleTest, so it has to be called here,
        // before obtainToken() is used.
        SandboxFixture::SetUp();
        m_token = obtainToken();
    }

    // Relies on the timeline listing the latest status first. An empty list yields an empty
    // object, so a caller comparing its text sees a mismatch rather than a crash.
    QJsonObject newest() const {
        const auto res = get("t/home_timeline", m_token);
        EXPECT_EQ(res->status, 200);
        return jsonOf(res).value("statuses").toArray().first().toObject();
    }

    // Reads one status by its numeric id, a second route to the stored text that does not depend
    // on timeline order.
    QJsonObject shown(qint64 id) const {
        const auto res = get("t/show?id=" + std::to_string(id), m_token);
        EXPECT_EQ(res->status, 200) << res->body;
        return jsonOf(res);
    }

    std::string m_token;
};

// One character, but four UTF-8 bytes and a surrogate pair of two UTF-16 units; the length limits
// below count the units.
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");

// A picture whose bytes hold what a sloppy parser would trip on.
std::string pictureBytes() {
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    // The explicit 8 keeps the two leading NULs, which would otherwise end the literal at once.
    // The blank line and the run of dashes resemble the end of part headers and the start of a
    // boundary.
    bytes += std::string("\0\0\r\n\r\n--", 8) + std::string(27, '-') + "\r\n";
    // The cast keeps the low eight bits, so i = 37 gives 259 and stores 3. As 7 is odd, 256 steps
    // pass through every byte value once, and 3000 steps cover them all several times.
    for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>(i * 7));
    return bytes;
}

TEST_F(Publish, AddKeepsTheTextExactlyAsTheProgramSentIt) {
    // Several texts hold characters with a meaning in a form body: a bare + decodes to a space, &
    // ends a field, and "x&status=y" would arrive as two status fields if it were not encoded. The
    // last has percent signs that start no valid escape.
    const QString texts[] = {
        QStringLiteral("café a&b"),
        QStringLiteral("你好，世界！今天天气不错。"),
        kEmoji + QStringLiteral(" 表情 ") + kEmoji,
        QStringLiteral("1+1=2"),
        QStringLiteral("100%"),
        QStringLiteral("a&&b&"),
        QStringLiteral("x&status=y"),
        QStringLiteral("100% 与 %zz 和 %4"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const auto res = postForm("t/add", "status=" + programEncode(text), m_token);
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
        const QJsonObject status = jsonOf(res);
        EXPECT_EQ(status.value("text").toString(), text);
        EXPECT_EQ(newest().value("text").toString(), text);
        EXPECT_EQ(shown(status.value("id").toInteger()).value("text").toString(), text);
    }
}

TEST_F(Publish, StatusIdIsA64BitIntegerWithItsText) {
    const auto res = postForm("t/add", "status=ok", m_token);
    const QJsonObject status = jsonOf(res);
    const qint64 id = status.value("id").toInteger();
    // The id must exceed 4294967296, so a client that keeps it in 32 bits would lose its upper
    // part. A missing or non-integer id reads as 0 and fails here too.
    EXPECT_GT(id, qint64(1) << 32);
    EXPECT_EQ(status.value("idstr").toString(), QString::number(id));
    EXPECT_FALSE(status.value("created_at").toString().isEmpty());
    EXPECT_TRUE(status.value("user").isObject());
    // The key itself must be absent for a status without a picture; an empty value would not do.
    EXPECT_FALSE(status.contains("original_pic"));
}

TEST_F(Publish, AddPicWithTheUploadersBodyServesThePictureBack) {
    const std::string boundary = uploaderBoundary();
    const QString text = QStringLiteral("带图片的Quillo café a&b ") + kEmoji;
    const std::string picture = pictureBytes();
    // The publish tab's order: the picture first, then the status.
    const std::string body =
        uploaderBody(boundary, {{"pic", picture, "/home/u/图片/cat.png", "image/x-png"},
                                {"status", text.toStdString(), "", ""}});
    // rfind with position 0 can match only at the very start, so this is a "starts with" test.
    ASSERT_EQ(body.rfind("--" + boundary + "\r\n", 0), 0u);
    const auto res = postMultipart("t/add_pic", body, boundary, m_token);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    const QJsonObject status = jsonOf(res);
    EXPECT_EQ(status.value("text").toString(), text);
    EXPECT_EQ(newest().value("text").toString(), text);

    const std::string address = status.value("original_pic").toString().toStdString();
    // The prefix must hold before the next step cuts root() off by length, because the client
    // takes a path and not a whole address.
    ASSERT_EQ(address.rfind(root() + "/pic/", 0), 0u) << address;
    const auto served = client().Get(address.substr(root().size()).c_str());
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    // The part was declared as image/x-png, so the served type is not simply the declared one
    // repeated.
    EXPECT_EQ(served->get_header_value("Content-Type"), "image/png");
    // Compared as a bool because EXPECT_EQ would print both binary bodies on failure.
    EXPECT_TRUE(served->body == picture);
}

// With the status ahead of the picture, the parts must be found by name and not by position. The
// file name and declared type both say PNG, yet the GIF89a bytes decide the type served.
TEST_F(Publish, AddPicInTheWorkedExamplesOrder) {
    const std::string boundary = uploaderBoundary();
    const std::string body = uploaderBody(
        boundary, {{"status", "hi", "", ""}, {"pic", "GIF89a-bytes", "C:\\a.png", "image/x-png"}});
    const auto res = postMultipart("t/add_pic", body, boundary, m_token);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(jsonOf(res).value("text").toString(), QStringLiteral("hi"));
    const std::string address = jsonOf(res).value("original_pic").toString().toStdString();
    const auto served = client().Get(address.substr(root().size()).c_str());
    EXPECT_EQ(served->body, "GIF89a-bytes");
    EXPECT_EQ(served->get_header_value("Content-Type"), "image/gif");
}

TEST_F(Publish, AddPicFromCurlStyleBody) {
    // Here httplib builds the body and picks the boundary itself, so the parser also meets a form
    // that uploaderBody() did not write. This call bypasses postMultipart, hence the full path
    // with the token in its query.
    httplib::MultipartFormDataItems items = {
        {"status", "来自curl", "", ""},
        {"pic", "\xff\xd8\xff\xe0jpeg", "photo.jpg", "image/jpeg"},
    };
    const auto res = client().Post(("/2/t/add_pic.json?access_token=" + m_token).c_str(), items);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(jsonOf(res).value("text").toString(), QStringLiteral("来自curl"));
}

TEST_F(Publish, UploadPicThenAddWithItsId) {
    const std::string boundary = uploaderBoundary();
    // The declared type image/unknow must not stop the upload. The reply's size is checked against
    // the raw picture, so bytes lost or added by the multipart parser would show.
    const auto uploaded = postMultipart(
        "t/upload_pic",
        uploaderBody(boundary, {{"pic", pictureBytes(), "D:\\x.png", "image/unknow"}}), boundary,
        m_token);
    ASSERT_EQ(uploaded->status, 200) << uploaded->body;
    const QString picId = jsonOf(uploaded).value("pic_id").toString();
    EXPECT_EQ(jsonOf(uploaded).value("size").toInteger(),
              static_cast<qint64>(pictureBytes().size()));
    const auto added =
        postForm("t/add", "status=with%20pic&pic_id=" + picId.toStdString(), m_token);
    ASSERT_EQ(added->status, 200) << added->body;
    // Equal addresses show that the status refers to the picture uploaded earlier.
    EXPECT_EQ(jsonOf(added).value("original_pic"), jsonOf(uploaded).value("original_pic"));

    // An id that matches no upload is an error; the status is not posted without its picture.
    const auto unknown = postForm("t/add", "status=x&pic_id=nope", m_token);
    EXPECT_EQ(unknown->status, 400);
}

TEST_F(Publish, RefusedStatusesChangeNothing) {
    const std::string boundary = uploaderBoundary();
    const std::string picture = pictureBytes();
    // This character is one UTF-16 unit, so 140 of them sit exactly on the limit and the added "x"
    // makes 141. An emoji takes two units: 70 reach 140, and the 71st makes 142.
    const QString units140 = QString(140, QChar(u'字'));
    const QString pairs70 = kEmoji.repeated(70);  // 140 UTF-16 code units
    // A pic part with no file name counts as a missing picture, while one with a file name but no
    // bytes counts as an empty picture. The oversized picture is 20971521 bytes, one more than the
    // limit.
    const struct {
        const char* label;
        std::string method;
        std::string body;  // form body, or multipart when boundary is set
        bool multipart;
        int errorCode;
    } refused[] = {
        {"empty status", "t/add", "status=", false, ApiErrors::kTextEmpty},
        {"no status", "t/add", "pic_id=", false, ApiErrors::kTextEmpty},
        {"141 characters", "t/add", "status=" + programEncode(units140 + "x"), false,
         ApiErrors::kTextTooLong},
        {"71 surrogate pairs", "t/add", "status=" + programEncode(pairs70 + kEmoji), false,
         ApiErrors::kTextTooLong},
        {"empty value as 0x00", "t/add_pic",
         uploaderBody(boundary, {{"pic", picture, "a.png", "image/x-png"}, {"status", "", "", ""}}),
         true, ApiErrors::kTextEmpty},
        {"no picture", "t/add_pic", uploaderBody(boundary, {{"status", "ok", "", ""}}), true,
         ApiErrors::kMissingParameter},
        {"picture as text", "t/add_pic",
         uploaderBody(boundary, {{"pic", "not a file", "", ""}, {"status", "ok", "", ""}}), true,
         ApiErrors::kMissingParameter},
        {"empty picture", "t/add_pic",
         uploaderBody(boundary, {{"pic", "", "a.png", "image/x-png"}, {"status", "ok", "", ""}}),
         true, ApiErrors::kPictureEmpty},
        {"picture over 20 MB", "t/add_pic",
         uploaderBody(boundary,
                      {{"pic", std::string(20 * 1024 * 1024 + 1, 'p'), "big.png", "image/x-png"},
                       {"status", "ok", "", ""}}),
         true, ApiErrors::kPictureTooLarge},
        {"upload of nothing", "t/upload_pic", uploaderBody(boundary, {}), true,
         ApiErrors::kMissingParameter},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.label);
        const auto res = c.multipart ? postMultipart(c.method, c.body, boundary, m_token)
                                     : postForm(c.method, c.body, m_token);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << res->body;
        EXPECT_EQ(jsonOf(res).value("error_code").toInt(), c.errorCode) << res->body;
        // Checked after each refusal, so the label in the trace names the case that stored
        // something. The accepted posts must stay after this loop, since they raise the count.
        EXPECT_EQ(statusCount(m_token), 0);
    }
    // The limits themselves are allowed.
    for (const QString& text : {units140, pairs70}) {
        const auto res = postForm("t/add", "status=" + programEncode(text), m_token);
        EXPECT_EQ(res->status, 200) << res->body;
        EXPECT_EQ(jsonOf(res).value("text").toString(), text);
    }
}

}  // namespace
