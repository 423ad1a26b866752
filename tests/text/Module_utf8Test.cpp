/*
 * Checks the percent codec, which works on single UTF-16 code units, and the number-to-text
 * helpers beside it. Tables pin the edges of each range and the input that must stay literal, and
 * loops then cover whole ranges of units and bytes. decodeThroughText() is a second decoder built
 * from DecToBase and BinToHex; UTF8Decode is compared with it, so a change to either helper can
 * also fail the decoding test.
 */
#include "text/Module_utf8.h"

#include <gtest/gtest.h>

#include <climits>

using namespace Module_utf8;

namespace {

// Takes raw code units so that cases can hold lone surrogates and control characters.
QString units(std::initializer_list<char16_t> list) {
    QString s;
    for (char16_t u : list) s.append(QChar(u));
    return s;
}

std::string show(const QString& s) { return s.toStdString(); }

// The decoding steps as the module describes them, through binary texts, for
// one complete sequence at the start of tail.
char16_t decodeThroughText(const QString& tail) {
    // The lead's first digit tells the length: C or D means two bytes (six characters), anything
    // else is taken as three bytes (nine characters). Nothing is checked here, so the caller must
    // pass a complete sequence with an upper-case lead letter.
    if (tail[1] == u'C' || tail[1] == u'D') {
        const QString hex = tail.left(6).remove(u'%');
        // The mask keeps five bits of the lead and six of the continuation byte: C3A9 becomes
        // 0329.
        const int v = hex.toInt(nullptr, 16) & 0x1F3F;
        const QString bin = DecToBase(v, 2).rightJustified(16, u'0');
        // Bits 6 to 7 come from the lead and 10 to 11 from the continuation byte, with the two
        // cleared marker bits between them skipped. For 0329 the bits are 0000001100101001, so the
        // digits are 0000 = 0 and 11 + 10 = E. The last digit, 9, is copied because the mask does
        // not touch the low four bits: 0E9 is é.
        const QString cp =
            BinToHex(bin.mid(2, 4)) + BinToHex(bin.mid(6, 2) + bin.mid(10, 2)) + hex.right(1);
        return static_cast<char16_t>(cp.toInt(nullptr, 16));
    }
    const QString hex = tail.left(9).remove(u'%');
    const int v = hex.toInt(nullptr, 16) & 0xF3F3F;
    // Shifting drops the last digit and 0xFFF drops the lead's, since both are copied from hex
    // below. What remains fits in ten bits: E4B8AD masks to 4382D, which leaves 382, or
    // 1110000010.
    const QString bin = DecToBase((v >> 4) & 0xFFF, 2).rightJustified(10, u'0');
    // For E4B8AD this joins 4, 1110 = E, 00 + 10 = 2 and D into 4E2D, which is 中.
    const QString cp = hex.mid(1, 1) + BinToHex(bin.mid(0, 4)) +
                       BinToHex(bin.mid(4, 2) + bin.mid(8, 2)) + hex.right(1);
    return static_cast<char16_t>(cp.toInt(nullptr, 16));
}

QString hexByte(int b, bool lower) {
    const QString s = QString::number(b, 16).rightJustified(2, u'0');
    return lower ? s.toLower() : s.toUpper();
}

// A lead byte keeps its letter upper case; only its second digit may be lower.
QString leadByte(int b, bool lower) { return hexByte(b, false).left(1) + hexByte(b, lower).mid(1); }

}  // namespace

TEST(Utf8Codec, EncodesEachRangeOfCodeUnits) {
    struct Case {
        QString text;
        QString encoded;
    };
    // 7F is the last unit left as it is, 80 to 7FF take two bytes, and 800 starts three. A
    // surrogate pair is encoded as two separate units, so it yields six bytes instead of the four
    // of standard UTF-8. "%" is not escaped, so a text that already holds something like "%C3%A9"
    // does not survive a round trip.
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("é"), QStringLiteral("%C3%A9")},
        {QStringLiteral("中"), QStringLiteral("%E4%B8%AD")},
        {QStringLiteral("Ж"), QStringLiteral("%D0%96")},
        {units({0x7F}), units({0x7F})},
        {units({0x80}), QStringLiteral("%C2%80")},
        {units({0x7FF}), QStringLiteral("%DF%BF")},
        {units({0x800}), QStringLiteral("%E0%A0%80")},
        {units({0xFFFF}), QStringLiteral("%EF%BF%BF")},
        {QStringLiteral("a b&c=d%e"), QStringLiteral("a b&c=d%e")},
        {QStringLiteral("你好abc"), QStringLiteral("%E4%BD%A0%E5%A5%BDabc")},
        {units({0xD83D, 0xDE00}), QStringLiteral("%ED%A0%BD%ED%B8%80")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.encoded));
        EXPECT_EQ(UTF8Encode(c.text), c.encoded);
    }
}

TEST(Utf8Codec, DecodesCompleteSequences) {
    struct Case {
        QString encoded;
        QString text;
    };
    // Decoding is lenient: a lone surrogate and the overlong C0 80 are accepted, and the hex
    // letters after the lead's first digit may be lower case. In the last case C3 serves as a
    // continuation byte: E4 gives 4000, B8 gives E00 and C3 gives 3, together 4E03, and the "%A9"
    // left over has no lead byte and stays.
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("%E4%BD%A0%E5%A5%BDabc"), QStringLiteral("你好abc")},
        {QStringLiteral("abc%C3%A9def"), QStringLiteral("abcédef")},
        {QStringLiteral("%D0%96"), QStringLiteral("Ж")},
        {QStringLiteral("%E0%A0%80"), units({0x800})},
        {QStringLiteral("%E4%b8%ad"), QStringLiteral("中")},
        {QStringLiteral("%C3%a9"), QStringLiteral("é")},
        {QStringLiteral("%ED%A0%BD%ED%B8%80"), units({0xD83D, 0xDE00})},
        {QStringLiteral("%ED%A0%BD"), units({0xD83D})},
        {QStringLiteral("%C0%80"), units({0})},
        // Continuation bytes are not checked beyond being hex: the low six bits count.
        {QStringLiteral("%E4%B8%C3%A9"), units({0x4E03}) + QStringLiteral("%A9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.encoded));
        EXPECT_EQ(UTF8Decode(c.encoded), c.text);
    }
}

TEST(Utf8Codec, TakesWhatItDoesNotAcceptLiterally) {
    struct Case {
        QString encoded;
        QString text;
    };
    // Besides cut or malformed sequences, three well-formed kinds stay literal: a lower-case lead
    // letter, an escaped ASCII byte such as "%41", and a four-byte sequence led by F0.
    const Case cases[] = {
        {QStringLiteral("%"), QStringLiteral("%")},
        {QStringLiteral("100%"), QStringLiteral("100%")},
        {QStringLiteral("%E4%B8"), QStringLiteral("%E4%B8")},
        {QStringLiteral("%E4%B8%A"), QStringLiteral("%E4%B8%A")},
        {QStringLiteral("%C3"), QStringLiteral("%C3")},
        {QStringLiteral("%C3%A"), QStringLiteral("%C3%A")},
        {QStringLiteral("%zz"), QStringLiteral("%zz")},
        {QStringLiteral("%e4%b8%ad"), QStringLiteral("%e4%b8%ad")},
        {QStringLiteral("%c3%a9"), QStringLiteral("%c3%a9")},
        {QStringLiteral("%41"), QStringLiteral("%41")},
        {QStringLiteral("%C3A9"), QStringLiteral("%C3A9")},
        {QStringLiteral("%C%3A9"), QStringLiteral("%C%3A9")},
        {QStringLiteral("%CG%A9"), QStringLiteral("%CG%A9")},
        {QStringLiteral("%C3%G9"), QStringLiteral("%C3%G9")},
        {QStringLiteral("%F0%9F%98%80"), QStringLiteral("%F0%9F%98%80")},
        // After a literal "%" decoding resumes at the next character.
        {QStringLiteral("%%C3%A9"), QStringLiteral("%é")},
        {QStringLiteral("%E4é%C3%A9"), QStringLiteral("%E4éé")},
        {QStringLiteral("%中%C3%A9"), QStringLiteral("%中é")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.encoded));
        EXPECT_EQ(UTF8Decode(c.encoded), c.text);
    }
}

TEST(Utf8Codec, NeverReadsPastTheEndOfTheText) {
    // Views onto the front of a complete sequence: the characters after the
    // view's end are there in memory and must not be used.
    static const char16_t buffer[] = u"%E4%B8%AD%C3%A9";
    // A three-byte sequence takes nine characters, so lengths 1 to 8 all cut it short.
    for (qsizetype len = 1; len < 9; ++len) {
        // fromRawData wraps the buffer without copying or adding a terminator, so a decoder that
        // looks too far would find the real digits and produce 中.
        const QString cut = QString::fromRawData(reinterpret_cast<const QChar*>(buffer), len);
        SCOPED_TRACE(show(cut));
        EXPECT_EQ(UTF8Decode(cut), QString(cut.constData(), cut.size()));  // taken literally
    }
    // The first nine characters are now complete and 1 to 5 of the next six follow. Lengths 9 and
    // 15 are left out because they cut nothing.
    for (qsizetype len = 10; len < 15; ++len) {
        const QString cut = QString::fromRawData(reinterpret_cast<const QChar*>(buffer), len);
        SCOPED_TRACE(show(cut));
        EXPECT_EQ(UTF8Decode(cut), QStringLiteral("中") + cut.mid(9));
    }
}

TEST(Utf8Codec, EveryCodeUnitComesBackUnchanged) {
    // The counter is an int because a char16_t would wrap after 0xFFFF and the loop would not end.
    // Lone surrogates, the null character and a single "%" are all in the range.
    for (int u = 0; u <= 0xFFFF; ++u) {
        const QString one(QChar(static_cast<char16_t>(u)));
        const QString back = UTF8Decode(UTF8Encode(one));
        // ASSERT stops at the first bad unit instead of printing up to 65536 failures.
        ASSERT_EQ(back, one) << "code unit " << u;
    }
    // The "%" is followed by a blank, so it cannot be mistaken for the start of a sequence when
    // read back.
    const QString mixed =
        QStringLiteral("状态 status #话题# 😀 ok 100% €") + units({0xDBFF, 0xDFFF});
    EXPECT_EQ(UTF8Decode(UTF8Encode(mixed)), mixed);
}

TEST(Utf8Codec, DecodingAgreesWithTheStepsThroughBinaryTexts) {
    for (int lead = 0xC0; lead <= 0xDF; ++lead) {
        for (int cont = 0; cont <= 0xFF; ++cont) {
            // The remainders vary the letter case along with the byte, so mixed spellings are
            // covered without another loop.
            const QString seq =
                u'%' + leadByte(lead, cont % 3 == 0) + u'%' + hexByte(cont, cont % 2 == 1);
            ASSERT_EQ(UTF8Decode(seq), QString(QChar(decodeThroughText(seq)))) << show(seq);
        }
    }
    // The third byte is sampled to keep the run short: 16 leads by 256 second bytes by 10 values
    // are 40960 decodes. Values outside 80 to BF belong here, since the low six bits count
    // whatever the top two are.
    const int seconds[] = {0x00, 0x3F, 0x40, 0x7F, 0x80, 0x9A, 0xBF, 0xC0, 0xE5, 0xFF};
    for (int lead = 0xE0; lead <= 0xEF; ++lead) {
        for (int cont1 = 0; cont1 <= 0xFF; ++cont1) {
            for (int cont2 : seconds) {
                const QString seq = u'%' + leadByte(lead, lead % 2 == 1) + u'%' +
                                    hexByte(cont1, false) + u'%' + hexByte(cont2, true);
                ASSERT_EQ(UTF8Decode(seq), QString(QChar(decodeThroughText(seq)))) << show(seq);
            }
        }
    }
}

TEST(NumberTexts, DecToBase) {
    struct Case {
        qint32 n;
        qint16 base;
        QString text;
    };
    // A negative number is written as a minus sign and the digits of its magnitude, not as two's
    // complement. Digits run on to Z, which base 36 needs.
    const Case cases[] = {
        {0, 16, QStringLiteral("0")},
        {10, 16, QStringLiteral("A")},
        {26, 16, QStringLiteral("1A")},
        {255, 16, QStringLiteral("FF")},
        {10, 2, QStringLiteral("1010")},
        {1, 2, QStringLiteral("1")},
        {0, 2, QStringLiteral("0")},
        {35, 36, QStringLiteral("Z")},
        {36, 36, QStringLiteral("10")},
        {INT_MAX, 16, QStringLiteral("7FFFFFFF")},
        {INT_MAX, 2, QString(31, u'1')},
        {-26, 16, QStringLiteral("-26")},
        // No digits of its own below base 2: the decimal text, never a hang or a crash.
        {26, 1, QStringLiteral("26")},
        {26, 0, QStringLiteral("26")},
        {26, -16, QStringLiteral("26")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " base " << c.base);
        EXPECT_EQ(DecToBase(c.n, c.base), c.text);
    }
}

TEST(NumberTexts, BinToDecAndBinToHex) {
    struct Case {
        QString bits;
        QString dec;
        QString hex;
    };
    // BinToHex groups bits by four from the left and reads a short last group as a number of its
    // own: "10000" splits into 1000 and 0 and gives "80", while BinToDec gives 16. Callers who
    // want the usual value must pad to a multiple of four first, as decodeThroughText() does. A
    // character other than 0 or 1 counts as a zero bit, and lengths beyond 64 bits must not
    // overflow.
    const Case cases[] = {
        {QStringLiteral("1010"), QStringLiteral("10"), QStringLiteral("A")},
        {QString(), QStringLiteral("0"), QString()},
        {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")},
        {QStringLiteral("11111010"), QStringLiteral("250"), QStringLiteral("FA")},
        {QStringLiteral("110"), QStringLiteral("6"), QStringLiteral("6")},
        {QStringLiteral("10000"), QStringLiteral("16"), QStringLiteral("80")},
        {QStringLiteral("111111111"), QStringLiteral("511"), QStringLiteral("FF1")},
        {QStringLiteral("1x1"), QStringLiteral("5"), QStringLiteral("5")},
        {QString(64, u'1'), QStringLiteral("18446744073709551615"), QString(16, u'F')},
        {QString(65, u'1'), QStringLiteral("36893488147419103231"),
         QString(16, u'F') + QStringLiteral("1")},
        {u'1' + QString(99, u'0'), QStringLiteral("633825300114114700748351602688"),
         QStringLiteral("8") + QString(24, u'0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.bits));
        EXPECT_EQ(BinToDec(c.bits), c.dec);
        EXPECT_EQ(BinToHex(c.bits), c.hex);
    }
}
