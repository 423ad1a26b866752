// The help button's browser gets http and https addresses only.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/support/RecordingSeams.h"

namespace {

struct Case {
    const char* address;
    bool opened;
};

// GoogleTest finds this by argument-dependent lookup and prints the address in test names and
// failures, instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.address << '"'; }

class ExternalBrowserTest : public ::testing::TestWithParam<Case> {};

TEST_P(ExternalBrowserTest, OpensOnlyWebAddresses) {
    const Case& c = GetParam();
    RecordingBrowser browser;
    EXPECT_EQ(browser.open(QString::fromUtf8(c.address)), c.opened);
    // An assertion that stops the test, because first() below needs a non-empty list. It also
    // proves that a refused address was not recorded.
    ASSERT_EQ(browser.opened.size(), c.opened ? 1 : 0);
    if (c.opened) {
        EXPECT_EQ(browser.opened.first(), QUrl(QString::fromUtf8(c.address)));
    }
}

INSTANTIATE_TEST_SUITE_P(Addresses, ExternalBrowserTest,
                         ::testing::Values(Case{"http://127.0.0.1:8460/wiki/t/add", true},
                                           Case{"HTTPS://127.0.0.1/doc?x=1", true},
                                           Case{"", false},             // nothing selected yet
                                           Case{"/wiki/t/add", false},  // no site root
                                           Case{"file:///etc/passwd", false},
                                           Case{"javascript:alert(1)", false},
                                           Case{"ftp://127.0.0.1/doc", false},
                                           Case{"http://", false},
                                           Case{"mailto:someone@127.0.0.1", false}));

}  // namespace
