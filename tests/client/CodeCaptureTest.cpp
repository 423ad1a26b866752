/*
 * Feeds page addresses to codeAfterPage, each time with the same code already held, and checks
 * what is held afterwards. There are three outcomes: a code read from the address, an empty text
 * that clears the held code, or the held code unchanged. The lower-case word "code" anywhere in
 * the address decides whether the held code can change at all. Only then does a value after ?code=
 * count.
 */
#include <gtest/gtest.h>

#include "client/CodeCapture.h"

using CodeCapture::codeAfterPage;

namespace {

// Equals no code in the table, so getting it back can only mean that the held code was kept.
const QString kStale = QStringLiteral("stale_code_from_setting");
const QString kRoot = QStringLiteral("http://127.0.0.1:8460");

TEST(CodeCapture, CodeAfterEachCompletedPage) {
    const QString code32 = QStringLiteral("aZ09bY18cX27dW36eV45fU54gT63hS72");
    // Two different halves show where the cut falls: the first 100 letters are 60 q and 40 R.
    const QString letters120 = QString(60, u'q') + QString(60, u'R');
    const QString redirect = kRoot + QStringLiteral("/oauth2/default.html");
    const struct {
        const char* name;
        QString address;
        QString code;
    } cases[] = {
        {"the authorization page itself clears the code",
         kRoot + "/oauth2/authorize?client_id=3210&response_type=code&redirect_uri=" + redirect,
         ""},
        {"redirect with 32 letters and digits", redirect + "?code=" + code32, code32},
        {"a further parameter is not taken", redirect + "?code=" + code32 + "&state=xyz", code32},
        {"underscores belong to the code", redirect + "?code=ab_12&state=x", "ab_12"},
        {"code after an ampersand clears it", redirect + "?from=app&code=" + code32, ""},
        {"capitals only fail the exact test", redirect + "?CODE=" + code32, kStale},
        {"mixed case fails the exact test", redirect + "?Code=" + code32, kStale},
        {"once \"code\" is anywhere, the pattern ignores case", kRoot + "/barcode?CODE=XY", "XY"},
        {"120 letters give the first 100", redirect + "?code=" + letters120, letters120.left(100)},
        {"a hyphen ends the code", redirect + "?code=ab12-cd34", "ab12"},
        {"a hash ends the code", redirect + "?code=ab12#top", "ab12"},
        {"an empty code clears it", redirect + "?code=&state=1", ""},
        {"\"code\" in the path without the query clears it", kRoot + "/wiki/code/page", ""},
        {"an address without the word keeps the code", QStringLiteral("about:blank"), kStale},
        {"the empty address keeps the code", QString(), kStale},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codeAfterPage(c.address, kStale).toStdString(), c.code.toStdString());
    }
}

}  // namespace
