/*
 * Dispatches a prepared dictionary to the client call that matches the submit kind and hands back
 * its answer.
 */
#include "explorer/TestCall.h"

#include <stdexcept>

#include "client/clsQuillo.h"
#include "explorer/TestCallDictionary.h"

namespace TestCall {

QString requestPath(const QString& apiPath) { return apiPath + QStringLiteral(".json"); }

QString run(clsQuillo& client, SubmitKind kind, const QString& path, const ParamDict& dict) {
    switch (kind) {
        case SubmitKind::Get:
            return client.httpGet(path, &dict, true);
        case SubmitKind::Post:
            return client.httpPost(path, &dict, true);
        case SubmitKind::PostMultipart:
            return client.Postpic(path, multipartParts(dict), true);
        // None breaks out to the throw below, so the function never ends without a return value or
        // an exception.
        case SubmitKind::None:
            break;
    }
    throw std::invalid_argument("TestCall::run: no submit method to send with");
}

}  // namespace TestCall
