/*
 * Checks how the sandbox settings are parsed from INI text and loaded from a file. Both routes
 * report unusable settings by throwing ConfigError.
 */
#include "sandbox/SandboxConfig.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "sandbox/SandboxErrors.h"

namespace {

// Section and key names vary in letter case, values carry quotes or outer spaces, and lines end in
// CRLF. The earlier [other] section holds a decoy app_key that must not win.
const std::string kGood =
    "; made by the run command\r\n"
    "[other]\r\napp_key=wrong\r\n"
    "[Sandbox]\r\n"
    "App_Key = 1234567890\r\n"
    "app_secret=\"0123abcd\"\r\n"
    "redirect_uri=http://127.0.0.1:8460/oauth2/default.html\r\n"
    "# comment\r\n"
    "account=tester@quillo.local\r\n"
    "password=  s3cret  \r\n";

TEST(SandboxConfig, ReadsTheSandboxSection) {
    const SandboxConfig config = parseSandboxConfig(kGood);
    EXPECT_EQ(config.appKey, "1234567890");
    EXPECT_EQ(config.appSecret, "0123abcd");
    EXPECT_EQ(config.redirectUri, "http://127.0.0.1:8460/oauth2/default.html");
    EXPECT_EQ(config.account, "tester@quillo.local");
    EXPECT_EQ(config.password, "s3cret");
}

TEST(SandboxConfig, RefusesMissingOrEmptyKeysAndOddRedirects) {
    // In order: empty text, no password, an empty secret, the right keys under the wrong section,
    // and a redirect that is not an http address.
    const std::string cases[] = {
        "",
        "[sandbox]\napp_key=1\napp_secret=2\nredirect_uri=http://x/\naccount=a\n",
        "[sandbox]\napp_key=1\napp_secret=\nredirect_uri=http://x/\naccount=a\npassword=p\n",
        "[other]\napp_key=1\napp_secret=2\nredirect_uri=http://x/\naccount=a\npassword=p\n",
        "[sandbox]\napp_key=1\napp_secret=2\nredirect_uri=javascript:alert(1)\naccount=a\npassword="
        "p\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parseSandboxConfig(text), ConfigError);
    }
}

TEST(SandboxConfig, LoadsAFileAndNamesAMissingOne) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("sandbox.ini").toStdString();
    EXPECT_THROW(loadSandboxConfig(path), ConfigError);
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the load below.
    std::ofstream(path, std::ios::binary) << kGood;
    EXPECT_EQ(loadSandboxConfig(path).password, "s3cret");
}

}  // namespace
