// reqlog_postpic <url> <file> <on|off>: one Postpic of the file as the field
// "pic", as the publish tab sends it, with the request log handed down (on)
// or not (off). Measured from outside by bench_reqlog_upload.
#include <QString>
#include <cstdio>
#include <cstring>

#include "client/clsQuillo.h"
#include "http/ExchangeLog.h"
#include "http/TransportError.h"
#include "upload/clsFileUpload.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <url> <file> <on|off>\n", argv[0]);
        return 2;
    }
    ExchangeLog log;
    const bool logged = std::strcmp(argv[3], "on") == 0;
    ParamDict dict;
    dict.add(QStringLiteral("pic"), QStringLiteral("pic|png|") + QString::fromLocal8Bit(argv[2]));
    dict.add(QStringLiteral("status"), QStringLiteral("txt|raw|benchmark"));
    clsQuillo client(RequestContext{logged ? &log : nullptr});
    try {
        client.Postpic(QString::fromLocal8Bit(argv[1]), dict, false);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const auto rows = log.rows();
    if (logged && (rows.size() != 1 || rows[0]->parts.size() != 2)) {
        std::fprintf(stderr, "the log did not describe the upload\n");
        return 1;
    }
    return 0;
}
