#pragma once

#include <QString>
#include <functional>

#include "app/MessageSink.h"

class TransportError;

// Every handler that sends a request runs it through here. A failure reaches
// the user as one message box (warning icon) in plain Chinese naming what
// failed; the handler's result box keeps its text because the request never
// got to write it.
namespace RequestGuard {

// true when the request ran to its end; false after the failure was shown.
bool run(MessageSink& messages, const std::function<void()>& request);

// The message shown for a transport failure (addresses already masked).
QString describe(const TransportError& error);

}  // namespace RequestGuard
