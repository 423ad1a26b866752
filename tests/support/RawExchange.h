#pragma once

#include <optional>
#include <string>

// Sends bytes to 127.0.0.1:port on a fresh connection, half-closes it when
// asked, and returns what came back before the server closed it or stopped
// answering for timeoutMs; nothing when the connection was refused.
std::optional<std::string> rawExchange(int port, const std::string& bytes, bool halfClose = true,
                                       int timeoutMs = 20000);
