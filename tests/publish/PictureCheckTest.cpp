/*
 * Runs checkPictureReadable against real files in a temporary directory: it returns quietly for a
 * readable file and throws PictureFileError for the others. writeFile prepares the inputs, and
 * refusal turns the expected throw into a message the tests can inspect.
 */
#include "publish/PictureCheck.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "publish/PictureFileError.h"

namespace {

class PictureCheckTest : public testing::Test {
protected:
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // Not ASSERT_TRUE, because gtest's fatal checks need a function that returns void. The
        // file is closed, and its bytes flushed, when it goes out of scope on return.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The message of the error thrown for path, or a failure when none is thrown.
    static QString refusal(const QString& path) {
        try {
            Publish::checkPictureReadable(path);
        } catch (const PictureFileError& e) {
            EXPECT_EQ(e.path(), path);
            return e.message();
        }
        ADD_FAILURE() << "accepted " << path.toStdString();
        return {};
    }

    QTemporaryDir m_dir;
};

// Only readability matters, not content: a bare PNG signature and an empty .jpg both pass.
TEST_F(PictureCheckTest, ReadableFilesPass) {
    EXPECT_NO_THROW(Publish::checkPictureReadable(writeFile("cat.png", "\x89PNG\r\n")));
    EXPECT_NO_THROW(Publish::checkPictureReadable(writeFile(QStringLiteral("猫 1.jpg"), "")));
}

TEST_F(PictureCheckTest, MissingOrNotAFileIsRefusedNamingIt) {
    // The folder is named like a picture, so a check of the extension alone would wrongly accept
    // it.
    const QString folder = m_dir.filePath("pics.png");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString missing = m_dir.filePath("missing.jpg");
    for (const QString& path : {missing, folder}) {
        SCOPED_TRACE(path.toStdString());
        const QString message = refusal(path);
        EXPECT_TRUE(message.startsWith(QStringLiteral("无法读取图片文件：")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(path));
    }
    EXPECT_FALSE(refusal("").isEmpty());
}

TEST_F(PictureCheckTest, FileWithoutReadPermissionIsRefused) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its permissions";
    const QString path = writeFile("locked.jpg", "x");
    // The file exists and is a regular one, so lack of read permission is the only reason left to
    // refuse it.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    EXPECT_TRUE(refusal(path).contains(path));
}

}  // namespace
