#pragma once

#include <QString>

// One short sentence in the status line that tells a first-time user the
// next step (登录, then 授权, then 发布 or 测试结果), when the program runs
// against a platform on this machine: the local sandbox, a test platform.
namespace FirstStep {

struct Progress {
    bool haveCode = false;   // the login page has handed over a code
    bool haveToken = false;  // 授权 has given an access token
    bool madeACall = false;  // a publish or test call has been answered
};

// Whether the authorization page is on a loopback address (127.0.0.0/8,
// [::1], localhost): the program has no other way to know a test platform,
// as it reads no command line or environment and the settings' keys are fixed.
bool isLocalPlatform(const QString& authorizeUrl);

// The empty text once every step is done, and always against another platform.
QString hint(bool localPlatform, const Progress& progress);

}  // namespace FirstStep
