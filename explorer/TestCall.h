#pragma once

#include <QString>

#include "params/ParamDict.h"
#include "explorer/SubmitKind.h"

class clsQuillo;

namespace TestCall {

// The method path as the platform client takes it: apiPath + ".json".
QString requestPath(const QString& apiPath);

// Sends the dictionary through the base URL (with the access token): httpGet,
// httpPost or Postpic by kind, and returns the answer's text unchanged.
// Errors of the client (TransportError, UploadError) propagate. kind must not
// be None (the caller sends nothing then): None throws std::invalid_argument.
QString run(clsQuillo& client, SubmitKind kind, const QString& path, const ParamDict& dict);

}  // namespace TestCall
