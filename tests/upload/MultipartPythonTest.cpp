// One body read back by a multipart parser that nobody here wrote: Python's email package.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "UploadTestUtil.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/LoopbackServer.h"

namespace {

// Prints name|filename|content type|length|hex for each part, and any defect found.
const char kScript[] = R"(import sys
from email import policy
from email.parser import BytesParser
body = open(sys.argv[1], 'rb').read()
ctype = open(sys.argv[2], 'rb').read()
msg = BytesParser(policy=policy.HTTP).parsebytes(b'Content-Type: ' + ctype + b'\r\n\r\n' + body)
if not msg.is_multipart():
    sys.exit('not multipart')
for d in msg.defects:
    print('defect', type(d).__name__)
for part in msg.iter_parts():
    for d in part.defects:
        print('defect', type(d).__name__)
    payload = part.get_payload(decode=True)
    print(part.get_param('name', header='content-disposition'), part.get_filename(),
          part.get_content_type(), len(payload), payload.hex(), sep='|')
)";

}  // namespace

TEST(MultipartByPython, PartsAsAnIndependentParserSeesThem) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pic = dir.filePath("pic.png");  // no backslash: Python reads it as an escape
    writeFile(pic, awkwardBytes());
    LoopbackServer server;
    server.setReply("/remote.gif",
                    answers::canned(200, "image/gif", std::string("GIF89a\0\r\n--x", 13)));
    const QString remote = QString::fromStdString(server.url("/remote.gif"));

    const ParamDict dict = dictOf({{"skipped", "zip|raw|x"},
                                   {"pic", "pic|png|" + pic},
                                   {"status", "txt|raw|发 hi"},
                                   {"empty", "txt|raw|"},
                                   {"q\"uote", "ok"},
                                   {"remote", "url|gif|" + remote}});
    clsFileUpload up(RequestContext{}, exampleClock());
    const QByteArray body = up.BuildFormData(up.c_strBoundary, dict);
    writeFile(dir.filePath("body.bin"), body);
    writeFile(dir.filePath("ctype.txt"),
              "multipart/form-data; boundary=" + up.c_strBoundary.toUtf8());
    writeFile(dir.filePath("parse.py"), kScript);

    QProcess proc;
    proc.start(python,
               {dir.filePath("parse.py"), dir.filePath("body.bin"), dir.filePath("ctype.txt")});
    ASSERT_TRUE(proc.waitForFinished(60000));
    ASSERT_EQ(proc.exitCode(), 0) << proc.readAllStandardError().toStdString();
    const QStringList lines =
        QString::fromUtf8(proc.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);

    // A text value keeps the CR LF of its own line: the delimiter's CR LF comes after it.
    const QStringList expected = {
        "pic|" + pic + "|image/x-png|49|" + QString::fromLatin1(awkwardBytes().toHex()),
        "status|None|text/plain|8|" +
            QString::fromLatin1(QByteArray("\xe5\x8f\x91 hi\r\n").toHex()),
        QStringLiteral("empty|None|text/plain|3|000d0a"),
        QStringLiteral("q%22uote|None|text/plain|4|6f6b0d0a"),
        "remote|" + remote + "|image/unknow|13|" +
            QString::fromLatin1(QByteArray("GIF89a\0\r\n--x", 13).toHex()),
    };
    EXPECT_EQ(lines, expected);
}
