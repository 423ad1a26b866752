/*
 * Pins how an address held as a QString becomes the bytes of a request. Spaces, control
 * characters, non-ASCII characters and a # past the host turn into percent escapes, while existing
 * escapes and the punctuation tried here go through as they are.
 */
#include <gtest/gtest.h>

#include "http/UrlForWire.h"

namespace {

struct Case {
    const char* name;
    QString url;
    QByteArray wire;
};

TEST(UrlForWire, EncodesOnlyWhatAUrlCannotCarry) {
    // A % is kept even in the unfinished %2, so an encoded address is not encoded twice. The emoji
    // is two UTF-16 units that must be joined before encoding to give the four bytes F0 9F 98 80.
    const Case cases[] = {
        {"plain address unchanged", "http://127.0.0.1:80/a/b?x=1&y=2",
         "http://127.0.0.1:80/a/b?x=1&y=2"},
        {"hash in a value", "http://h/p?q=a#b&access_token=T", "http://h/p?q=a%23b&access_token=T"},
        {"hash in the path and as a last character", "http://h/a#b/c#", "http://h/a%23b/c%23"},
        {"hash in a query right after the host", "http://h:8?q=#", "http://h:8?q=%23"},
        {"hash that ends the host is kept", "http://h:8#f", "http://h:8#f"},
        {"no scheme: the host comes first", "h/p#q", "h/p%23q"},
        {"scheme without a host", "http:///p#q", "http:///p%23q"},
        {"space", "http://h/p?q=a b", "http://h/p?q=a%20b"},
        {"percent kept, no double encoding", "http://h/p?q=%E4%BD%A0%2",
         "http://h/p?q=%E4%BD%A0%2"},
        {"plus and reserved punctuation kept", "http://h/p?q=a+b&r={0}|\"<>^`\\[]'",
         "http://h/p?q=a+b&r={0}|\"<>^`\\[]'"},
        {"control characters", QString::fromUtf8("http://h/p?q=a\tb\r\n\x01\x1f\x7f"),
         "http://h/p?q=a%09b%0D%0A%01%1F%7F"},
        {"two-byte UTF-8", QString::fromUtf8("http://h/p?q=\xc3\xa9"), "http://h/p?q=%C3%A9"},
        {"three-byte UTF-8", QStringLiteral("http://h/p?status=你好"),
         "http://h/p?status=%E4%BD%A0%E5%A5%BD"},
        {"four-byte UTF-8 from a surrogate pair", QStringLiteral("http://h/😀"),
         "http://h/%F0%9F%98%80"},
        {"tilde is ASCII and stays", "http://h/~u", "http://h/~u"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UrlForWire(c.url), c.wire);
    }
}

}  // namespace
