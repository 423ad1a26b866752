/*
 * Reads a pasted curl command into an ExchangeRecord that has not been sent. shellWords() splits
 * the text, parse() collects the options into one Options value, and only when all words are read
 * does it build address, body, method and headers, because options may come in any order. Body
 * bytes are gathered as pieces: memory runs, and files named by path. Whatever cannot be carried
 * over faithfully goes through refuse(), which throws CurlImportError, so a caller gets a whole
 * record or none.
 */
#include "http/CurlImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "http/BodyDescription.h"

namespace CurlImport {

namespace {

[[noreturn]] void refuse(const QString& why) { throw CurlImportError(why); }

// Relative names are resolved against folder and absolute ones are used as they are. The whole
// file is read into memory.
QByteArray readFile(const QString& name, const QString& folder) {
    if (name == u"-") refuse(QStringLiteral("不能从标准输入读取请求体（@-）"));
    QFile file(QDir(folder).absoluteFilePath(name));
    if (!file.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("无法读取文件 %1：%2").arg(name, file.errorString()));
    return file.readAll();
}

// As curl 7.88 writes --data-urlencode: unreserved characters as they are,
// a space as "+", every other byte as %XX.
QByteArray urlencoded(const QByteArray& bytes) {
    // The space is exempted here so that it can become "+" afterwards. A real plus is already %2B
    // by then, so the two stay apart: "a b+c" gives "a b%2Bc", then "a+b%2Bc".
    QByteArray out = bytes.toPercentEncoding(" ");
    out.replace(' ', '+');
    return out;
}

QByteArray dataUrlencode(const QString& arg, const QString& folder) {
    const qsizetype eq = arg.indexOf(u'=');
    const qsizetype at = arg.indexOf(u'@');
    if (eq >= 0 && (at < 0 || eq < at)) {
        const QByteArray name = arg.left(eq).toUtf8();
        const QByteArray value = urlencoded(arg.mid(eq + 1).toUtf8());
        return name.isEmpty() ? value : name + '=' + value;
    }
    if (at >= 0) {
        const QByteArray name = arg.left(at).toUtf8();
        const QByteArray value = urlencoded(readFile(arg.mid(at + 1), folder));
        return name.isEmpty() ? value : name + '=' + value;
    }
    return urlencoded(arg.toUtf8());
}

// Goes by the end of the name in any letter case, so PHOTO.JPG is image/jpeg; an ending outside
// the table falls back to octet-stream.
QString typeForFileName(const QString& name) {
    static const std::pair<const char*, const char*> types[] = {
        {".gif", "image/gif"},       {".jpg", "image/jpeg"},    {".jpeg", "image/jpeg"},
        {".png", "image/png"},       {".svg", "image/svg+xml"}, {".txt", "text/plain"},
        {".htm", "text/html"},       {".html", "text/html"},    {".pdf", "application/pdf"},
        {".xml", "application/xml"},
    };
    for (const auto& [ext, type] : types)
        if (name.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) return QLatin1String(type);
    return QStringLiteral("application/octet-stream");
}

// One -F argument. An empty filePath marks a part whose bytes are in text, and parse() relies on
// that to choose between a memory piece and a file piece.
struct FormPart {
    QByteArray name;
    QByteArray text;   // a text part's value
    QString filePath;  // a file part's file
    QString fileName;  // as its header names it
    QString type;      // a file part's Content-Type
};

FormPart formPart(const QString& arg, const QString& folder) {
    const qsizetype eq = arg.indexOf(u'=');
    // Refuses a missing "=" and an empty name alike.
    if (eq <= 0) refuse(QStringLiteral("-F 的值应为 名称=值：%1").arg(arg));
    FormPart part;
    part.name = arg.left(eq).toUtf8();
    const QString value = arg.mid(eq + 1);
    // "@" uploads the file as a file part, "<" takes its content as the value of a text part.
    const bool fromFile = value.startsWith(u'@') || value.startsWith(u'<');
    // The value, then ";type=" and ";filename="; curl drops any other ";…"
    // without a word, so that is refused. A double-quoted value keeps its ";".
    QString first;
    QStringList pieces;
    if (!fromFile && value.startsWith(u'"')) {
        qsizetype i = 1;
        // A backslash makes the next character literal, so a quote inside the value does not end
        // it: "a;b\"c";type=text/plain gives the value a;b"c and the modifier type=text/plain.
        for (; i < value.size() && value.at(i) != u'"'; ++i) {
            if (value.at(i) == u'\\' && i + 1 < value.size()) ++i;
            first += value.at(i);
        }
        // The loop ran off the end without meeting the closing quote.
        if (i >= value.size()) refuse(QStringLiteral("-F 的值中双引号没有闭合：%1").arg(arg));
        const QString rest = value.mid(i + 1);
        if (!rest.isEmpty() && !rest.startsWith(u';'))
            refuse(QStringLiteral("-F 的值在双引号后还有内容：%1").arg(arg));
        pieces = rest.mid(1).split(u';', Qt::SkipEmptyParts);
    } else {
        // split() returns at least one piece even for an empty value, so takeFirst() is valid.
        // "@a.png;type=image/png" leaves a.png as first and one modifier.
        pieces = value.mid(fromFile ? 1 : 0).split(u';');
        first = pieces.takeFirst();
    }
    for (const QString& modifier : pieces) {
        if (modifier.startsWith(u"type="))
            part.type = modifier.mid(5);
        else if (modifier.startsWith(u"filename="))
            part.fileName = modifier.mid(9);
        else
            refuse(
                QStringLiteral("-F 中不支持的部分“;%1”（curl 会把它丢掉；值中含分号时请加双引号）")
                    .arg(modifier));
    }
    if (!fromFile) {
        part.text = first.toUtf8();
        return part;
    }
    const QString& file = first;
    // Returns before the defaults below, so such a part gets a file name or type only if the
    // command gave one.
    if (value.startsWith(u'<')) {
        part.text = readFile(file, folder);
        return part;
    }
    // The file is checked but not read; the part keeps its absolute path, which no longer depends
    // on the working folder.
    const QFileInfo info(QDir(folder).absoluteFilePath(file));
    if (!info.isFile()) refuse(QStringLiteral("找不到要上传的文件 %1").arg(file));
    part.filePath = info.absoluteFilePath();
    if (part.fileName.isEmpty()) part.fileName = info.fileName();
    if (part.type.isEmpty()) part.type = typeForFileName(info.fileName());
    return part;
}

// Header names and file names escaped as curl escapes them in part headers.
QByteArray quotedName(const QByteArray& name) {
    QByteArray out = name;
    // Backslashes go first; the other way round, those added before quotes would be doubled.
    out.replace('\\', "\\\\").replace('"', "\\\"");
    return out;
}

// What the command asked for, gathered word by word. Headers, data and form parts add up, a later
// -X or -u replaces the earlier one, and a second address is refused.
struct Options {
    QString method;
    QString url;
    bool head = false;
    bool get = false;
    QList<QPair<QString, QString>> headers;
    QList<QString> removed;  // headers the command drops ("-H 'Name:'")
    QList<QByteArray> data;
    bool anyData = false;
    QList<FormPart> form;
    QString user;
    // Tells an empty -u value from no -u at all.
    bool hasUser = false;
};

// Three forms end differently: "X-A: 1" sets the header, "X-A;" sends it empty and "X-A:" goes to
// removed, where it keeps parse() from adding its own header of that name.
void addHeader(Options& o, const QString& line) {
    const qsizetype colon = line.indexOf(u':');
    const qsizetype semi = line.indexOf(u';');
    if (colon < 0 && semi > 0 && line.mid(semi + 1).trimmed().isEmpty()) {
        o.headers.append({line.left(semi).trimmed(), QString()});  // "Name;": sent empty
        return;
    }
    // No colon at all, or nothing before it: there is no header name to use.
    if (colon <= 0) refuse(QStringLiteral("-H 的值不是“名称: 值”：%1").arg(line));
    const QString name = line.left(colon).trimmed();
    const QString value = line.mid(colon + 1).trimmed();
    if (value.isEmpty())
        o.removed.append(name);
    else
        o.headers.append({name, value});
}

// Short options that take no value, as they may be bunched ("-sSL").
bool flag(Options& o, QChar c) {
    // False means the letter is no plain flag, and parse() then reads a value for it.
    switch (c.unicode()) {
        case 's':
        case 'S':
        case 'g':
        case 'L':
            return true;  // output and redirect choices: the request is the same
        case 'I':
            o.head = true;
            return true;
        case 'G':
            o.get = true;
            return true;
        default:
            return false;
    }
}

}  // namespace

// Walks the text once, adding to word until an unquoted blank ends it. Quoted and bare stretches
// that touch form one word, so 'it'\''s' gives it's, which undoes CurlCommand::shellQuoted().
QStringList shellWords(const QString& command) {
    QStringList words;
    QString word;
    // Kept apart from word being empty, because '' is a real, empty argument while a run of blanks
    // is none.
    bool inWord = false;
    qsizetype i = 0;
    const qsizetype n = command.size();
    while (i < n) {
        const QChar c = command.at(i);
        if (c == u'\'') {
            // Everything up to the next single quote is literal, backslashes included.
            const qsizetype end = command.indexOf(u'\'', i + 1);
            if (end < 0) refuse(QStringLiteral("单引号没有闭合"));
            word += command.mid(i + 1, end - i - 1);
            inWord = true;
            i = end + 1;
        } else if (c == u'"') {
            ++i;
            inWord = true;
            for (;;) {
                if (i >= n) refuse(QStringLiteral("双引号没有闭合"));
                const QChar d = command.at(i);
                if (d == u'"') break;
                if (d == u'$' || d == u'`')
                    refuse(QStringLiteral("命令中有 shell 展开（%1），请先换成它的值").arg(d));
                // Within double quotes a backslash escapes only the quote, itself, $ and the
                // backtick, and joins lines before a newline. Before any other character it stays:
                // "a\d" keeps both the backslash and the d.
                if (d == u'\\' && i + 1 < n) {
                    const QChar e = command.at(i + 1);
                    if (e == u'\n') {
                        i += 2;
                        continue;
                    }
                    if (e == u'"' || e == u'\\' || e == u'$' || e == u'`') {
                        word += e;
                        i += 2;
                        continue;
                    }
                }
                word += d;
                ++i;
            }
            ++i;
        } else if (c == u'\\') {
            // Backslash and newline vanish without ending the word, so a command broken over
            // several lines reads as one.
            if (i + 1 < n && command.at(i + 1) != u'\n') {
                word += command.at(i + 1);
                inWord = true;
            }
            i += 2;
        } else if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            if (inWord) words.append(word);
            word.clear();
            inWord = false;
            ++i;
        } else if (c == u'$' || c == u'`') {
            refuse(QStringLiteral("命令中有 shell 展开（%1），请先换成它的值").arg(c));
        } else if (c == u';' || c == u'|' || c == u'&' || c == u'<' || c == u'>') {
            // Unquoted, these would start another command, a pipe or a redirection. An address
            // with "&" in it must therefore be quoted.
            refuse(QStringLiteral("只能导入一条 curl 命令，不能含有“%1”").arg(c));
        } else {
            word += c;
            inWord = true;
            ++i;
        }
    }
    // The last word has no blank after it to end it.
    if (inWord) words.append(word);
    return words;
}

ExchangeRecord parse(const QString& command, const QString& workingFolder) {
    const QStringList words = shellWords(command);
    if (words.isEmpty() || words.first() != u"curl")
        refuse(QStringLiteral("这不是一条 curl 命令：应以 curl 开头"));
    Options o;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString& word = words[i];
        // Takes the next word and moves i past it, so the main loop does not read an option's
        // value as an address or another option.
        const auto value = [&](const QString& option) {
            if (i + 1 >= words.size()) refuse(QStringLiteral("选项 %1 缺少它的值").arg(option));
            return words[++i];
        };
        const auto setUrl = [&](const QString& url) {
            if (!o.url.isEmpty())
                refuse(QStringLiteral("命令中有不止一个地址：%1 与 %2").arg(o.url, url));
            o.url = url;
        };
        if (!word.startsWith(u'-') || word == u"-") {
            setUrl(word);
            continue;
        }
        if (word.startsWith(u"--")) {
            if (word == u"--silent" || word == u"--show-error" || word == u"--globoff" ||
                word == u"--location") {
            } else if (word == u"--max-redirs") {
                // Read only to be skipped; otherwise the 20 in "--max-redirs 20" would become the
                // address.
                value(word);
            } else if (word == u"--head") {
                o.head = true;
            } else if (word == u"--get") {
                o.get = true;
            } else if (word == u"--request") {
                o.method = value(word);
            } else if (word == u"--header") {
                addHeader(o, value(word));
            } else if (word == u"--data" || word == u"--data-ascii") {
                const QString v = value(word);
                QByteArray bytes =
                    v.startsWith(u'@') ? readFile(v.mid(1), workingFolder) : v.toUtf8();
                // A file loses its line breaks here, typed text keeps them: a file holding a=1, a
                // line break and b=2 gives a=1b=2. --data-binary below leaves file bytes alone.
                if (v.startsWith(u'@')) bytes.replace("\r", "").replace("\n", "");
                o.data.append(bytes);
            } else if (word == u"--data-binary") {
                const QString v = value(word);
                o.data.append(v.startsWith(u'@') ? readFile(v.mid(1), workingFolder) : v.toUtf8());
            } else if (word == u"--data-raw") {
                // A leading "@" is ordinary text for this option.
                o.data.append(value(word).toUtf8());
            } else if (word == u"--data-urlencode") {
                o.data.append(dataUrlencode(value(word), workingFolder));
            } else if (word == u"--form") {
                o.form.append(formPart(value(word), workingFolder));
            } else if (word == u"--user") {
                o.user = value(word);
                o.hasUser = true;
            } else if (word == u"--url") {
                setUrl(value(word));
            } else {
                // Only the part before "=" is named, so an attached value stays out of the
                // message.
                refuse(QStringLiteral("不支持的选项 %1：导入时不能忽略它，请去掉或改写后再导入")
                           .arg(word.section(u'=', 0, 0)));
            }
            continue;
        }
        // Short options: bunched flags, then at most one that takes a value,
        // attached ("-XPUT") or as the next word.
        for (qsizetype k = 1; k < word.size(); ++k) {
            const QChar c = word.at(k);
            if (flag(o, c)) continue;
            const QString option = QStringLiteral("-") + c;
            // In "-sSXPUT" s and S are flags and X takes the rest, PUT; in "-X PUT" nothing
            // follows X, so the next word is taken.
            const QString v = k + 1 < word.size() ? word.mid(k + 1) : value(option);
            switch (c.unicode()) {
                case 'X':
                    o.method = v;
                    break;
                case 'H':
                    addHeader(o, v);
                    break;
                case 'd': {
                    QByteArray bytes =
                        v.startsWith(u'@') ? readFile(v.mid(1), workingFolder) : v.toUtf8();
                    if (v.startsWith(u'@')) bytes.replace("\r", "").replace("\n", "");
                    o.data.append(bytes);
                    break;
                }
                case 'F':
                    o.form.append(formPart(v, workingFolder));
                    break;
                case 'u':
                    o.user = v;
                    o.hasUser = true;
                    break;
                default:
                    refuse(QStringLiteral("不支持的选项 %1：导入时不能忽略它，请去掉或改写后再导入")
                               .arg(option));
            }
            // The rest of the word was the option's value and must not be read as more flags.
            break;
        }
    }
    if (o.url.isEmpty()) refuse(QStringLiteral("命令中没有地址"));
    if (!o.data.isEmpty() && !o.form.isEmpty())
        refuse(QStringLiteral("-d 与 -F 不能同时使用（curl 也拒绝）"));
    if (o.url.indexOf(QStringLiteral("://")) < 0) o.url.prepend(QStringLiteral("http://"));

    ExchangeRecord r;
    r.kind = ExchangeRecord::Kind::Unsent;
    r.startedAt = QDateTime::currentDateTime();
    r.note = QStringLiteral("从 curl 命令导入，未发送");
    QByteArray body;
    QList<BodyPiece> pieces;
    QString contentType;
    // Repeated data options form one body: -d a=1 -d b=2 gives a=1&b=2.
    const QByteArray data = o.data.join('&');
    // With -G the data moves into the address and no body remains: "/p?x=1" with a=2 becomes
    // "/p?x=1&a=2". Testing the list and not the joined bytes lets -d '' still count as a body,
    // and so as a POST.
    if (o.get && !o.data.isEmpty()) {
        o.url += (o.url.contains(u'?') ? u'&' : u'?') + QString::fromUtf8(data);
    } else if (!o.data.isEmpty()) {
        pieces.append(BodyPiece{data, {}, 0});
        contentType = QStringLiteral("application/x-www-form-urlencoded");
    } else if (!o.form.isEmpty()) {
        // Padding with zeros keeps the random part at 16 hex digits even for a small number.
        const QByteArray boundary = "------------------------" +
                                    QByteArray::number(QRandomGenerator::global()->generate64(), 16)
                                        .rightJustified(16, '0');
        // Part headers and text values collect in run until a file part comes. The run is then
        // stored as a memory piece, the file follows as its own piece, and a new run starts with
        // the line break that ends the file part. Text, file, text thus gives memory, file,
        // memory, and the closing boundary is in the last memory piece.
        QByteArray run;
        for (const FormPart& part : o.form) {
            run += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" +
                   quotedName(part.name) + '"';
            if (part.filePath.isEmpty()) {
                if (!part.fileName.isEmpty())
                    run += "; filename=\"" + quotedName(part.fileName.toUtf8()) + '"';
                if (!part.type.isEmpty()) run += "\r\nContent-Type: " + part.type.toUtf8();
                run += "\r\n\r\n" + part.text + "\r\n";
                continue;
            }
            run += "; filename=\"" + quotedName(part.fileName.toUtf8()) +
                   "\"\r\nContent-Type: " + part.type.toUtf8() + "\r\n\r\n";
            pieces.append(BodyPiece{run, {}, 0});
            run.clear();
            // Holds the path and the size of the moment, not the bytes.
            pieces.append(BodyPiece{{}, part.filePath, QFileInfo(part.filePath).size()});
            run += "\r\n";
        }
        run += "--" + boundary + "--\r\n";
        pieces.append(BodyPiece{run, {}, 0});
        contentType =
            QStringLiteral("multipart/form-data; boundary=") + QString::fromLatin1(boundary);
    }
    // An explicit -X wins over -I, and -I over the POST that a body implies. With -G and data
    // there are no pieces, so the method is GET.
    r.method = !o.method.isEmpty()             ? o.method
               : o.head                        ? QStringLiteral("HEAD")
               : (!pieces.isEmpty() && !o.get) ? QStringLiteral("POST")
                                               : QStringLiteral("GET");
    r.url = o.url;

    // True also for a header the command removed, so "-H 'Content-Type:'" stops the implied type.
    // CurlCommand::command() writes exactly that for a record without one, and importing it adds
    // none.
    const auto given = [&](const QString& name) {
        for (const auto& [n, v] : o.headers)
            if (n.compare(name, Qt::CaseInsensitive) == 0) return true;
        for (const QString& n : o.removed)
            if (n.compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    // In curl's order: its Authorization, the command's headers, then the body's type.
    if (o.hasUser && !given(QStringLiteral("Authorization"))) {
        if (!o.user.contains(u':'))
            refuse(QStringLiteral("-u 需要“用户名:密码”：curl 会停下来询问密码"));
        // The value is the Base64 of "user:password" in UTF-8: a:b becomes "Basic YTpi".
        r.requestHeaders.append(
            {QStringLiteral("Authorization"),
             QStringLiteral("Basic ") + QString::fromLatin1(o.user.toUtf8().toBase64())});
    }
    r.requestHeaders += o.headers;
    if (!contentType.isEmpty() && !given(QStringLiteral("Content-Type")))
        r.requestHeaders.append({QStringLiteral("Content-Type"), contentType});
    // There is no break, so the last Content-Type decides when several are given.
    for (const auto& [name, value] : r.requestHeaders)
        if (name.compare(u"Content-Type", Qt::CaseInsensitive) == 0) r.requestContentType = value;

    for (const BodyPiece& piece : pieces) {
        const LoggedPiece logged = LoggedPiece::of(piece, piece.bytes.size());
        r.bodySize += logged.size();
        r.body.append(logged);
    }
    // Judged by the final header and not by -F, so a multipart body that comes through
    // --data-binary with its own Content-Type header is split into parts too.
    r.multipart = r.requestContentType.startsWith(u"multipart/", Qt::CaseInsensitive);
    if (r.multipart)
        r.parts = BodyDescription::multipartParts(
            pieces, BodyDescription::boundaryOf(r.requestContentType), 1 << 20, &r.partsComplete);
    return r;
}

}  // namespace CurlImport
