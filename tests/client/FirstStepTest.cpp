// The first-step sentence: which platforms count as this machine's, and the
// step named for each stage of the walk.
#include <gtest/gtest.h>

#include "client/FirstStep.h"

namespace {

TEST(FirstStepTest, OnlyALoopbackAuthorizationPageIsALocalPlatform) {
    const struct {
        const char* url;
        bool local;
    } cases[] = {
        {"http://127.0.0.1:8460/oauth2/authorize", true},
        {"http://127.5.6.7/oauth2/authorize", true},
        {"https://[::1]:9000/oauth2/authorize", true},
        {"http://LocalHost:8460/oauth2/authorize", true},
        {"https://api.quillo.example/oauth2/authorize", false},
        {"http://127.0.0.1.example.com/oauth2/authorize", false},
        {"http://10.0.0.1:8460/oauth2/authorize", false},
        {"http://1127.0.0.1/oauth2/authorize", false},
        {"file:///127.0.0.1/authorize", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstStep::isLocalPlatform(QString::fromLatin1(c.url)), c.local) << c.url;
}

TEST(FirstStepTest, NamesTheNextStepUntilACallIsMade) {
    using P = FirstStep::Progress;
    const struct {
        const char* stage;
        P progress;
        const char* names;  // the control the sentence sends the user to; empty: no sentence
    } cases[] = {
        {"nothing yet", P{}, "“登录”"},
        {"code taken", P{true, false, false}, "“授权”"},
        {"token given", P{true, true, false}, "“测试结果”"},
        {"token from an earlier run", P{false, true, false}, "“发Quillo”"},
        {"a call answered", P{true, true, true}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        const QString hint = FirstStep::hint(true, c.progress);
        EXPECT_TRUE(hint.contains(QString::fromUtf8(c.names))) << hint.toStdString();
        EXPECT_EQ(hint.isEmpty(), *c.names == 0);
        EXPECT_LE(hint.size(), 60);  // one short sentence
        // Against any other platform nothing is said at any stage.
        EXPECT_EQ(FirstStep::hint(false, c.progress), QString());
    }
}

}  // namespace
