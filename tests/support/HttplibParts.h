#pragma once

#include <httplib.h>

#include "tests/support/LoopbackServer.h"

// The form parts a conformant server (cpp-httplib) reads from a recorded
// multipart request: the request's bytes are replayed into one on a free
// loopback port. Empty when the body was not kept whole or is not multipart.
httplib::MultipartFormDataMap httplibParts(const LoopbackServer::Request& request);
