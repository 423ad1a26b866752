// bench_postpic <url> <file>: one Postpic of the file as the field "pic", as the
// publish tab sends it; prints the answer. Measured from outside by bench_upload.
#include <QString>
#include <cstdio>

#include "client/clsQuillo.h"
#include "http/TransportError.h"
#include "upload/clsFileUpload.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <url> <file>\n", argv[0]);
        return 2;
    }
    const FormParts parts{FormPart::file(QStringLiteral("pic"), QString::fromLocal8Bit(argv[2]),
                                         QStringLiteral("png")),
                          FormPart::text(QStringLiteral("status"), QStringLiteral("benchmark"))};
    clsQuillo client;
    try {
        const QString answer = client.Postpic(QString::fromLocal8Bit(argv[1]), parts, false);
        std::printf("%s\n", answer.toUtf8().constData());
    } catch (const UploadError& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    } catch (const TransportError& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
