/*
 * Reads the sandbox's settings from INI text into a SandboxConfig. loadSandboxConfig() only
 * fetches the file's text; parseSandboxConfig() collects the section's keys into a map, then
 * checks that all required ones are there and that the redirect address has a usable scheme.
 * Failures leave as ConfigError, so a returned config is complete.
 */
#include "sandbox/SandboxConfig.h"

#include <fstream>
#include <map>
#include <sstream>

#include "sandbox/SandboxErrors.h"
#include "sandbox/WireText.h"

namespace {

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Strips one matching pair only. The size check keeps a lone quote character from counting as both
// ends; a value opened with one kind of quote and closed with the other stays as it is.
std::string unquoted(std::string value) {
    if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                              (value.front() == '\'' && value.back() == '\'')))
        return value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

SandboxConfig parseSandboxConfig(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    bool inSection = false;
    while (std::getline(lines, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // Text after the closing bracket is ignored, and a header without one ends the current
            // section.
            inSection = close != std::string::npos &&
                        WireText::asciiLower(trimmed(line.substr(1, close - 1))) == "sandbox";
            continue;
        }
        const size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos) continue;
        const std::string key = WireText::asciiLower(trimmed(line.substr(0, eq)));
        // The first occurrence of a key wins. Trimming comes before unquoting, so spaces inside
        // the quotes survive.
        if (!values.count(key)) values[key] = unquoted(trimmed(line.substr(eq + 1)));
    }
    const auto required = [&](const char* key) {
        const auto it = values.find(key);
        if (it == values.end() || it->second.empty())
            throw ConfigError(std::string("configuration lacks [sandbox] ") + key);
        return it->second;
    };
    // Braced initializers run left to right, so the first missing key in this order is the one
    // reported; the order must follow the struct's fields.
    SandboxConfig config{required("app_key"), required("app_secret"), required("redirect_uri"),
                         required("account"), required("password")};
    if (config.redirectUri.rfind("http://", 0) != 0 && config.redirectUri.rfind("https://", 0) != 0)
        throw ConfigError("redirect_uri must be an http:// or https:// address");
    return config;
}

SandboxConfig loadSandboxConfig(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw ConfigError("cannot read configuration file " + path);
    std::ostringstream text;
    text << file.rdbuf();
    return parseSandboxConfig(text.str());
}
