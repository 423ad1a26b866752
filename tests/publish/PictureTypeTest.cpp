/*
 * Pins that the picture type is whatever follows the last dot of the whole path, case kept and
 * folders ignored, so a path without a dot comes back whole.
 */
#include "publish/PictureType.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureType, PartAfterTheLastDot) {
    const std::pair<QString, QString> cases[] = {
        {"C:\\pics\\cat.PNG", "PNG"},
        {"C:\\a.b\\photo", "b\\photo"},
        {"C:\\pics\\photo", "C:\\pics\\photo"},
        {"/home/u/pics/x.tar.gz", "gz"},
        {"/home/u/name.", ""},
        {"", ""},
        {QStringLiteral("/图片/猫.jpg"), "jpg"},
    };
    for (const auto& [path, type] : cases) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(Publish::pictureTypeOf(path), type);
    }
}

}  // namespace
