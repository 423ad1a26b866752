#pragma once

#include <string>

// What the sandbox knows of its one registered application and test account.
// Comes from a file, never from the program: nothing secret is built in.
struct SandboxConfig {
    std::string appKey;
    std::string appSecret;
    std::string redirectUri;
    std::string account;
    std::string password;
};

// Reads section [sandbox] of an INI file: app_key, app_secret, redirect_uri,
// account, password, all required and non-empty. Names match without regard
// to case; spaces around a value and one pair of quotes are dropped; lines
// starting with ";" or "#" are comments. Throws ConfigError.
SandboxConfig loadSandboxConfig(const std::string& path);

// The same, from the file's text.
SandboxConfig parseSandboxConfig(const std::string& text);
