#include "app/BrowserControlDocument.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Reads the whole document in pieces of the sizes given, as the engine does
// with the room its pipe has at the time.
QByteArray readInPieces(BrowserControlDocument& document, const std::vector<int>& sizes) {
    QByteArray all;
    for (std::size_t i = 0; !document.atEnd(); ++i) {
        QByteArray piece(sizes[i % sizes.size()], Qt::Uninitialized);
        const qint64 n = document.read(piece.data(), piece.size());
        EXPECT_GE(n, 0);
        if (n <= 0) break;  // a read that gives nothing before the end stalls the view
        all += piece.left(n);
    }
    return all;
}

TEST(BrowserControlDocument, EncodesAsOneWholeTextWhateverTheReads) {
    QString text = QStringLiteral("<td>参数 a&b</td>\U0001F600x");
    text += QChar(0xD800);  // a lone high surrogate
    text += QStringLiteral("中\U00010348");
    text += QChar(0xDC00);  // a lone low surrogate at the end
    const QString texts[] = {QString(), QStringLiteral("plain"), text, text.repeated(500)};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> small(1, 9);
    for (const QString& t : texts) {
        for (int round = 0; round < 20; ++round) {
            std::vector<int> sizes;
            for (int i = 0; i < 13; ++i) sizes.push_back(round == 0 ? 65536 : small(random));
            BrowserControlDocument document("<head>", t, "<tail>", nullptr);
            ASSERT_TRUE(document.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
            // The encoder on the whole text at once (lone surrogates become U+FFFD).
            const QByteArray whole =
                QStringEncoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless).encode(t);
            EXPECT_EQ(document.size(), whole.size() + 12);  // sent ahead as the length
            EXPECT_EQ(readInPieces(document, sizes), "<head>" + whole + "<tail>")
                << t.size() << " code units, round " << round;
            EXPECT_TRUE(document.atEnd());
        }
    }
}

// Held after a given count of bytes (anywhere, inside a character too): reads
// give exactly that much, then nothing without ending, until released; then
// the rest, once, with one readyRead.
TEST(BrowserControlDocument, HoldsItsRestUntilReleased) {
    const QString text = QStringLiteral("<td>参数\U0001F600说明</td>").repeated(300);
    const QByteArray whole = "<head>" + text.toUtf8() + "<tail>";
    std::mt19937 random(11);
    std::uniform_int_distribution<int> small(1, 9);
    // 11 and 18: inside the first Chinese character, and inside the four-byte one.
    for (const qint64 holdAt : {qint64(0), qint64(1), qint64(7), qint64(11), qint64(18),
                                qint64(4000), qint64(whole.size()), qint64(whole.size() + 5)}) {
        BrowserControlDocument document("<head>", text, "<tail>", nullptr);
        document.holdAfter(holdAt);
        int readyReads = 0;
        QObject::connect(&document, &QIODevice::readyRead, [&] { ++readyReads; });
        ASSERT_TRUE(document.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        QByteArray got;
        for (int stalls = 0; stalls < 3 && !document.atEnd();) {
            char piece[9];
            const qint64 n = document.read(piece, small(random));
            ASSERT_GE(n, 0);
            if (n == 0) ++stalls;
            got.append(piece, n);
        }
        EXPECT_EQ(got, whole.left(holdAt)) << "held at " << holdAt;
        EXPECT_EQ(document.atEnd(), holdAt >= whole.size());
        document.release();
        document.release();
        EXPECT_EQ(readyReads, 1);
        got += readInPieces(document, {small(random), 65536, small(random)});
        EXPECT_EQ(got, whole) << "held at " << holdAt;
        EXPECT_TRUE(document.atEnd());
    }
}

}  // namespace
