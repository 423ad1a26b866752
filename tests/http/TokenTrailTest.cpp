// The token's way through the log: which token each call carried, which
// token a token request brought, and what had become of the token of a call
// the platform refused.
#include <gtest/gtest.h>

#include "http/TokenTrail.h"

namespace {

using Rows = QList<std::shared_ptr<const ExchangeRecord>>;

// Every clock time in the expected sentences is an offset from this moment: 60 seconds in reads
// 10:01:00, and a token issued at offset 0 for 3600 seconds runs until 11:00:00. Moving it means
// rewriting those sentences.
const QDateTime kT0(QDate(2027, 1, 2), QTime(10, 0, 0));
const QString kGrantUrl = QStringLiteral(
    "http://127.0.0.1:9/oauth2/access_token?client_id=1&client_secret=S&grant_type=%1&code=C");

// Builds the record of a token request. Its address holds no access_token, so a token can only
// come out of the answer. The action text matters, because the sentences checked below quote it as
// the source of the token, while the grant type stays the same even for a refresh.
ExchangeRecord grant(const char* action, int secondsIn, const char* answer, int status = 200) {
    ExchangeRecord r;
    r.action = QString::fromUtf8(action);
    r.method = "POST";
    r.url = kGrantUrl.arg(QStringLiteral("authorization_code"));
    r.startedAt = kT0.addSecs(secondsIn);
    r.status = status;
    r.answer = KeptBytes::keep(answer, 1000);
    return r;
}

// Builds the record of an ordinary call. The default answer names the token as the fault, which is
// what makes a 400 count as a refusal for the token; a case about some other fault has to pass its
// own answer.
ExchangeRecord call(const QString& token, int secondsIn, int status,
                    const char* answer = R"({"error":"invalid_access_token"})") {
    ExchangeRecord r;
    r.action = "测试结果";
    r.method = "GET";
    // The token goes into the address as it stands, so a caller must pass it already
    // percent-encoded, as with TOK%2B1 for TOK+1.
    r.url = QStringLiteral("http://127.0.0.1:9/2/t/home_timeline.json?access_token=%1&count=3")
                .arg(token);
    r.startedAt = kT0.addSecs(secondsIn);
    r.status = status;
    r.answer = KeptBytes::keep(answer, 1000);
    return r;
}

// The expected texts are built with the same fingerprint function the code under test uses, so
// they do not depend on which eight characters it yields.
QString fp(const char* token) { return TokenTrail::fingerprint(QString::fromUtf8(token)); }

TEST(TokenTrailTest, FingerprintsAreShortStableAndRevealNothing) {
    const QString a = fp("2.00TOKENAAAA");
    EXPECT_EQ(a.size(), 8);
    EXPECT_EQ(a, fp("2.00TOKENAAAA"));
    // A change in the last letter alone has to give another fingerprint, or two similar tokens
    // could not be told apart in the log.
    EXPECT_NE(a, fp("2.00TOKENAAAB"));
    EXPECT_FALSE(a.contains(QStringLiteral("TOKEN")));
    // No token gives no fingerprint, which is why a record without a token gets an empty tag
    // further down.
    EXPECT_EQ(fp(""), QString());
}

TEST(TokenTrailTest, TheTokenARequestCarriedWhereverItWent) {
    // The address holds the encoded form and the expected token is TOK+1, so the value must be
    // decoded before it is fingerprinted. Otherwise the same token would get different
    // fingerprints in an address and in a header.
    ExchangeRecord inUrl = call("TOK%2B1", 0, 200);
    ExchangeRecord inForm;
    inForm.method = "POST";
    inForm.requestContentType = "application/x-www-form-urlencoded";
    LoggedPiece piece;
    piece.bytes = KeptBytes::keep("status=hi&access_token=TOK2", 100);
    inForm.body = {piece};
    ExchangeRecord inPart;
    inPart.multipart = true;
    LoggedPart part;
    part.name = "access_token";
    part.text = "TOK3";
    inPart.parts = {part};
    ExchangeRecord inHeader;
    inHeader.requestHeaders = {{"Authorization", "OAuth2 TOK4"}};
    ExchangeRecord bearer;
    // The header name is in lower case here and capitalised in the record above; both must be
    // recognised, as HTTP header names ignore case.
    bearer.requestHeaders = {{"authorization", "Bearer TOK5"}};
    // The parameter is present but its value is empty, which has to read the same as carrying no
    // token.
    ExchangeRecord none = call("", 0, 200);
    ExchangeRecord formWithoutType = inForm;  // a body not sent as a form is not read as one
    formWithoutType.requestContentType = "text/plain";
    const struct {
        const char* what;
        // A reference, so the table copies no record; the records above must stay alive and
        // unchanged while the cases run.
        const ExchangeRecord& record;
        const char* token;
    } cases[] = {
        {"address", inUrl, "TOK+1"},
        {"form", inForm, "TOK2"},
        {"part", inPart, "TOK3"},
        {"OAuth2 header", inHeader, "TOK4"},
        {"Bearer header", bearer, "TOK5"},
        {"empty", none, ""},
        {"not a form", formWithoutType, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TokenTrail::carriedToken(c.record).toStdString(), c.token);
        const QString tag = TokenTrail::tag(c.record);
        // The dereference looks at the first character of the expected token: an empty string
        // means that no tag at all is expected, not a tag with an empty fingerprint.
        EXPECT_EQ(tag, *c.token ? QStringLiteral("令牌 #") + fp(c.token) : QString());
    }
    const ExchangeRecord issued = grant("授权", 0, R"({"access_token":"TOKA","expires_in":60})");
    qint64 expires = 0;
    // The lifetime comes back through the pointer, in the seconds the answer states. It starts at
    // 0 so that a lifetime left unset would fail the check for 60.
    EXPECT_EQ(TokenTrail::issuedToken(issued, &expires), QStringLiteral("TOKA"));
    EXPECT_EQ(expires, 60);
    // A token request is tagged with the token it brought, under a different word from the one
    // used for a token that a call carried.
    EXPECT_EQ(TokenTrail::tag(issued), QStringLiteral("取得 #") + fp("TOKA"));
}

TEST(TokenTrailTest, WhichCallsWereRefusedForTheirToken) {
    // The record still holds the default answer that blames the token, so the expected false has
    // to come from the status 0 or the failure text, not from the answer.
    ExchangeRecord failed = call("A", 0, 0);
    failed.failure = "Couldn't connect to server";
    // A 401 counts whatever the token, and a 400 only when its answer names the token. The token
    // request fails with a 401 too, yet does not count, since it carried no access token that
    // could be refused.
    const struct {
        const char* what;
        ExchangeRecord record;
        bool refused;
    } cases[] = {
        {"401", call("A", 0, 401), true},
        {"400 naming the token", call("A", 0, 400), true},
        {"400 for something else", call("A", 0, 400, R"({"error":"text_empty"})"), false},
        {"200", call("A", 0, 200, "{}"), false},
        {"a token request", grant("授权", 0, R"({"error":"invalid_grant"})", 401), false},
        {"no answer", failed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TokenTrail::refusedForToken(c.record), c.refused);
    }
}

TEST(TokenTrailTest, ARefusedCallSaysWhatBecameOfItsToken) {
    // 10:00 授权 brings TOKA for an hour; 10:01 刷新授权 brings TOKB for an hour;
    // 10:03 a second 授权 with a used code brings nothing.
    Rows rows;
    // Numbers the rows from 1 in the order they are added and returns the shared row, so that a
    // case can later pass the very record that stands in the list.
    const auto add = [&rows](ExchangeRecord r) {
        r.id = rows.size() + 1;
        rows.append(std::make_shared<const ExchangeRecord>(std::move(r)));
        return rows.last();
    };
    add(grant("授权", 0, R"({"access_token":"TOKA","expires_in":3600})"));
    // Added before the refresh although it starts later, at 10:02:00 against 10:01:00, so row
    // order and clock order differ here.
    const auto replaced = add(call("TOKA", 120, 401));
    // The lifetime is a string this time, and the expected 11:01:00 shows that it must be read
    // just like the number in the first answer.
    add(grant("刷新授权", 60, R"({"access_token":"TOKB","expires_in":"3600"})"));
    const auto withReplaced = add(call("TOKA", 150, 401));
    const auto currentButRefused = add(call("TOKB", 160, 401));
    const auto unknown = add(call("TOKX", 170, 401));
    // Starts at 10:01:00 plus 3600 seconds, which is 11:01:00, the very second the lifetime ends.
    // That second already counts as expired.
    const auto expired = add(call("TOKB", 60 + 3600, 401));
    add(grant("授权", 180, R"({"error":"invalid_grant"})", 400));
    const auto emptied = add(call("", 190, 401));
    const QString a = QStringLiteral("#") + fp("TOKA");
    const QString b = QStringLiteral("#") + fp("TOKB");
    const struct {
        const char* what;
        std::shared_ptr<const ExchangeRecord> row;
        // The token the program holds at the time of asking. It is handed to the check separately
        // from the rows, so a case can pair an old call with any later state.
        QString current;
        QString says;
    } cases[] = {
        {"before the refresh, now empty", replaced, "",
         QStringLiteral("这次调用用的是令牌 %1（10:00:00 由“授权”取得），有效至 11:00:00；程序现在"
                        "没有令牌，它已被清空。")
             .arg(a)},
        {"after the refresh", withReplaced, "TOKB",
         QStringLiteral("这次调用用的是令牌 %1（10:00:00 由“授权”取得），它已在 10:01:00 被“刷新授"
                        "权”换成令牌 %2。")
             .arg(a, b)},
        {"still the current token", currentButRefused, "TOKB",
         QStringLiteral("这次调用用的是令牌 %1（10:01:00 由“刷新授权”取得），有效至 11:01:00；它仍"
                        "是程序现在的令牌，平台却不认它。")
             .arg(b)},
        {"not from this run", unknown, "TOKB",
         QStringLiteral("这次调用用的是令牌 #%1（不是本次运行取得的，可能读自设置文件）；程序现在的"
                        "令牌是 %2。")
             .arg(fp("TOKX"), b)},
        {"expired", expired, "TOKB",
         QStringLiteral(
             "这次调用用的是令牌 %1（10:01:00 由“刷新授权”取得），它已于 11:01:00 过期。")
             .arg(b)},
        {"emptied by a second 授权", emptied, "",
         QStringLiteral("这次调用没有带令牌：10:03:00 的“授权”没有拿到令牌，令牌被清空了。")},
    };
    // Before any token came, an empty token was never emptied.
    Rows early;
    ExchangeRecord refusedGrant = grant("授权", 0, R"({"error":"invalid_grant"})", 400);
    // These rows are not built through the helper above, so their ids are set by hand, again
    // rising from 1.
    refusedGrant.id = 1;
    early.append(std::make_shared<const ExchangeRecord>(refusedGrant));
    ExchangeRecord first = call("", 10, 401);
    first.id = 2;
    EXPECT_EQ(TokenTrail::fate(early, first, QString()),
              QStringLiteral("这次调用没有带令牌：本次运行还没有取得过令牌。"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TokenTrail::fate(rows, *c.row, c.current).toStdString(), c.says.toStdString());
        // Each token in this test begins with TOK, so this one search shows that a sentence gives
        // fingerprints and never a token itself.
        EXPECT_FALSE(TokenTrail::fate(rows, *c.row, c.current).contains(QStringLiteral("TOK")));
    }
}

}  // namespace
