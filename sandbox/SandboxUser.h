#pragma once

// The one account of the sandbox; its uid is not a secret.
namespace SandboxUser {
constexpr const char* kUid = "1000000001";
constexpr const char* kName = "沙盒测试用户";
constexpr long long kCreatedAt = 1300000000;
}  // namespace SandboxUser
