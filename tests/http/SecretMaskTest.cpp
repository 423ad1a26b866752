// Every way a secret can sit in a logged exchange, masked.
#include <gtest/gtest.h>

#include "http/SecretMask.h"

namespace {

// Masking replaces the value alone; the key's spelling, the order of parameters and the text
// around them stay, so a log still shows what was sent.
TEST(SecretMaskTest, AddressesFormsHeadersAndJson) {
    EXPECT_EQ(SecretMask::url("http://h/t?grant_type=a&code=C1&client_secret=S1&x=1"),
              "http://h/t?grant_type=a&code=***&client_secret=***&x=1");
    // Keys match in any case, and an empty value stays empty instead of turning into stars.
    EXPECT_EQ(SecretMask::formBody("access_token=T1&status=a b&CODE=c&code="),
              "access_token=***&status=a b&CODE=***&code=");
    EXPECT_EQ(SecretMask::headerLine("Authorization: OAuth2 T2"), "Authorization: OAuth2 ***");
    // With no scheme word such as OAuth2 to keep, the whole value is masked, and a space is put
    // after the colon.
    EXPECT_EQ(SecretMask::headerLine("authorization:T3"), "authorization: ***");
    EXPECT_EQ(SecretMask::headerLine("Location: http://h/cb?code=C4"),
              "Location: http://h/cb?code=***");
    EXPECT_EQ(SecretMask::headerLine("Content-Type: text/plain"), "Content-Type: text/plain");
    EXPECT_EQ(SecretMask::headerLine("GET /t?access_token=T9&x=http://a HTTP/1.1"),
              "GET /t?access_token=***&x=http://a HTTP/1.1");
    // A number under a secret key becomes the quoted "***", while the word code as a value is left
    // alone.
    EXPECT_EQ(SecretMask::jsonText(R"({"access_token" : "T5","uid":"1","code":12,"n":"code"})"),
              R"({"access_token" : "***","uid":"1","code":"***","n":"code"})");
    // Escaped quotes must not end a string: the key-like text inside "a" is only data, and masking
    // T\"6 up to the first quote would leave the 6 visible.
    EXPECT_EQ(SecretMask::jsonText(R"({"a":"x\"access_token\":\"y","access_token":"T\"6"})"),
              R"({"a":"x\"access_token\":\"y","access_token":"***"})");
    EXPECT_EQ(SecretMask::text(QStringLiteral("见 http://h/?access_token=T7 与 {\"code\":\"C8\"}")),
              QStringLiteral("见 http://h/?access_token=*** 与 {\"code\":\"***\"}"));
}

}  // namespace
