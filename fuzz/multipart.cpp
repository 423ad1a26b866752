// The sandbox's multipart reader. First byte 'r': the first line is a
// Content-Type, the rest a body, read as it comes (MultipartError allowed).
// 'u': text parts with any name and value go through the program's uploader,
// and the reader must give back each name and value as given. Otherwise the
// bytes describe parts that are written out as a browser or the platform's
// uploader would write them; reading them back must give the same parts.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDateTime>

#include "fuzz/FuzzCheck.h"
#include "sandbox/MultipartParser.h"
#include "sandbox/SandboxErrors.h"
#include "upload/FormPart.h"
#include "upload/clsFileUpload.h"

namespace {

// Only MultipartError may be thrown here; another exception leaves the function uncaught and ends
// the run as a finding. What parses is still held to a few rules, since arbitrary bytes offer no
// expected parts to compare with.
void readRaw(std::string_view input) {
    const size_t lf = input.find('\n');
    const std::string contentType(input.substr(0, lf));
    // Without a newline the whole input is the Content-Type and the body is empty.
    const std::string_view body =
        lf == std::string_view::npos ? std::string_view() : input.substr(lf + 1);
    std::string boundary;
    try {
        boundary = MultipartParser::boundaryOf(contentType);
        FUZZ_CHECK(!boundary.empty() && boundary.size() <= 200,
                   "boundary " + FuzzCheck::shown(boundary));
    } catch (const MultipartError&) {
        boundary = contentType;  // still read the body, with the line as boundary
    }
    try {
        const std::vector<MultipartPart> parts = MultipartParser::parse(body, boundary);
        FUZZ_CHECK(parts.size() <= MultipartParser::kMaxParts,
                   "parts " + std::to_string(parts.size()));
        for (const MultipartPart& part : parts) {
            // The content must be a verbatim slice of the body, so a reader that decoded or joined
            // bytes would show here. An empty content matches trivially.
            FUZZ_CHECK(body.find(part.content) != std::string_view::npos,
                       "content not in the body: " + FuzzCheck::shown(part.content));
            const std::string text = MultipartParser::textValue(part);
            // The text may be shorter than the content but has to be its beginning: from "ab" the
            // values "ab", "a" and "" pass, "b" does not.
            FUZZ_CHECK(
                part.content.rfind(text, 0) == 0 || text.empty(),
                "text value " + FuzzCheck::shown(text) + " of " + FuzzCheck::shown(part.content));
        }
    } catch (const MultipartError&) {
    }
}

// Characters a boundary may hold (RFC 2046 allows a few more).
std::string boundaryFrom(const std::string& raw) {
    // The kept characters need no quoting, so the same boundary can be written bare or in quotes.
    // The fallback "b" keeps it from being empty, and the cut at 70 matters because the caller
    // draws up to 80 bytes.
    std::string b;
    for (const char c : raw) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '\'' || c == '.')
            b += c;
    }
    return b.empty() ? std::string("b") : b.substr(0, 70);
}

// As browsers escape a name; "%" itself has no escape, so it is left out.
std::string nameFrom(const std::string& raw) {
    // A name holding "%22" would pass through escaped() unchanged and come back as a quote, so it
    // becomes "_22" before it is stored as the expected name.
    std::string out;
    for (const char c : raw) out += c == '%' ? '_' : c;
    return out;
}

// A quote would end the quoted parameter and a CR or LF the header line. The name a"b goes out as
// a%22b; other bytes are written as they are.
std::string escaped(const std::string& name) {
    std::string out;
    for (const char c : name) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

// Makes a value that survives as one header line. Line breaks go first, then the blanks at both
// ends: in "\r x" the CR would otherwise shield the space from trimming. Input of blanks alone
// gives an empty value, for which roundTrip writes no Content-Type line.
std::string headerValueFrom(const std::string& raw) {
    std::string v;
    for (const char c : raw)
        if (c != '\r' && c != '\n') v += c;
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.erase(0, 1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
    return v;
}

// The parts vector is both the source of the body and the expected result, so each field is
// normalised before it is stored. Inputs whose random bytes would form a delimiter are dropped, as
// they have no single right reading.
void roundTrip(FuzzedDataProvider& fdp) {
    const std::string boundary = boundaryFrom(fdp.ConsumeRandomLengthString(80));
    const std::string delimiter = "\r\n--" + boundary;
    const bool quoted = fdp.ConsumeBool();
    const std::string contentType =
        "multipart/form-data; boundary=" + (quoted ? "\"" + boundary + "\"" : boundary);
    // Called outside a try block: a refusal of this well-formed header counts as a failure.
    const std::string got = MultipartParser::boundaryOf(contentType);
    FUZZ_CHECK(got == boundary, "boundary of " + FuzzCheck::shown(contentType) + " read as " +
                                    FuzzCheck::shown(got));

    std::string body;
    const int preamble = fdp.ConsumeIntegralInRange(0, 2);
    if (preamble == 1) body = "--\r\n";  // as the platform's uploader begins
    if (preamble == 2) {
        body = fdp.ConsumeRandomLengthString(40);
        // A delimiter line can also open the body with no CRLF before it, hence the second test.
        if (body.find(delimiter) != std::string::npos || body.rfind("--" + boundary, 0) == 0)
            return;
    }
    // This CRLF puts the first delimiter at the start of a line. With no preamble the body begins
    // with the delimiter itself.
    if (preamble != 0) body += "\r\n";

    std::vector<MultipartPart> parts(fdp.ConsumeIntegralInRange(0, 6));
    for (MultipartPart& part : parts) {
        part.name = nameFrom(fdp.ConsumeRandomLengthString(30));
        // A missing filename and an empty one are different expectations: the latter is written as
        // filename="" and must be read back as present.
        if (fdp.ConsumeBool()) part.filename = nameFrom(fdp.ConsumeRandomLengthString(30));
        part.contentType = headerValueFrom(fdp.ConsumeRandomLengthString(30));
        part.content = fdp.ConsumeRandomLengthString(200);
        // Content that merely starts with "--" and the boundary is kept, though the blank line's
        // CRLF will precede it; the reader must not take that for a delimiter.
        if (part.content.find(delimiter) != std::string::npos) return;
        const std::string space = fdp.ConsumeBool() ? " \t" : "";

        body += "--" + boundary + space + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + escaped(part.name) + "\"";
        if (part.filename) body += "; filename=\"" + escaped(*part.filename) + "\"";
        body += "\r\n";
        if (!part.contentType.empty()) body += "Content-Type: " + part.contentType + "\r\n";
        // The last CRLF belongs to the delimiter that follows, not to the content, so content
        // ending in its own CRLF must keep it.
        body += "\r\n" + part.content + "\r\n";
    }
    body += "--" + boundary + "--";
    // These bytes may even contain another delimiter; nothing after the closing one may become a
    // part.
    if (fdp.ConsumeBool()) body += "\r\n" + fdp.ConsumeRandomLengthString(20);

    std::vector<MultipartPart> read;
    try {
        read = MultipartParser::parse(body, boundary);
    } catch (const MultipartError& error) {
        FUZZ_CHECK(false,
                   std::string("refused: ") + error.what() + "\nbody " + FuzzCheck::shown(body));
    }
    // The counts are compared first because the loop indexes read by positions in parts.
    FUZZ_CHECK(read.size() == parts.size(), "parts " + std::to_string(read.size()) + " of " +
                                                std::to_string(parts.size()) + "\nbody " +
                                                FuzzCheck::shown(body));
    for (size_t i = 0; i < parts.size(); ++i) {
        const MultipartPart& want = parts[i];
        const MultipartPart& have = read[i];
        FUZZ_CHECK(have.name == want.name && have.filename == want.filename &&
                       have.contentType == want.contentType && have.content == want.content,
                   "part " + std::to_string(i) + " read as name " + FuzzCheck::shown(have.name) +
                       " filename " + FuzzCheck::shown(have.filename.value_or("(none)")) +
                       " type " + FuzzCheck::shown(have.contentType) + " content " +
                       FuzzCheck::shown(have.content) + "\nbody " + FuzzCheck::shown(body));
    }
}

void throughUploader(FuzzedDataProvider& fdp) {
    // The callable returns the same moment on each call, so nothing taken from it varies between
    // runs.
    clsFileUpload upload(RequestContext{},
                         [] { return QDateTime(QDate(2024, 1, 21), QTime(2, 3, 45)); });
    const std::string boundary = upload.c_strBoundary.toStdString();
    FormParts parts(fdp.ConsumeIntegralInRange(0, 6));
    for (FormPart& part : parts) {
        // Placeholder text such as "{boundary}" or "{0}" in a name must go out literally.
        part.name = QString::fromStdString(nameFrom(fdp.ConsumeRandomLengthString(30)));
        // Conversion to QString replaces invalid UTF-8, for example a lone 0xFF by U+FFFD. The
        // checks below therefore use the converted text, not the fuzz bytes.
        part.value = QString::fromStdString(fdp.ConsumeRandomLengthString(200));
        // A value holding the delimiter cannot be told from it; a lone NUL is how
        // the uploader writes the empty value.
        const std::string bytes = part.value.toStdString();
        if (bytes.find("\r\n--" + boundary) != std::string::npos || bytes == std::string(1, '\0'))
            return;
    }
    const QByteArray body = upload.BuildFormData(upload.c_strBoundary, parts);
    std::vector<MultipartPart> read;
    try {
        read = MultipartParser::parse(body.toStdString(), boundary);
    } catch (const MultipartError& error) {
        FUZZ_CHECK(false, std::string("refused: ") + error.what() + "\nbody " +
                              FuzzCheck::shown(body.toStdString()));
    }
    FUZZ_CHECK(read.size() == size_t(parts.size()),
               "parts " + std::to_string(read.size()) + " of " + std::to_string(parts.size()));
    for (size_t i = 0; i < read.size(); ++i) {
        const std::string name = parts[qsizetype(i)].name.toStdString();
        const std::string value = parts[qsizetype(i)].value.toStdString();
        // An empty value travels as one NUL, so the comparison goes through textValue instead of
        // the raw content.
        const std::string text = MultipartParser::textValue(read[i]);
        FUZZ_CHECK(read[i].name == name && !read[i].filename && text == value,
                   "part " + std::to_string(i) + " " + FuzzCheck::shown(name) + "=" +
                       FuzzCheck::shown(value) + " read as " + FuzzCheck::shown(read[i].name) +
                       "=" + FuzzCheck::shown(text));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] == 'r') {
        readRaw(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
        return 0;
    }
    // Once its bytes run out, the provider yields empty strings, false and range minimums. The
    // one-byte input "x" thus reaches roundTrip with boundary "b", no preamble and no parts, and
    // the body "--b--" must read as zero parts.
    FuzzedDataProvider fdp(data + 1, size - 1);
    if (data[0] == 'u')
        throughUploader(fdp);
    else
        roundTrip(fdp);
    return 0;
}
