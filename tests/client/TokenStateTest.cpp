// What the status line says about the token after start-up and after each kind of token answer.
#include <gtest/gtest.h>

#include "client/TokenState.h"
#include "client/clsQuillo.h"

namespace {

const QDateTime kAt(QDate(2026, 12, 22), QTime(9, 0, 0));

TEST(TokenStateTest, StatusLineForEachState) {
    clsQuillo client;
    EXPECT_EQ(TokenState::fromClient(client).statusText(kAt), QStringLiteral("没有令牌"));

    client.c_access_Token = QStringLiteral("2.00abcdefghij123456");
    client.c_expires_in = QStringLiteral("2592000");
    client.c_uid = QStringLiteral("1000000001");
    const TokenState granted =
        TokenState::afterAnswer(TokenState::fromClient(clsQuillo()), client,
                                QStringLiteral(R"({"access_token":"2.00abcdefghij123456"})"), kAt);
    EXPECT_EQ(granted.validUntil(), kAt.addSecs(2592000));
    EXPECT_EQ(granted.statusText(kAt.addSecs(3661)),
              QStringLiteral("令牌 …123456 · 获取于 2026-12-22 09:00:00 · 有效至 2027-01-21 "
                             "09:00:00 · 剩余 29天22小时58分 · uid 1000000001"));
    EXPECT_TRUE(granted.statusText(kAt.addSecs(2592000)).contains(QStringLiteral("已过期")));

    // Read from the settings at start-up: when it came is not known.
    EXPECT_EQ(TokenState::fromClient(client).statusText(kAt),
              QStringLiteral("令牌 …123456 · 读自设置文件，获取时间未知 · 有效期 30天0小时0分 · "
                             "uid 1000000001"));

    // A used code or any other answer without a token: the token in force stays,
    // and so does what the line knew of it (when it came, until when it holds).
    const QString refused = QStringLiteral(
        R"({"error":"invalid_grant","error_code":30003,"error_description":"code已被使用过"})");
    const TokenState kept = TokenState::afterAnswer(granted, client, refused, kAt.addSecs(60));
    EXPECT_EQ(kept.statusText(kAt.addSecs(3661)),
              QStringLiteral("令牌未变：code已被使用过（invalid_grant） · ") +
                  granted.statusText(kAt.addSecs(3661)));
    EXPECT_EQ(kept.validUntil(), granted.validUntil());
    const struct {
        const char* name;
        QString answer;
        QString reason;
    } refusals[] = {
        {"error only", R"({"error":"invalid_client"})", "invalid_client"},
        {"description only", R"({"error_description":"密钥错误"})", QStringLiteral("密钥错误")},
        {"empty token", R"({"access_token":"","uid":"2"})",
         QStringLiteral("平台的回答中没有 access_token")},
        {"not JSON", "<html>", QStringLiteral("平台的回答中没有 access_token")},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(TokenState::afterAnswer(granted, client, r.answer, kAt).statusText(kAt),
                  QStringLiteral("令牌未变：") + r.reason + QStringLiteral(" · ") +
                      granted.statusText(kAt));
    }
    // Without a token before, the line says so after the reason.
    const TokenState none = TokenState::fromClient(clsQuillo());
    EXPECT_EQ(TokenState::afterAnswer(none, clsQuillo(), refused, kAt).statusText(kAt),
              QStringLiteral("令牌未变：code已被使用过（invalid_grant） · 没有令牌"));
}

}  // namespace
