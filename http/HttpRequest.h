#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

#include "http/BodyFileError.h"
#include "http/RequestBody.h"
#include "http/RequestContext.h"
#include "http/TransferMonitor.h"
#include "http/TransportError.h"

// A synchronous HTTP request over libcurl, one object per request:
// open, set headers, send (nothing, text as UTF-8, or bytes), then read.
// Only what a URL cannot carry (space, control characters, non-ASCII) is
// percent-encoded on the wire; redirects are followed; no time limit. The
// context says where the exchange is logged and how the transfer is run.
class HttpRequest {
public:
    explicit HttpRequest(const RequestContext& context);
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    void open(const QString& method, const QString& url);
    // The caller will read the answer with responseText(): decode it on the
    // transfer's thread as part of the transfer, so that a window waiting
    // for a 100 MB answer keeps painting while it is decoded too.
    void decodeWhileTransferring() { m_decodeWhileTransferring = true; }
    void setRequestHeader(const QString& name, const QString& value);

    // Each send blocks until the whole answer has arrived, or throws TransportError.
    void send();                        // no body (a POST then says Content-Length: 0)
    void send(const QString& body);     // the text as UTF-8
    void send(const QByteArray& body);  // the bytes as they are, not copied
    // The pieces in order, with Content-Length their total; file pieces are
    // read from disk as the body goes out, so any size costs a small buffer.
    // Throws BodyFileError when a file is missing, unreadable, or not the one
    // the body was assembled with (size, identity, modified while sent): then
    // nothing is sent, or the transfer is cut off before the body is whole.
    void send(const RequestBody& body);

    int status() const;
    QByteArray responseBody() const;
    // The body decoded by the answer's charset; UTF-8 when none is given.
    QString responseText() const;
    QString contentType() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    RequestContext m_context;
    bool m_decodeWhileTransferring = false;
};
