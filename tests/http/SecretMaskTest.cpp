// Every way a secret can sit in a logged exchange, masked.
#include <gtest/gtest.h>

#include "http/SecretMask.h"

namespace {

TEST(SecretMaskTest, AddressesFormsHeadersAndJson) {
    // Only the values go; names, order and the other parameters stay readable.
    EXPECT_EQ(SecretMask::url("http://h/t?grant_type=a&code=C1&client_secret=S1&x=1"),
              "http://h/t?grant_type=a&code=***&client_secret=***&x=1");
    // Names match in any letter case and keep their spelling. An empty value stays empty, so the
    // log still shows that nothing was sent.
    EXPECT_EQ(SecretMask::formBody("access_token=T1&status=a b&CODE=c&code="),
              "access_token=***&status=a b&CODE=***&code=");
    EXPECT_EQ(SecretMask::headerLine("Authorization: OAuth2 T2"), "Authorization: OAuth2 ***");
    // Without a scheme word the whole value is masked, and a space is put after the colon.
    EXPECT_EQ(SecretMask::headerLine("authorization:T3"), "authorization: ***");
    EXPECT_EQ(SecretMask::headerLine("Location: http://h/cb?code=C4"),
              "Location: http://h/cb?code=***");
    EXPECT_EQ(SecretMask::headerLine("Content-Type: text/plain"), "Content-Type: text/plain");
    // In a request line the masking ends before the space, so the protocol version survives.
    EXPECT_EQ(SecretMask::headerLine("GET /t?access_token=T9&x=http://a HTTP/1.1"),
              "GET /t?access_token=***&x=http://a HTTP/1.1");
    // "code" as a value is no name, and the number under it stays.
    EXPECT_EQ(SecretMask::jsonText(R"({"access_token" : "T5","uid":"1","code":12,"n":"code"})"),
              R"({"access_token" : "***","uid":"1","code":12,"n":"code"})");
    // Escaped quotes do not end a string: the lookalike name inside "a" is left alone, and T\"6 is
    // masked in full.
    EXPECT_EQ(SecretMask::jsonText(R"({"a":"x\"access_token\":\"y","access_token":"T\"6"})"),
              R"({"a":"x\"access_token\":\"y","access_token":"***"})");
    // Free text may hold both forms at once; the address ends at the space.
    EXPECT_EQ(SecretMask::text(QStringLiteral("见 http://h/?access_token=T7 与 {\"code\":\"C8\"}")),
              QStringLiteral("见 http://h/?access_token=*** 与 {\"code\":\"***\"}"));
}

// Every secret name hides a string value; a number, true, null, an object or
// an array under such a name is no secret and stays as it came.
TEST(SecretMaskTest, JsonMasksStringValuesOfEverySecretNameOnly) {
    // Layout between name and value, line breaks included, is kept.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {R"({"error":"invalid_grant","code":21327,"error_code":21327})",
         R"({"error":"invalid_grant","code":21327,"error_code":21327})"},
        {R"({"refresh_token":"R1","id_token":"eyJ.x.y","Client_Secret":"S"})",
         R"({"refresh_token":"***","id_token":"***","Client_Secret":"***"})"},
        {R"({"app_secret":"A","code":"C","access_token":"T"})",
         R"({"app_secret":"***","code":"***","access_token":"***"})"},
        {R"({"code":-1.5e3,"code":true,"code":null,"code":{"x":1},"code":[2]})",
         R"({"code":-1.5e3,"code":true,"code":null,"code":{"x":1},"code":[2]})"},
        {"{\"code\" :\n \"C\\\"D\", \"n\":1}", "{\"code\" :\n \"***\", \"n\":1}"},
        {R"(["code","access_token"])", R"(["code","access_token"])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(SecretMask::jsonText(c.in), QByteArray(c.out));
    }
}

// The same names in an address, a form body and a header-borne address.
TEST(SecretMaskTest, EverySecretNameInAddressesAndForms) {
    EXPECT_EQ(SecretMask::url("http://h/t?refresh_token=R&id_token=I&App_Secret=A&uid=1"),
              "http://h/t?refresh_token=***&id_token=***&App_Secret=***&uid=1");
    // A form has no types, so a numeric code is masked here, unlike in JSON. refresh_token is
    // masked as a name but not as the value of grant_type.
    EXPECT_EQ(SecretMask::formBody("grant_type=refresh_token&refresh_token=R&code=21327"),
              "grant_type=refresh_token&refresh_token=***&code=***");
    // Parameters after "#" are masked like those after "?".
    EXPECT_EQ(SecretMask::headerLine("Location: http://h/cb#id_token=I&state=s"),
              "Location: http://h/cb#id_token=***&state=s");
}

}  // namespace
