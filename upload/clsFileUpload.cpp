#include "upload/clsFileUpload.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "http/ExchangeLog.h"
#include "http/HttpRequest.h"
#include "params/ParamDict.h"
#include "text/Module_utf8.h"
#include "upload/BodyBuffer.h"
#include "upload/FieldSpec.h"
#include "upload/FormPart.h"
#include "upload/Module_Byte.h"
#include "upload/UploadLogging.h"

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

// Each placeholder of the template is filled where it stands, and what is put in
// is never searched again: a name holding "{boundary}" goes out as those characters.
QString fillOnce(const QString& text,
                 std::initializer_list<std::pair<QStringView, QString>> fills) {
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const auto fill = std::find_if(fills.begin(), fills.end(), [&](const auto& f) {
            return QStringView(text).mid(i).startsWith(f.first);
        });
        if (fill == fills.end()) {
            out += text.at(i++);
        } else {
            out += fill->second;
            i += fill->first.size();
        }
    }
    return out;
}

void checkEntryCount(qsizetype count) {
    if (count > kMaxEntries)
        throw UploadError(
            QStringLiteral("字段太多（%1 个），最多 %2 个").arg(count).arg(kMaxEntries));
}

// What stands for "{boundary}" in a part's header: no line break before the first.
QString boundaryLineAt(qsizetype position, const QString& boundary) {
    return (position == 0 ? QString() : QStringLiteral("\r\n--")) + boundary;
}

QString closingDelimiter(const QString& boundary) {
    return QStringLiteral("\r\n--") + boundary + QStringLiteral("--\r\n");
}

}  // namespace

clsFileUpload::clsFileUpload(const RequestContext& requests, const Clock& clock)
    : c_strBoundary(BoundaryFor(clock ? clock() : QDateTime::currentDateTime())),
      m_requests(requests) {}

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

void clsFileUpload::vbsUpload() {
    CheckPrepared();
    UploadData(c_strDestURL);
}

// Nothing to probe: the request object is this program's own and is made when it
// is sent, so this only marks the uploader as having run. c_boolPrepared stays
// because it is one of the uploader's public fields.
void clsFileUpload::CheckPrepared() { c_boolPrepared = true; }

void clsFileUpload::UploadData(const QString& destUrl) {
    const QString boundary = c_strBoundary;
    if (c_parts != nullptr)
        PostMultipart(destUrl, BuildRequestBody(boundary, *c_parts), boundary);
    else if (c_param != nullptr)
        PostMultipart(destUrl, BuildRequestBody(boundary, *c_param), boundary);
    else
        throw UploadError(QStringLiteral("没有给出要上传的字段"));
}

QByteArray clsFileUpload::BuildFormData(const QString& boundary, const ParamDict& dict) {
    // Reads the files into memory, unlike vbsUpload, which passes the pieces on.
    return BodyBuffer::assemble(BuildRequestBody(boundary, dict));
}

QByteArray clsFileUpload::BuildFormData(const QString& boundary, const FormParts& parts) {
    return BodyBuffer::assemble(BuildRequestBody(boundary, parts));
}

RequestBody clsFileUpload::BuildRequestBody(const QString& boundary, const FormParts& parts) {
    checkEntryCount(parts.size());
    BodyBuffer body;
    body.append(StrToBytes(QStringLiteral("--")));
    for (qsizetype i = 0; i < parts.size(); ++i)
        AppendPart(body, parts.at(i), boundaryLineAt(i, boundary));
    body.append(StrToBytes(closingDelimiter(boundary)));
    return body.take();
}

RequestBody clsFileUpload::BuildRequestBody(const QString& boundary, const ParamDict& dict) {
    checkEntryCount(dict.count());
    BodyBuffer body;
    body.append(StrToBytes(QStringLiteral("--")));
    for (qsizetype i = 0; i < dict.count(); ++i) {
        // The prefix goes by position, so a skipped entry still counts.
        const QString boundaryLine = boundaryLineAt(i, boundary);
        const FieldSpec spec = FieldSpec::parse(dict.item(i));
        if (spec.kind == u"txt") {
            AppendPart(body, FormPart::text(dict.key(i), spec.value), boundaryLine);
        } else if (spec.kind == u"pic" || spec.kind == u"file") {
            AppendPart(body, FormPart::file(dict.key(i), spec.value, spec.subtype), boundaryLine);
        } else if (spec.kind == u"url") {
            // Only a field-spec dictionary reaches this; no caller of the program makes one.
            // Kept as one of the field-spec kinds. Any answer counts as the file's content.
            QByteArray content;
            if (SaveRemoteFile2Bin(spec.value, content)) {
                body.append(StrToBytes(BuildFileHeader(
                    dict.key(i), spec.value, QStringLiteral("image/unknow"), boundaryLine)));
                body.append(std::move(content));
            }
        }
    }
    body.append(StrToBytes(closingDelimiter(boundary)));
    return body.take();
}

void clsFileUpload::AppendPart(BodyBuffer& body, const FormPart& part,
                               const QString& boundaryLine) const {
    if (part.kind == FormPart::Kind::Text) {
        body.append(StrToBytes(BuildTextHeader(part.name, boundaryLine)));
        body.append(Module_Byte::TextToBytes(part.value, QStringLiteral("UTF-8")));
        body.append(StrToBytes(QStringLiteral("\r\n")));
    } else {
        body.append(
            StrToBytes(BuildFileHeader(part.name, part.value, part.contentType, boundaryLine)));
        body.appendFile(part.value);
    }
}

QString clsFileUpload::BuildTextHeader(const QString& fieldName,
                                       const QString& boundaryLine) const {
    return fillOnce(kTextHeader, {{u"{0}", escapeName(fieldName)}, {u"{boundary}", boundaryLine}});
}

QString clsFileUpload::BuildFileHeader(const QString& fieldName, const QString& fileName,
                                       const QString& contentType,
                                       const QString& boundaryLine) const {
    return fillOnce(kFileHeader, {{u"{field}", escapeName(fieldName)},
                                  {u"{file}", escapeName(fileName)},
                                  {u"{boundary}", boundaryLine},
                                  {u"{ct}", contentType}});
}

void clsFileUpload::PostMultipart(const QString& destUrl, const RequestBody& body,
                                  const QString& boundary) {
    HttpRequest request(m_requests);
    try {
        request.open(QStringLiteral("POST"), destUrl);
        request.decodeWhileTransferring();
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
        if (e.whileSending()) throw UploadAbortedError(e.message());
        throw UploadError(e.message());
    }
}

bool clsFileUpload::SaveRemoteFile2Bin(const QString& RemoteFileUrl, QByteArray& RemoteFileCon) {
    try {
        const ExchangeAction action(QStringLiteral("下载图片"));
        HttpRequest request(m_requests);
        request.open(QStringLiteral("GET"), RemoteFileUrl);
        request.send();
        RemoteFileCon = request.responseBody();
        return true;
    } catch (const UserError& error) {
        // The caller hears of it by the result only.
        qCWarning(lcUpload).noquote() << "download failed:" << error.message();
        return false;
    } catch (const std::exception& error) {
        qCWarning(lcUpload) << "download failed:" << error.what();
        return false;
    } catch (...) {
        qCWarning(lcUpload) << "download failed";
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
