/*
 * Pins the parameters built for a post. With a picture there is a pic entry followed by a status
 * entry, without one just the status. The dictionary is copied into a list of pairs first, so the
 * comparison covers order as well as content.
 */
#include "publish/PublishDictionary.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPair>

namespace {

using Entries = QList<QPair<QString, QString>>;

// Reading by index keeps the entries in their stored order, duplicates included.
Entries entriesOf(const ParamDict& dict) {
    Entries entries;
    for (qsizetype i = 0; i < dict.count(); ++i) entries.append({dict.key(i), dict.item(i)});
    return entries;
}

struct PublishCase {
    const char* name;
    bool withPicture;
    QString type, location, status;
    Entries entries;
};

TEST(PublishDictionary, PictureThenStatusOrStatusAlone) {
    // Picture posts use three fields joined by |, as in pic|jpg|C:\p\x.jpg, and keep the status as
    // typed after txt|raw|. Otherwise the status has no prefix and its non-ASCII characters are
    // escaped, café becoming caf%C3%A9, while ASCII stays, even % and &. Some of those rows still
    // fill in type and location to show that they are ignored.
    const PublishCase cases[] = {
        {"picture",
         true,
         "jpg",
         "C:\\p\\x.jpg",
         "hello",
         {{"pic", "pic|jpg|C:\\p\\x.jpg"}, {"status", "txt|raw|hello"}}},
        {"picture keeps the status as typed",
         true,
         "png",
         "/tmp/a.png",
         QStringLiteral("café a&b"),
         {{"pic", "pic|png|/tmp/a.png"}, {"status", QStringLiteral("txt|raw|café a&b")}}},
        {"picture with empty boxes", true, "", "", "", {{"pic", "pic||"}, {"status", "txt|raw|"}}},
        {"no picture, encoded",
         false,
         "jpg",
         "C:\\p\\x.jpg",
         QStringLiteral("café"),
         {{"status", "caf%C3%A9"}}},
        {"no picture, ASCII unescaped", false, "", "", "a&b=c+d%20", {{"status", "a&b=c+d%20"}}},
        {"no picture, Chinese",
         false,
         "",
         "",
         QStringLiteral("你好"),
         {{"status", "%E4%BD%A0%E5%A5%BD"}}},
        {"no picture, empty status", false, "", "", "", {{"status", ""}}},
    };
    for (const PublishCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            entriesOf(Publish::buildPublishDictionary(c.withPicture, c.type, c.location, c.status)),
            c.entries);
    }
}

}  // namespace
