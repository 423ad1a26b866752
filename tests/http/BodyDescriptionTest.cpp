// Form and multipart bodies described from the pieces they were sent from.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "http/BodyDescription.h"

namespace {

using BodyDescription::multipartParts;

// An in-memory piece has an empty path and a zero file size, and its length is that of its bytes.
BodyPiece memory(const QByteArray& bytes) { return BodyPiece{bytes, {}, 0}; }

const QByteArray kBoundary = "---------------------------16120d0f";

// The lead is what stands before the boundary: "--" for the first delimiter, "\r\n--" for a later
// one. The part ends with a CRLF of its own, so a following part led by "\r\n--" leaves two CRLFs
// after the value. The tests expect neither in the text.
QByteArray textPart(const QByteArray& lead, const QByteArray& name, const QByteArray& value) {
    return lead + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
           value + "\r\n";
}

QByteArray fileHead(const QByteArray& lead) {
    return lead + kBoundary +
           "\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"a b.png\"\r\n"
           "Content-Type: image/png\r\n\r\n";
}

const QByteArray kClose = "\r\n--" + kBoundary + "--\r\n";

// The explicit length 11 keeps the embedded NUL of the file content and takes in the literal's
// terminating NUL as well. The content holds "\r\n--x", which begins like a delimiter and must
// stay part of the file.
TEST(BodyDescriptionTest, MultipartFromOnePieceOrSplitAnywhere) {
    const QByteArray body = textPart("--", "status", "带图 a&b") + fileHead("\r\n--") +
                            QByteArray("\x89PNG\0\r\n--x", 11) +
                            textPart("\r\n--", "empty", QByteArray(1, '\0')) + kClose.mid(2);
    // The trailing CRLF of the last text part is the start of the closing delimiter.
    for (qsizetype cut = 0; cut <= body.size(); ++cut) {
        // Both ends of the range are tried, so one of the pieces is empty at cut 0 and at the full
        // size. Between them the cut falls inside the boundary, the part headers and the
        // multi-byte characters, and the result must be the same each time.
        SCOPED_TRACE(cut);
        bool complete = false;
        const auto parts = multipartParts({memory(body.left(cut)), memory(body.mid(cut))},
                                          kBoundary, 1024, &complete);
        EXPECT_TRUE(complete);
        ASSERT_EQ(parts.size(), 3);
        EXPECT_EQ(parts[0].name, "status");
        EXPECT_EQ(parts[0].text, QStringLiteral("带图 a&b"));
        EXPECT_FALSE(parts[0].hasFileName);
        EXPECT_EQ(parts[1].name, "pic");
        EXPECT_EQ(parts[1].fileName, "a b.png");
        EXPECT_EQ(parts[1].contentType, "image/png");
        EXPECT_EQ(parts[1].size, 11);
        EXPECT_EQ(parts[1].start, QByteArray("\x89PNG\0\r\n--x", 11));
        EXPECT_TRUE(parts[1].text.isEmpty());
        // A value of one NUL byte must come back as one character, not as an empty string.
        EXPECT_EQ(parts[2].text, QString(QChar(0)));
    }
}

// The path does not exist, so the size of 256 MiB (268435456 bytes) can come only from the piece
// itself. Parsing has to carry on across the file to the closing delimiter in the next piece for
// the body to count as complete.
TEST(BodyDescriptionTest, AFilePieceIsSizedWithoutBeingRead) {
    const QList<BodyPiece> pieces = {
        memory(textPart("--", "status", "hi") + fileHead("\r\n--")),
        BodyPiece{{}, QStringLiteral("/no/such/file/needed.png"), 256ll << 20},
        memory(kClose),
    };
    bool complete = false;
    const auto parts = multipartParts(pieces, kBoundary, 1024, &complete);
    EXPECT_TRUE(complete);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[1].size, 256ll << 20);
    EXPECT_EQ(parts[1].sourceFile, "/no/such/file/needed.png");
}

TEST(BodyDescriptionTest, TruncatedOrForeignBodiesGiveWhatCanBeRead) {
    const QByteArray whole =
        textPart("--", "a", "1") + textPart("\r\n--", "b", "2") + kClose.mid(2);
    // Starts as true, so the false expected below proves that the call wrote the flag.
    bool complete = true;
    // The last 10 bytes are "120d0f--\r\n", so the closing delimiter breaks off inside the
    // boundary. Part "b" then has no end and is left out, while "a" was closed by the delimiter of
    // "b" and is still given.
    auto parts =
        multipartParts({memory(whole.left(whole.size() - 10))}, kBoundary, 1024, &complete);
    EXPECT_FALSE(complete);
    EXPECT_EQ(parts.size(), 1);

    // A preamble before the first delimiter, as browsers may send.
    parts = multipartParts({memory("preamble\r\n" + whole)}, kBoundary, 1024, &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(parts.size(), 2);

    // With a boundary that does not occur in the body, the result is an empty list and an
    // incomplete body, not an error.
    EXPECT_TRUE(multipartParts({memory(whole)}, "other", 1024, &complete).isEmpty());
    EXPECT_FALSE(complete);
    // A text value past the limit is cut there.
    parts = multipartParts({memory(textPart("--", "t", QByteArray(50, 'z')) + kClose.mid(2))},
                           kBoundary, 10, &complete);
    // The limit of 10 shortens the text, while the size still tells the full 50 bytes.
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].text, QString(10, u'z'));
    EXPECT_EQ(parts[0].size, 50);
}

TEST(BodyDescriptionTest, BoundaryFromTheContentType) {
    // The boundary keeps its own leading dashes, the parameter name matches in either case, and a
    // quoted value loses its quotes and ends before the next parameter. Another content type gives
    // an empty boundary.
    EXPECT_EQ(BodyDescription::boundaryOf("multipart/form-data; boundary=--abc"), "--abc");
    EXPECT_EQ(BodyDescription::boundaryOf("multipart/form-data; Boundary=\"a b\"; x=1"), "a b");
    EXPECT_EQ(BodyDescription::boundaryOf("application/x-www-form-urlencoded"), "");
}

TEST(BodyDescriptionTest, FormFieldsAsThePlatformReadsThem) {
    // A segment without "=" joins the value before it, so "&a&b" stays in the status. "lone" has
    // no field before it and becomes a name with an empty value. A plus sign and a "%" without hex
    // digits stay as they are, %41 becomes "A", and the byte FF, which is not valid UTF-8, becomes
    // U+FFFD.
    const auto fields =
        BodyDescription::formFields("lone&status=caf%C3%A9 1+1 100%&a&b&pic_id=%41&=v&bad=%FF");
    ASSERT_EQ(fields.size(), 5);
    EXPECT_EQ(fields[0].name, "lone");
    EXPECT_TRUE(fields[0].value.isEmpty());
    EXPECT_EQ(fields[1].name, "status");
    EXPECT_EQ(fields[1].value, QStringLiteral("café 1+1 100%&a&b"));
    EXPECT_EQ(fields[2].value, "A");
    EXPECT_EQ(fields[3].name, "");
    EXPECT_EQ(fields[4].value, QString(QChar(0xFFFD)));
}

}  // namespace
