/*
 * Turns a dictionary of field specs into a multipart/form-data body and posts it in one blocking
 * call. vbsUpload first probes for a working HttpRequest, then has the body built as a list of
 * pieces and hands it to PostMultipart, which names the same boundary in the Content-Type header.
 * The body is complete before the POST is opened, so a malformed spec or a missing file ends the
 * upload with nothing posted. The outcome is left in c_strResponseText and c_strErrMsg; this code
 * only appends to the latter.
 */
#include "upload/clsFileUpload.h"

#include "http/ExchangeLog.h"
#include "http/HttpRequest.h"
#include "params/ParamDict.h"
#include "text/Module_utf8.h"
#include "upload/BodyBuffer.h"
#include "upload/FieldSpec.h"
#include "upload/Module_Byte.h"

using Module_Byte::StrToBytes;

namespace {

// The entry position is a 16-bit signed number.
constexpr qsizetype kMaxEntries = 32767;

const QString kTextHeader = QStringLiteral(
    "{boundary}\r\n"
    "Content-Disposition: form-data; name=\"{0}\"\r\n"
    "\r\n");

const QString kFileHeader = QStringLiteral(
                                "{boundary}\r\n"
                                "Content-Disposition: form-data; name=\"{field}\";") +
                            QStringLiteral(
                                " filename=\"{file}\"\r\n"
                                "Content-Type: {ct}\r\n"
                                "\r\n");

// Browsers escape exactly these three in a quoted name; everything else stays.
QString escapeName(QString name) {
    name.replace(u'"', QStringLiteral("%22"));
    name.replace(u'\r', QStringLiteral("%0D"));
    name.replace(u'\n', QStringLiteral("%0A"));
    return name;
}

}  // namespace

// An empty clock means the current time. The boundary is set once here, so later uploads by the
// same object use it again unless c_strBoundary is changed.
clsFileUpload::clsFileUpload(const Clock& clock)
    : c_strBoundary(BoundaryFor(clock ? clock() : QDateTime::currentDateTime())) {}

QString clsFileUpload::BoundaryFor(const QDateTime& when) {
    // One reading of the clock, so that a second rolling over cannot mix two moments.
    const QDate date = when.date();
    const QTime time = when.time();
    // Day 5 at 14:03:09 gives 5140309, which is 4e6f55 in hex. The largest value, 31235959, fits
    // easily in 32 bits.
    const qint32 n =
        date.day() * 1000000 + time.hour() * 10000 + time.minute() * 100 + time.second();
    return QStringLiteral("---------------------------") + Module_utf8::DecToBase(n, 16).toLower();
}

// When the probe fails and c_boolPrepared is still false, this returns without throwing; the
// reason is then in c_strErrMsg.
void clsFileUpload::vbsUpload() {
    CheckPrepared();
    if (!c_boolPrepared) return;
    if (c_param == nullptr) throw UploadError(QStringLiteral("没有给出要上传的字段"));
    UploadData(c_strDestURL, *c_param);
}

void clsFileUpload::CheckPrepared() {
    try {
        // Created only to see whether the constructor throws; the request that does the work is
        // made in PostMultipart.
        HttpRequest probe;
        c_boolPrepared = true;
    } catch (const std::exception& e) {
        c_strErrMsg += QStringLiteral("\r\n") + QString::fromUtf8(e.what());
    } catch (...) {
        c_strErrMsg += QStringLiteral("\r\n无法创建 HTTP 请求对象");
    }
}

void clsFileUpload::UploadData(const QString& destUrl, const ParamDict& dict) {
    // One copy serves both the body and the header, which must agree or the receiver cannot find
    // the parts.
    const QString boundary = c_strBoundary;
    const RequestBody body = BuildRequestBody(boundary, dict);
    PostMultipart(destUrl, body, boundary);
}

QByteArray clsFileUpload::BuildFormData(const QString& boundary, const ParamDict& dict) {
    // Reads the files into memory, unlike vbsUpload, which passes the pieces on.
    return BodyBuffer::assemble(BuildRequestBody(boundary, dict));
}

RequestBody clsFileUpload::BuildRequestBody(const QString& boundary, const ParamDict& dict) {
    // Checked before any piece is built: 32767 entries pass, 32768 throw.
    if (dict.count() > kMaxEntries)
        throw UploadError(
            QStringLiteral("字段太多（%1 个），最多 %2 个").arg(dict.count()).arg(kMaxEntries));
    BodyBuffer body;
    // Entry 0 has a bare boundary, so these two hyphens complete its delimiter line; later entries
    // bring their own "\r\n--".
    body.append(StrToBytes(QStringLiteral("--")));
    for (qsizetype i = 0; i < dict.count(); ++i) {
        // The prefix goes by position, so a skipped entry still counts.
        const QString boundaryLine = (i == 0 ? QString() : QStringLiteral("\r\n--")) + boundary;
        // A malformed spec throws here and discards all that was built so far.
        const FieldSpec spec = FieldSpec::parse(dict.item(i));
        if (spec.kind == u"txt") {
            body.append(StrToBytes(BuildTextHeader(dict.key(i), boundaryLine)));
            body.append(Module_Byte::TextToBytes(spec.value, QStringLiteral("UTF-8")));
            body.append(StrToBytes(QStringLiteral("\r\n")));
        } else if (spec.kind == u"pic" || spec.kind == u"file") {
            const QString header = BuildFileHeader(
                dict.key(i), spec.value, FieldSpec::contentTypeFor(spec.subtype), boundaryLine);
            body.append(StrToBytes(header));
            // Adds the file as a piece of its own; its content is not loaded here.
            body.appendFile(spec.value);
        } else if (spec.kind == u"url") {
            QByteArray content;
            // The download comes before the header is added, so a failed one leaves out the whole
            // part instead of a header with no content. The upload goes on with the next entry.
            if (SaveRemoteFile2Bin(spec.value, content)) {
                body.append(StrToBytes(BuildFileHeader(
                    dict.key(i), spec.value, QStringLiteral("image/unknow"), boundaryLine)));
                body.append(std::move(content));
            }
        }
    }
    // The two hyphens after the boundary mark the end of the multipart body: for boundary X the
    // last line is "--X--".
    body.append(StrToBytes(QStringLiteral("\r\n--") + boundary + QStringLiteral("--\r\n")));
    return body.take();
}

QString clsFileUpload::BuildTextHeader(const QString& fieldName,
                                       const QString& boundaryLine) const {
    QString header = kTextHeader;
    header.replace(QStringLiteral("{0}"), escapeName(fieldName));
    header.replace(QStringLiteral("{boundary}"), boundaryLine);
    return header;
}

QString clsFileUpload::BuildFileHeader(const QString& fieldName, const QString& fileName,
                                       const QString& contentType,
                                       const QString& boundaryLine) const {
    // The order matters: a name may itself hold a later placeholder.
    QString header = kFileHeader;
    header.replace(QStringLiteral("{field}"), escapeName(fieldName));
    header.replace(QStringLiteral("{file}"), escapeName(fileName));
    header.replace(QStringLiteral("{boundary}"), boundaryLine);
    header.replace(QStringLiteral("{ct}"), contentType);
    return header;
}

void clsFileUpload::PostMultipart(const QString& destUrl, const RequestBody& body,
                                  const QString& boundary) {
    HttpRequest request;
    try {
        request.open(QStringLiteral("POST"), destUrl);
        request.setRequestHeader(QStringLiteral("Content-Type"),
                                 QStringLiteral("multipart/form-data; boundary=") + boundary);
        request.send(body);
        c_strResponseText = request.responseText();
    } catch (const TransportError& e) {
        // No answer came back: keep the last response text, log why, and let the
        // caller tell the user rather than pass silence off as an answer.
        c_strErrMsg += QStringLiteral("\r\n") + e.reason();
        throw;
    } catch (const BodyFileError& e) {
        // A file was not what was sized: for the caller it is a file that cannot be
        // uploaded, told apart when the transfer had begun and was cut off.
        c_strErrMsg += QStringLiteral("\r\n") + e.message();
        // UploadAbortedError derives from UploadError, so a caller who wants to tell them apart
        // must catch it first.
        if (e.whileSending()) throw UploadAbortedError(e.message());
        throw UploadError(e.message());
    }
}

// RemoteFileCon is assigned only after the whole exchange has succeeded, so on a false result it
// holds what the caller put there.
bool clsFileUpload::SaveRemoteFile2Bin(const QString& RemoteFileUrl, QByteArray& RemoteFileCon) {
    try {
        // A named local, so that it lives until the download is over.
        const ExchangeAction action(QStringLiteral("下载图片"));
        HttpRequest request;
        request.open(QStringLiteral("GET"), RemoteFileUrl);
        request.send();
        RemoteFileCon = request.responseBody();
        return true;
    } catch (...) {
        return false;
    }
}

// The size is taken by appendFile and checked again by assemble, so a file that changes length in
// between throws UploadError.
QByteArray clsFileUpload::ReadLocalFile(const QString& path) {
    BodyBuffer file;
    file.appendFile(path);
    return file.assemble();
}
