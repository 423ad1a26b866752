/*
 * Checks the header fields, which compare names without regard to case, and the response that sets
 * its head and body through them. A value, name or address holding a line end must leave the
 * response as it was.
 */
#include <gtest/gtest.h>

#include "sandbox/SandboxMessage.h"

namespace {

std::string written(const HeaderFields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) out += name + ": " + value + "\n";
    return out;
}

}  // namespace

// An answer's head is written in this order, so it must not change with
// the order routes set fields in.
TEST(SandboxMessage, FieldsComeSortedByNameAndInTheOrderGivenWithinAName) {
    HeaderFields fields;
    fields.emplace("Keep-Alive", "timeout=10");
    fields.emplace("set-cookie", "a=1");
    fields.emplace("Cache-Control", "no-store");
    fields.emplace("Set-Cookie", "b=2");
    fields.emplace("content-type", "text/html");
    fields.emplace("Content-Length", "3");
    // Both cookie spellings count as one name, so a=1, set first, stays ahead of b=2, and each
    // keeps its own spelling.
    EXPECT_EQ(written(fields),
              "Cache-Control: no-store\nContent-Length: 3\ncontent-type: text/html\n"
              "Keep-Alive: timeout=10\nset-cookie: a=1\nSet-Cookie: b=2\n");

    ASSERT_NE(fields.find("SET-COOKIE"), nullptr);
    EXPECT_EQ(*fields.find("SET-COOKIE"), "a=1");
    // One letter short and one letter long: a lookup that compared only a prefix would find these.
    EXPECT_EQ(fields.find("Set-Cooki"), nullptr);
    EXPECT_EQ(fields.find("Set-Cookies"), nullptr);
    fields.erase("SET-cookie");
    EXPECT_EQ(fields.find("Set-Cookie"), nullptr);
    // Erasing took both cookies: six fields less two.
    EXPECT_EQ(fields.size(), 4u);
}

TEST(SandboxMessage, AFieldOrAddressWithALineEndIsDropped) {
    SandboxResponse res;
    res.setHeader("X-A", "one\r\nX-B: two");
    res.setHeader("X-C\n", "three");
    res.setRedirect("http://127.0.0.1/cb?state=a\rb");
    EXPECT_EQ(res.headers.size(), 0u);
    EXPECT_EQ(res.status, -1);

    // The 200 passed in does not survive: a redirect ends up as 302.
    res.setRedirect("http://127.0.0.1/cb?code=x", 200);
    EXPECT_EQ(res.status, 302);
    EXPECT_EQ(res.header("location"), "http://127.0.0.1/cb?code=x");

    res.setContent("{}", "application/json");
    // The second call replaces body and Content-Type, so the type is listed once below.
    res.setContent("<p>", "text/html");
    EXPECT_EQ(res.body, "<p>");
    EXPECT_EQ(written(res.headers),
              "Content-Type: text/html\nLocation: http://127.0.0.1/cb?code=x\n");
}
