/*
 * Checks that a route pattern matches a path only as a whole and hands back the text that its
 * closing {any} or {alnum} stands for, and that a pattern with such a part before its end is
 * refused as soon as it is added.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "sandbox/RouteTable.h"

namespace {

// Path and part are std::string so that a case can hold a zero byte: std::string("/2/t\0x", 6)
// keeps all six bytes, where a plain literal would end after /2/t.
struct MatchCase {
    const char* pattern;
    std::string path;
    bool matches;
    std::string part;
};

}  // namespace

TEST(RouteTable, PathsMatchWholeAndHandTheirPart) {
    const MatchCase cases[] = {
        {"/oauth2/authorize", "/oauth2/authorize", true, ""},
        {"/oauth2/authorize", "/oauth2/authorize/", false, ""},
        {"/oauth2/authorize", "/oauth2/authoriz", false, ""},
        {"/2/{any}", "/2/t/add.json", true, "t/add.json"},
        {"/2/{any}", "/2/", false, ""},
        {"/2/{any}", "/2", false, ""},
        {"/2/{any}", "/3/t/add.json", false, ""},
        // A decoded path may hold any byte; line ends are no part of a name.
        {"/2/{any}", "/2/t/add.json\n", false, ""},
        {"/2/{any}", "/2/t/\radd.json", false, ""},
        {"/2/{any}", std::string("/2/t\0x", 6), true, std::string("t\0x", 3)},
        {"/2/{any}", "/2/\xE4\xB8\xAD", true, "\xE4\xB8\xAD"},
        {"/pic/{alnum}", "/pic/Ab09", true, "Ab09"},
        {"/pic/{alnum}", "/pic/Ab-09", false, ""},
        {"/pic/{alnum}", "/pic/Ab09/", false, ""},
        {"/pic/{alnum}", "/pic/", false, ""},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.path);
        std::string part;
        EXPECT_EQ(RouteTable::matches(c.pattern, c.path, &part), c.matches);
        // What part holds after a failed match is left open.
        if (c.matches) {
            EXPECT_EQ(part, c.part);
        }
    }
}

TEST(RouteTable, APartAnywhereButTheEndIsRefusedWhenAdded) {
    RouteTable routes;
    // The next line passes the same empty handler without a throw, so the refusal here comes from
    // the pattern alone.
    EXPECT_THROW(routes.Get("/{any}/x", RouteTable::Handler()), std::invalid_argument);
    EXPECT_NO_THROW(routes.Get("/x/{any}", RouteTable::Handler()));
}
