/*
 * Checks the strings a clsQuillo client builds for the platform: the request URL, the form body
 * and the authorize page address, together with FillTemplate, the replace step that the body text
 * is measured against. The client tests set the fields they need and compare the whole result, so
 * a change in order, separator or escaping shows at once. Values go in unencoded in these tests,
 * so a caller that needs encoding has to do it first.
 */
#include <gtest/gtest.h>

#include "client/FillTemplate.h"
#include "client/clsQuillo.h"

namespace {

// Adds the pairs in the order written, which the body tests rely on, because the text follows
// insertion order and not key order.
ParamDict dict(std::initializer_list<std::pair<QString, QString>> entries) {
    ParamDict d;
    for (const auto& [k, v] : entries) d.add(k, v);
    return d;
}

TEST(clsQuillo, RequestUrlRule) {
    const struct {
        const char* name;
        QString baseUrl;
        QString token;
        QString sUrl;
        // When false, sUrl comes back untouched: no template, no token, and a {0} in it stays.
        bool useBaseUrl;
        QString url;
    } cases[] = {
        {"template ending in {0}", "http://api.h/2/{0}", "TOK", "t/add", true,
         "http://api.h/2/t/add?access_token=TOK"},
        {"template going on after {0}", "http://api.h/{0}.json?src=1", "TOK", "t/add", true,
         "http://api.h/t/add?access_token=TOK.json?src=1"},
        {"{0} twice", "http://api.h/{0}/{0}", "T", "p", true,
         "http://api.h/p?access_token=T/p?access_token=T"},
        {"no {0}: path and token are lost", "http://api.h/fixed", "T", "p", true,
         "http://api.h/fixed"},
        {"only {0} exactly: {00} and { 0} are not it", "http://api.h/{00}{ 0}{0}", "T", "p", true,
         "http://api.h/{00}{ 0}p?access_token=T"},
        {"sUrl with ? gets a second ?", "http://api.h/{0}", "T", "p?x=1", true,
         "http://api.h/p?x=1?access_token=T"},
        {"inserted {0} is not filled again", "http://api.h/{0}", "T{0}", "a{0}", true,
         "http://api.h/a{0}?access_token=T{0}"},
        {"empty token", "http://api.h/{0}", "", "p", true, "http://api.h/p?access_token="},
        {"nothing encoded", "http://api.h/{0}", "a b", QStringLiteral("状 态"), true,
         QStringLiteral("http://api.h/状 态?access_token=a b")},
        {"useBaseUrl false: sUrl as it is", "http://api.h/{0}", "T", "http://doc.h/{0}?x", false,
         "http://doc.h/{0}?x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clsQuillo client;
        client.c_baseUrl = c.baseUrl;
        client.c_access_Token = c.token;
        EXPECT_EQ(client.requestUrl(c.sUrl, c.useBaseUrl), c.url);
        // Building a URL must leave the template and token as they were, since later requests of
        // the same client start from them.
        EXPECT_EQ(client.c_baseUrl, c.baseUrl);
        EXPECT_EQ(client.c_access_Token, c.token);
    }
}

TEST(clsQuillo, BuildPostContent) {
    const struct {
        const char* name;
        ParamDict param;
        QString text;
    } cases[] = {
        {"empty dictionary", {}, ""},
        {"one entry", dict({{"status", "hi"}}), "status=hi"},
        {"nothing escaped", dict({{"a", "1"}, {"b", "x&y=z"}}), "a=1&b=x&y=z"},
        {"insertion order", dict({{"z", "1"}, {"a", "2"}, {"m", "3"}}), "z=1&a=2&m=3"},
        {"spaces and non-ASCII as they are", dict({{"q", QStringLiteral("a b 你好")}}),
         QStringLiteral("q=a b 你好")},
        {"already encoded text stays", dict({{"status", "%E4%BD%A0+%20"}}), "status=%E4%BD%A0+%20"},
        {"empty key and value", dict({{"", ""}, {"k", ""}}), "=&k="},
        // The pair is filled key first, then value, each by replace-all.
        {"a {1} in the key is filled by the value", dict({{"a{1}", "v"}}), "av=v"},
        {"a {0} in the value stays", dict({{"k", "{0}"}}), "k={0}"},
    };
    // One const client serves all the cases, so the method must stay const and carry nothing over
    // from one dictionary to the next.
    const clsQuillo client;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(client.BuildPostContent(c.param), c.text);
    }
}

// The text is the per-pair template fill joined by "&", however many pairs
// and whatever placeholder-like text the keys and values hold.
TEST(clsQuillo, BuildPostContentIsTheTemplateFillOfEveryPair) {
    // Pieces that look like whole, nested or broken placeholders. For i = 4 the key is "a{1}b{1}4"
    // and the value "{0}": the key step gives "a{1}b{1}4={1}", and the value step then gives
    // "a{0}b{0}4={0}".
    const QString keys[] = {"k", "{1}{1", "{{1}}", "{0}", "a{1}b{1}", "1}", "", "{1}="};
    const QString values[] = {"v", "{1}", "", "x&y=z", "{0}", QStringLiteral("你好")};
    ParamDict dict;
    QStringList pairs;
    for (int i = 0; i < 32767; ++i) {
        // The index keeps the keys distinct although the eight pieces repeat.
        const QString key = keys[i % 8] + QString::number(i);
        const QString value = values[i % 6];
        dict.add(key, value);
        pairs << FillTemplate(QStringLiteral("{0}={1}"),
                              {{QStringLiteral("{0}"), key}, {QStringLiteral("{1}"), value}});
    }
    EXPECT_EQ(clsQuillo().BuildPostContent(dict), pairs.join(u'&'));
}

TEST(clsQuillo, AuthorizePageUrl) {
    clsQuillo client;
    client.c_authorizeUrl = "http://127.0.0.1:8460/oauth2/authorize";
    client.c_App_Key = "KEY";
    client.c_App_Secret = "SECRET";
    // The "?" and "=" in this address show that it is put into the query without encoding.
    client.c_redirect_uri = "http://127.0.0.1:8460/cb?a=1";
    client.c_code = "CODE";
    EXPECT_EQ(client.authorizePageUrl(),
              "http://127.0.0.1:8460/oauth2/authorize?client_id=KEY&response_type=code&"
              "redirect_uri=http://127.0.0.1:8460/cb?a=1");
    // A placeholder inside the endpoint is filled by the later steps; the
    // secret and the code have no place on this page.
    client.c_authorizeUrl = "http://h/{1}/{2}/{6}";
    // {1} takes the app key, while {2} and {6} stay as text even though the secret and the code
    // are set.
    EXPECT_EQ(client.authorizePageUrl(),
              "http://h/KEY/{2}/{6}?client_id=KEY&response_type=code&redirect_uri="
              "http://127.0.0.1:8460/cb?a=1");
}

// The order of the list decides, not the number in the placeholder. In the first case "{0}-{1}"
// becomes "{1}-{1}" and then "x-x".
TEST(FillTemplate, StepsInOrderEachOnThePreviousResult) {
    EXPECT_EQ(FillTemplate("{0}-{1}", {{"{0}", "{1}"}, {"{1}", "x"}}), "x-x");
    EXPECT_EQ(FillTemplate("{1}-{0}", {{"{1}", "{0}"}, {"{0}", "y"}}), "y-y");
    // Within one step the inserted text is not searched again, so two placeholders become four and
    // the replacing ends.
    EXPECT_EQ(FillTemplate("{0}{0}", {{"{0}", "{0}{0}"}}), "{0}{0}{0}{0}");
    EXPECT_EQ(FillTemplate("no placeholders", {{"{0}", "x"}}), "no placeholders");
}

}  // namespace
