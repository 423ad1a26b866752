/*
 * Follows one access token through the sandbox's registry: issued for a code, replaced by a
 * refresh, and finally expired. The clock is a variable of the test, so time moves only when the
 * test changes it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "sandbox/AuthRegistry.h"

namespace {

const SandboxConfig kConfig{"5550001111", "s3cr3ts3cr3ts3cr3ts3cr3ts3cr3ts", "http://127.0.0.1/cb",
                            "a@quillo.local", "pw"};

struct Registry {
    // The registry reads the time through this pointer whenever it asks its clock, so the variable
    // must outlive it.
    explicit Registry(qint64* now)
        : registry(
              kConfig, "1001", [now] { return *now; }, std::make_shared<SandboxDatabase>("")) {}
    TokenRequest request(const std::string& code) const {
        return {kConfig.appKey, kConfig.appSecret, kConfig.redirectUri, code};
    }
    AuthRegistry registry;
};

}  // namespace

// The same thread asks each time, as a client's calls on one connection do.
TEST(AuthRegistry, ATokenTakenAwayOrExpiredIsRefusedToAThreadThatKnewIt) {
    qint64 now = 1767225600;
    Registry one(&now);
    const std::string code = one.registry.issueCode(kConfig.appKey, kConfig.redirectUri);
    const std::string first = one.registry.exchangeCode(one.request(code)).accessToken;
    EXPECT_EQ(one.registry.uidForToken(first), "1001");
    // Asked twice on purpose: the second answer may come from what the thread remembers, and that
    // memory must not outlast the token.
    EXPECT_EQ(one.registry.uidForToken(first), "1001");

    // The refresh repeats the request with the same code. From then on only the new token is
    // valid.
    const std::string second = one.registry.refresh(one.request(code)).accessToken;
    EXPECT_EQ(one.registry.uidForToken(first), std::nullopt);
    EXPECT_EQ(one.registry.uidForToken(second), "1001");

    // Another registry never answers from what this thread knew of the first.
    Registry other(&now);
    EXPECT_EQ(other.registry.uidForToken(second), std::nullopt);

    // Moves the clock by exactly one lifetime; the token is already refused at that instant.
    now += AuthRegistry::kTokenLifetime;
    EXPECT_EQ(one.registry.uidForToken(second), std::nullopt);
}
