#include "SettingsFile.h"

#include "settings/Module_ini.h"
#include "settings/SettingsNotices.h"

#include <QStringList>

#include <sys/stat.h>

namespace {

// A settings file that group or others may read loses that at the next write
// once it holds a secret, and the user is told once.
class PrivateFileTest : public SettingsFile {
protected:
    void SetUp() override {
        SettingsFile::SetUp();
        m_told.setHandler([this](const QString& text) { m_notices << text; });
    }

    void chmodFile(mode_t mode) const {
        ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), mode), 0);
    }

    SettingsNotices m_told;
    QStringList m_notices;
};

TEST_F(PrivateFileTest, SecretsInAFileOthersMayReadMakeItPrivateOnce) {
    struct Case {
        const char* name;
        QByteArray file;
        mode_t mode;
        mode_t after;
    };
    const Case cases[] = {
        {"secret, 0666", "[Quillo]\nApp_Secret=s\n", 0666, 0600},
        {"token, 0644", "[Quillo]\naccess_Token=t\n", 0644, 0600},
        {"code, group may read", "[Quillo]\ncode=c\n", 0640, 0600},
        {"secret spelled in other case", "[quillo]\napp_secret=s\n", 0604, 0600},
        {"no secret: mode kept", "[Quillo]\nApp_Key=k\nApp_Secret=\n", 0644, 0644},
        {"secret in another section: mode kept", "[Other]\nApp_Secret=s\n[Quillo]\n", 0644, 0644},
        {"already private", "[Quillo]\nApp_Secret=s\n", 0600, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_notices.clear();
        put(c.file);
        chmodFile(c.mode);
        Module_ini::WriteIniValue("Quillo", "customPicPATH", "/a.png", &m_told);
        EXPECT_EQ(modeOf(path()), c.after);
        EXPECT_EQ(bytes(), c.file + "customPicPATH=/a.png\n");
        ASSERT_EQ(m_notices.size(), c.after != c.mode ? 1 : 0);
        if (!m_notices.isEmpty()) {
            EXPECT_TRUE(m_notices[0].contains(path()));
            EXPECT_TRUE(m_notices[0].contains(QStringLiteral("只有您本人")));
        }
        // Later writes find it private: nothing more to tell.
        Module_ini::WriteIniValue("Quillo", "customPicPATH", "/b.png", &m_told);
        EXPECT_EQ(m_notices.size(), c.after != c.mode ? 1 : 0);
    }
}

// Another reader may take another line than the first: a secret anywhere in a
// line of the key, in any section of the name, counts.
TEST_F(PrivateFileTest, EveryOccurrenceOfASecretCounts) {
    const struct {
        const char* name;
        QByteArray file;
        mode_t after;
    } cases[] = {
        {"second App_Secret line", "[Quillo]\nApp_Secret=\nApp_Secret=s\n", 0600},
        {"second Quillo section", "[Quillo]\nApp_Key=k\n[Other]\nx=1\n[quillo]\naccess_Token=t\n",
         0600},
        {"second section, second line", "[Quillo]\ncode=\n[Quillo]\ncode=\ncode=c\n", 0600},
        {"every occurrence empty", "[Quillo]\nApp_Secret=\n[Quillo]\nApp_Secret=\"\"\n", 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_notices.clear();
        put(c.file);
        chmodFile(0644);
        Module_ini::WriteIniValue("Quillo", "customPicPATH", "/a.png", &m_told);
        EXPECT_EQ(modeOf(path()), c.after);
        EXPECT_EQ(m_notices.size(), c.after == 0644 ? 0 : 1);
    }
}

// A start-up read whose write-back changes no byte still makes the file private,
// and a secret being written is itself a secret held.
TEST_F(PrivateFileTest, WriteThatChangesNoByteAndWriteOfTheSecretItself) {
    put("[Quillo]\nApp_Secret=s\ncode=\n");
    chmodFile(0666);
    EXPECT_EQ(Module_ini::ReadIniValue("Quillo", "code", QString(), &m_told), QString());
    EXPECT_EQ(modeOf(path()), 0600u);
    EXPECT_EQ(bytes(), "[Quillo]\nApp_Secret=s\ncode=\n");
    EXPECT_EQ(m_notices.size(), 1);

    put("[Quillo]\n");
    chmodFile(0644);
    Module_ini::WriteIniValue("Quillo", "access_Token", "t", &m_told);
    EXPECT_EQ(modeOf(path()), 0600u);
    EXPECT_EQ(m_notices.size(), 2);
}

TEST_F(PrivateFileTest, NoticeWaitsForAHandler) {
    m_told.setHandler(nullptr);
    put("[Quillo]\nApp_Secret=s\n");
    chmodFile(0644);
    Module_ini::WriteIniValue("Quillo", "k", "v", &m_told);
    EXPECT_EQ(modeOf(path()), 0600u);
    EXPECT_TRUE(m_notices.isEmpty());
    m_told.setHandler([this](const QString& text) { m_notices << text; });
    EXPECT_EQ(m_notices.size(), 1);
    m_told.setHandler([this](const QString& text) { m_notices << text; });
    EXPECT_EQ(m_notices.size(), 1);
}

}  // namespace
