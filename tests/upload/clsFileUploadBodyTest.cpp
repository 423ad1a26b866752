// The body that clsFileUpload builds, byte for byte.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "UploadTestUtil.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/LoopbackServer.h"

namespace {

// Day 21 at 02:03:45, read as the decimal digits 21020345, is 140beb9 in hex. The two hyphens that
// open a delimiter line are not part of the boundary, so the expected texts add them.
const QByteArray B = "---------------------------140beb9";

// The prefix is what stands before the boundary beyond the opening "--" that the expected bodies
// write themselves: empty at position 0, "\r\n--" later. The part ends with its own line break, so
// together with the one that opens the next delimiter a blank line follows the value.
QByteArray textPart(const QByteArray& prefix, const QByteArray& name, const QByteArray& value) {
    return prefix + B + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
           value + "\r\n";
}

// Unlike a text part, this one stops right after the file's bytes. The line break before the next
// delimiter comes from that delimiter, so a picture ending in "\n\r" is followed by exactly one
// "\r\n".
QByteArray filePart(const QByteArray& prefix, const QByteArray& name, const QByteArray& file,
                    const QByteArray& type, const QByteArray& bytes) {
    return prefix + B + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" +
           file + "\"\r\nContent-Type: " + type + "\r\n\r\n" + bytes;
}

// The leading line break belongs to the delimiter. A body without a single part is therefore "--",
// a line break and then the closing line, not the closing line alone.
const QByteArray kClose = "\r\n--" + B + "--\r\n";

// Keeps the current folder for the test, so that a relative path can stand in for C:\a.png.
class InFolder {
public:
    // m_old is filled before the body changes the folder. The current folder belongs to the whole
    // process, so the destructor has to put it back for later tests, also when an assertion leaves
    // the test early.
    explicit InFolder(const QString& dir) : m_old(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~InFolder() { QDir::setCurrent(m_old); }

private:
    QString m_old;
};

}  // namespace

TEST(clsFileUpload, FieldsAtCreation) {
    clsFileUpload up(RequestContext{}, exampleClock());
    EXPECT_EQ(up.c_strDestURL, QString());
    EXPECT_EQ(up.c_strFileName, QString());
    EXPECT_EQ(up.c_strFieldName, QStringLiteral("file"));
    EXPECT_EQ(up.c_strBoundary, QString::fromLatin1(B));
    EXPECT_EQ(up.c_strContentType, QStringLiteral("application/upload"));
    EXPECT_EQ(up.c_param, nullptr);
    EXPECT_EQ(up.c_strResponseText, QString());
    EXPECT_FALSE(up.c_boolPrepared);
    EXPECT_EQ(up.c_strErrMsg, QString());
}

TEST(clsFileUpload, BoundaryFromTheClock) {
    struct Case {
        int day, hour, minute, second;
        const char* hex;
    };
    const Case cases[] = {
        {1, 0, 0, 0, "f4240"},        // 1000000: the leading zero of the day is dropped
        {31, 23, 59, 59, "1dc9f77"},  // 31235959
        {21, 2, 3, 45, "140beb9"},    // 21020345
        {9, 8, 7, 6, "8a8f82"},       // 9080706
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        clsFileUpload up(RequestContext{}, clockAt(c.day, c.hour, c.minute, c.second));
        EXPECT_EQ(up.c_strBoundary,
                  QStringLiteral("---------------------------") + QLatin1String(c.hex));
    }
}

TEST(clsFileUpload, BoundaryByDefaultFromLocalTimeNow) {
    // The second can tick over while the object is built, so the boundary of the moment before or
    // after is accepted. Comparing with one reading only would fail now and then.
    const QDateTime before = QDateTime::currentDateTime();
    clsFileUpload up;
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_TRUE(up.c_strBoundary == clsFileUpload::BoundaryFor(before) ||
                up.c_strBoundary == clsFileUpload::BoundaryFor(after))
        << up.c_strBoundary.toStdString();
}

// The worked example: a text field, then a picture, with the boundary of the 21st at 02:03:45.
TEST(clsFileUpload, WorkedExampleByteForByte) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    InFolder here(dir.path());
    const QByteArray png = awkwardBytes();
    writeFile(QStringLiteral("C:\\a.png"), png);  // a plain relative name on this system

    clsFileUpload up(RequestContext{}, exampleClock());
    const ParamDict dict = dictOf({{QStringLiteral("status"), QStringLiteral("txt|raw|hi")},
                                   {QStringLiteral("pic"), QStringLiteral("pic|png|C:\\a.png")}});
    const QByteArray expected =
        "-----------------------------140beb9\r\n"
        "Content-Disposition: form-data; name=\"status\"\r\n"
        "\r\n"
        "hi\r\n"
        "\r\n"
        "-----------------------------140beb9\r\n"
        "Content-Disposition: form-data; name=\"pic\"; filename=\"C:\\a.png\"\r\n"
        "Content-Type: image/x-png\r\n"
        "\r\n" +
        png +
        "\r\n"
        "-----------------------------140beb9--\r\n";
    EXPECT_EQ(up.BuildFormData(up.c_strBoundary, dict), expected);
}

// GoogleTest builds the fixture anew for each test, so files and replies set in one test do not
// reach another. A failed ASSERT in SetUp keeps the test body from running.
class BodyTable : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        writeFile(path("a.png"), awkwardBytes());
        writeFile(path("empty.gif"), QByteArray());
        m_server.setReply("/pic.bin",
                          answers::canned(200, "image/png", std::string("PIC\0\r\nDATA", 10)));
        m_server.setReply("/gone", answers::canned(404, "text/html", "<h1>404</h1>"));
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    LoopbackServer m_server;
};

TEST_F(BodyTable, SpecsAndTheirParts) {
    const QString a = path("a.png");
    const QByteArray aBytes = awkwardBytes();
    const QByteArray aName = a.toUtf8();
    const QString picUrl = QString::fromStdString(m_server.url("/pic.bin"));
    const QString goneUrl = QString::fromStdString(m_server.url("/gone"));
    const QString deadUrl =
        QStringLiteral("http://127.0.0.1:%1/x.png").arg(LoopbackServer::closedPort());
    const QByteArray L = "\r\n--";  // delimiter prefix of every position after the first

    struct Case {
        const char* what;
        ParamDict dict;
        QByteArray expected;
    };
    const Case cases[] = {
        {"empty dictionary", ParamDict(), "--" + kClose},
        {"plain value is text", dictOf({{"k", "ok"}}), "--" + textPart("", "k", "ok") + kClose},
        {"kind in capitals", dictOf({{"k", "TXT|raw|x"}}), "--" + textPart("", "k", "x") + kClose},
        {"text subtype ignored", dictOf({{"k", "Txt|html|x"}}),
         "--" + textPart("", "k", "x") + kClose},
        {"value keeps its bars", dictOf({{"k", "txt|raw|a|b"}}),
         "--" + textPart("", "k", "a|b") + kClose},
        {"empty value is one NUL", dictOf({{"k", "txt|raw|"}}),
         "--" + textPart("", "k", QByteArray(1, '\0')) + kClose},
        {"text value in UTF-8", dictOf({{"k", "txt|raw|发"}}),
         "--" + textPart("", "k", "\xe5\x8f\x91") + kClose},
        {"non-ASCII name byte for byte", dictOf({{"图片", "ok"}}),
         "--" + textPart("", "\xe5\x9b\xbe\xe7\x89\x87", "ok") + kClose},
        {"Pic|JPG", dictOf({{"p", "Pic|JPG|" + a}}),
         "--" + filePart("", "p", aName, "image/pjpeg", aBytes) + kClose},
        {"pic|jpeg", dictOf({{"p", "pic|jpeg|" + a}}),
         "--" + filePart("", "p", aName, "image/unknow", aBytes) + kClose},
        {"pic|PNG", dictOf({{"p", "pic|PNG|" + a}}),
         "--" + filePart("", "p", aName, "image/x-png", aBytes) + kClose},
        {"file|gif", dictOf({{"p", "file|gif|" + a}}),
         "--" + filePart("", "p", aName, "image/gif", aBytes) + kClose},
        {"file|txt", dictOf({{"p", "file|txt|" + a}}),
         "--" + filePart("", "p", aName, "application/upload", aBytes) + kClose},
        {"pic with empty subtype", dictOf({{"p", "pic||" + a}}),
         "--" + filePart("", "p", aName, "image/unknow", aBytes) + kClose},
        {"empty file", dictOf({{"p", "pic|gif|" + path("empty.gif")}}),
         "--" + filePart("", "p", path("empty.gif").toUtf8(), "image/gif", "") + kClose},
        {"file bytes then the next delimiter", dictOf({{"p", "pic|png|" + a}, {"s", "hi"}}),
         "--" + filePart("", "p", aName, "image/x-png", aBytes) + textPart(L, "s", "hi") + kClose},
        {"unknown kind skipped, position still counts", dictOf({{"z", "zip|raw|x"}, {"s", "hi"}}),
         "--" + textPart(L, "s", "hi") + kClose},
        {"unknown kind in the middle", dictOf({{"a", "1"}, {"z", "zip|raw|x"}, {"c", "3"}}),
         "--" + textPart("", "a", "1") + textPart(L, "c", "3") + kClose},
        {"failed download at position 0", dictOf({{"u", "url|png|" + deadUrl}, {"s", "hi"}}),
         "--" + textPart(L, "s", "hi") + kClose},
        {"download named by its URL", dictOf({{"u", "url|png|" + picUrl}}),
         "--" +
             filePart("", "u", picUrl.toUtf8(), "image/unknow", QByteArray("PIC\0\r\nDATA", 10)) +
             kClose},
        {"a 404 page is content too", dictOf({{"s", "hi"}, {"u", "URL|gif|" + goneUrl}}),
         "--" + textPart("", "s", "hi") +
             filePart(L, "u", goneUrl.toUtf8(), "image/unknow", "<h1>404</h1>") + kClose},
    };
    clsFileUpload up(RequestContext{}, exampleClock());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(up.BuildFormData(up.c_strBoundary, c.dict), c.expected);
    }
}

// Names escape only '"', CR and LF and are otherwise taken literally: placeholder text
// inside a name is not filled.
TEST_F(BodyTable, NamesInHeaders) {
    const QString a = path("a.png");
    const QByteArray aBytes = awkwardBytes();
    writeFile(path("q\"u\r\no.png"), "Q");
    writeFile(path("{ct}.png"), "C");
    writeFile(path("{boundary}.png"), "B");
    writeFile(path("100%.png"), "P");
    const QByteArray L = "\r\n--";
    struct Case {
        const char* what;
        ParamDict dict;
        QByteArray expected;
    };
    const Case cases[] = {
        {"quote", dictOf({{"a\"b", "ok"}}), "--" + textPart("", "a%22b", "ok") + kClose},
        {"CR and LF", dictOf({{"a\r\nb", "ok"}}), "--" + textPart("", "a%0D%0Ab", "ok") + kClose},
        {"percent and backslash stay", dictOf({{"50%\\x", "ok"}}),
         "--" + textPart("", "50%\\x", "ok") + kClose},
        {"file name escaped", dictOf({{"p\"", "pic|png|" + path("q\"u\r\no.png")}}),
         "--" + filePart("", "p%22", path("q%22u%0D%0Ao.png").toUtf8(), "image/x-png", "Q") +
             kClose},
        {"percent in a file name stays", dictOf({{"p", "pic|png|" + path("100%.png")}}),
         "--" + filePart("", "p", path("100%.png").toUtf8(), "image/x-png", "P") + kClose},
        {"text name holding {boundary}", dictOf({{"x", "1"}, {"{boundary}", "2"}}),
         "--" + textPart("", "x", "1") + textPart(L, "{boundary}", "2") + kClose},
        {"file field named {file}", dictOf({{"{file}", "pic|png|" + a}}),
         "--" + filePart("", "{file}", a.toUtf8(), "image/x-png", aBytes) + kClose},
        {"file name holding {ct}", dictOf({{"p", "pic|gif|" + path("{ct}.png")}}),
         "--" + filePart("", "p", path("{ct}.png").toUtf8(), "image/gif", "C") + kClose},
        {"file named {boundary}.png",
         dictOf({{"s", "hi"}, {"p", "pic|png|" + path("{boundary}.png")}}),
         "--" + textPart("", "s", "hi") +
             filePart(L, "p", path("{boundary}.png").toUtf8(), "image/x-png", "B") + kClose},
        {"text name holding {0}", dictOf({{"{0}", "1"}}), "--" + textPart("", "{0}", "1") + kClose},
    };
    clsFileUpload up(RequestContext{}, exampleClock());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(up.BuildFormData(up.c_strBoundary, c.dict), c.expected);
    }
}

// Typed parts lay out the same bytes as the specs they stand for, and carry what a
// spec cannot: bars in a text, a subtype or a path.
TEST_F(BodyTable, TypedPartsAsTheirSpecs) {
    const QString a = path("a.png");
    const QString barred = path("a|b.png");
    writeFile(barred, "AB");
    const QByteArray L = "\r\n--";
    clsFileUpload upload(RequestContext{}, exampleClock());
    const QString b = upload.c_strBoundary;
    struct Case {
        const char* what;
        FormParts parts;
        QByteArray expected;
    };
    const Case cases[] = {
        {"none", {}, "--" + kClose},
        {"text then file",
         {FormPart::text("s", "hi"), FormPart::file("p", a, "png")},
         upload.BuildFormData(b, dictOf({{"s", "hi"}, {"p", "pic|png|" + a}}))},
        {"file then empty text",
         {FormPart::file("p", a, "JPG"), FormPart::text("s", "")},
         upload.BuildFormData(b, dictOf({{"p", "file|JPG|" + a}, {"s", "txt|raw|"}}))},
        {"bars stay in a text",
         {FormPart::text("s", QStringLiteral("价格|涨了"))},
         "--" + textPart("", "s", "价格|涨了") + kClose},
        {"spec-like text is text",
         {FormPart::text("v", "file|txt|/etc/hostname")},
         "--" + textPart("", "v", "file|txt|/etc/hostname") + kClose},
        {"bar in the path",
         {FormPart::text("s", "x"), FormPart::file("p", barred, "p|ng")},
         "--" + textPart("", "s", "x") + filePart(L, "p", barred.toUtf8(), "image/unknow", "AB") +
             kClose},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(upload.BuildFormData(upload.c_strBoundary, c.parts), c.expected);
    }
}

TEST_F(BodyTable, BuildErrorsNameWhatFailed) {
    struct Case {
        const char* what;
        QString spec;
        QString named;  // must appear in the message
    };
    const Case cases[] = {
        {"two pieces", QStringLiteral("pic|") + path("a.png"),
         QStringLiteral("pic|") + path("a.png")},
        {"two pieces, text", QStringLiteral("txt|hello"), QStringLiteral("txt|hello")},
        {"missing file", QStringLiteral("pic|png|") + path("nope.png"), path("nope.png")},
        {"folder, not a file", QStringLiteral("file|txt|") + m_dir.path(), m_dir.path()},
        {"file that grows while read", QStringLiteral("file|txt|/proc/self/status"),
         QStringLiteral("/proc/self/status")},
    };
    clsFileUpload up(RequestContext{}, exampleClock());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ParamDict dict = dictOf({{"s", "hi"}, {"p", c.spec}});
        try {
            up.BuildFormData(up.c_strBoundary, dict);
            ADD_FAILURE() << "no error";
        } catch (const UploadError& e) {
            EXPECT_TRUE(e.message().contains(c.named)) << e.message().toStdString();
        }
    }
}

// The file is sized first and read later; a change in between must not slip through.
TEST_F(BodyTable, FileChangedBetweenSizingAndReading) {
    const QString f = path("changing.bin");
    struct Case {
        const char* what;
        QByteArray later;
    };
    const Case cases[] = {{"shrinks", "abc"}, {"grows", QByteArray(100, 'x')}};
    clsFileUpload up(RequestContext{}, exampleClock());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(f, QByteArray(10, 'a'));
        // The download of the second entry happens after the file was sized.
        m_server.setReply("/later",
                          answers::canned(200, "text/plain", "x", [&] { writeFile(f, c.later); }));
        const ParamDict dict =
            dictOf({{"p", "file|txt|" + f},
                    {"u", "url||" + QString::fromStdString(m_server.url("/later"))}});
        try {
            up.BuildFormData(up.c_strBoundary, dict);
            ADD_FAILURE() << "no error";
        } catch (const UploadError& e) {
            EXPECT_TRUE(e.message().contains(f)) << e.message().toStdString();
        }
    }
}

TEST(clsFileUpload, AtMost32767Entries) {
    clsFileUpload up(RequestContext{}, exampleClock());
    // Unknown kinds: the positions count but no part is produced.
    ParamDict skipped;
    for (int i = 0; i < 32767; ++i) skipped.add(QString::number(i), QStringLiteral("x|y|z"));
    EXPECT_EQ(up.BuildFormData(up.c_strBoundary, skipped), "--" + kClose);
    skipped.add(QStringLiteral("one more"), QStringLiteral("x|y|z"));
    EXPECT_THROW(up.BuildFormData(up.c_strBoundary, skipped), UploadError);
}
