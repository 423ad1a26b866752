/*
 * Renders a log record as the text shown for its request, answer head and answer body. Each of
 * these functions makes a Mask from the caller's choice about secrets and sends addresses, header
 * lines and bodies through it before they join the output. The record's kind is settled first,
 * since rows without an exchange have their own wording; bodies are then shown as parts, form
 * fields, text or hex, depending on their type and on how much was kept.
 */
#include "http/ExchangeText.h"

#include <QLocale>

#include "http/BodyDescription.h"
#include "http/ResponseText.h"
#include "http/SecretMask.h"

namespace ExchangeText {

namespace {

// As many bytes as the log keeps of a file's start.
constexpr qsizetype kStartBytes = 64;

// The bytes "PK" followed by 3 and 4 come out as "50 4B 03 04".
QString hexStart(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.left(kStartBytes).toHex(' ').toUpper());
}

// The masks, or nothing when the user asked to see the secrets.
struct Mask {
    // Masking is the default; showing secrets has to be asked for.
    bool reveal = false;
    QByteArray header(const QByteArray& line) const {
        return reveal ? line : SecretMask::headerLine(line);
    }
    QByteArray form(const QByteArray& bytes) const {
        return reveal ? bytes : SecretMask::formBody(bytes);
    }
    QByteArray json(const QByteArray& bytes) const {
        return reveal ? bytes : SecretMask::jsonText(bytes);
    }
    QString url(const QString& url) const { return reveal ? url : SecretMask::url(url); }
};

QString headLines(const QList<QByteArray>& head, const Mask& mask) {
    QString out;
    for (const QByteArray& line : head) out += QString::fromUtf8(mask.header(line)) + u'\n';
    return out;
}

// Rejects any NUL byte, then decodes and encodes again: invalid UTF-8 turns into replacement
// characters, which do not give the same bytes back. An empty array counts as text.
bool looksLikeText(const QByteArray& bytes) {
    for (const char c : bytes)
        if (c == '\0') return false;
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

QString keptNote(const KeptBytes& kept) {
    return QStringLiteral("\n……（共 %1 字节，日志只保留开头和结尾各 %2 字节）……\n")
        .arg(kept.size)
        .arg(kept.head.size());
}

// The index is the number shown, counted from 1.
QString partText(int index, const LoggedPart& part, const Mask& mask) {
    QString line = QStringLiteral("  %1. name=\"%2\"").arg(index).arg(part.name);
    // A part sent from a file is described as a file even when it carries no file name, as its
    // text would not hold the content.
    if (part.hasFileName || !part.sourceFile.isEmpty()) {
        line += QStringLiteral("  文件 \"%1\"").arg(part.fileName);
        if (!part.contentType.isEmpty()) line += QStringLiteral("  %1").arg(part.contentType);
        line += QStringLiteral("  %1").arg(sizeText(part.size));
        if (!part.sourceFile.isEmpty()) line += QStringLiteral("  从 %1 发送").arg(part.sourceFile);
        line += QStringLiteral("\n     开头：%1").arg(hexStart(part.start));
    } else {
        // A text part's value stands apart from its name, so the name decides here whether the
        // value is hidden; the size is still shown.
        const QString value =
            !mask.reveal && SecretMask::isSecretName(part.name) ? QStringLiteral("***") : part.text;
        line += QStringLiteral("  文本 %1：%2").arg(sizeText(part.size), value);
    }
    return line + u'\n';
}

QString timingLine(const ExchangeRecord& record) {
    // Without timings there is no line at all, not a heading with nothing after it.
    const QString phases = record.timing.text();
    return phases.isEmpty() ? QString() : QStringLiteral("用时分解：%1\n").arg(phases);
}

}  // namespace

QString address(const ExchangeRecord& record, Secrets secrets) {
    return Mask{secrets == Secrets::Revealed}.url(record.url);
}

QString statusCell(const ExchangeRecord& record) {
    if (record.kind != ExchangeRecord::Kind::Exchange) return record.note;
    // Checked before the status, which stays 0 in a failed exchange.
    if (!record.failure.isEmpty()) return record.failure;
    return QString::number(record.status);
}

QString sizeText(qint64 bytes) {
    // 1023 gives "1023 B" and 1536 gives "1.5 KiB". The divisors are floating point, as
    // whole-number division would lose the decimals.
    if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1024 * 1024) return QStringLiteral("%1 KiB").arg(bytes / 1024.0, 0, 'f', 1);
    if (bytes < 1024ll * 1024 * 1024)
        return QStringLiteral("%1 MiB").arg(bytes / (1024.0 * 1024), 0, 'f', 1);
    return QStringLiteral("%1 GiB").arg(bytes / (1024.0 * 1024 * 1024), 0, 'f', 2);
}

QString requestText(const ExchangeRecord& record, Secrets secrets) {
    const Mask mask{secrets == Secrets::Revealed};
    if (record.kind == ExchangeRecord::Kind::CodeCapture)
        return QStringLiteral("登录浏览器打开了这个地址，程序从中取授权码：\n%1\n%2\n")
            .arg(address(record, secrets), record.note);
    if (record.kind == ExchangeRecord::Kind::BrowserRequest)
        return QStringLiteral(
                   "登录浏览器的请求（%1；头部和请求体由浏览器自己发送，不在日志中）：\n%2 %3\n")
            .arg(record.note, record.method, address(record, secrets));
    QString out;
    // Nothing was sent, so the head is put together from the headers the program set, each in
    // "name: value" form for the header mask to read like a sent line.
    if (record.kind == ExchangeRecord::Kind::Unsent) {
        out += QStringLiteral("%1 %2\n").arg(record.method, address(record, secrets));
        for (const auto& [name, value] : record.requestHeaders)
            out += QString::fromUtf8(mask.header((name + QStringLiteral(": ") + value).toUtf8())) +
                   u'\n';
    } else if (record.requestHeads.isEmpty()) {
        out += QStringLiteral("%1 %2\n（没有发出请求头）\n")
                   .arg(record.method, address(record, secrets));
    }
    // Each hop of a redirect has its own head, and the divider goes between them, not before the
    // first.
    for (qsizetype i = 0; i < record.requestHeads.size(); ++i) {
        if (i > 0) out += QStringLiteral("\n—— 跟随重定向 ——\n");
        out += headLines(record.requestHeads[i], mask);
    }
    if (record.body.isEmpty()) return out;

    out += QStringLiteral("\n请求体 %1").arg(sizeText(record.bodySize));
    // Multipart bodies are listed by part and return here, so their raw bytes with the delimiters
    // are not shown.
    if (record.multipart) {
        out += QStringLiteral("，multipart，%1 个部分%2：\n")
                   .arg(record.parts.size())
                   .arg(record.partsComplete ? QString() : QStringLiteral("（结构不完整）"));
        for (qsizetype i = 0; i < record.parts.size(); ++i)
            out += partText(int(i + 1), record.parts[i], mask);
        return out;
    }
    // Joins what was kept of the memory pieces. A file piece or a shortened one clears whole, and
    // the text is then not split into form fields, since a field could be cut or missing.
    QByteArray memory;
    bool whole = true;
    for (const LoggedPiece& piece : record.body) {
        if (piece.isFile()) {
            out +=
                QStringLiteral("\n  文件 %1（%2）").arg(piece.filePath, sizeText(piece.fileSize));
            whole = false;
        } else {
            memory += piece.bytes.head;
            whole &= piece.bytes.complete();
        }
    }
    const bool form = record.requestContentType.startsWith(u"application/x-www-form-urlencoded",
                                                           Qt::CaseInsensitive);
    if (form && whole) {
        out += QStringLiteral("，表单字段：\n");
        // Masked before splitting, so the field list and the raw bytes below hide the same values.
        for (const auto& field : BodyDescription::formFields(mask.form(memory)))
            out += QStringLiteral("  %1 = %2\n").arg(field.name, field.value);
        // The raw bytes show the encoding as sent, which the field list does not.
        out += QStringLiteral("原始字节：\n") + QString::fromUtf8(mask.form(memory)) + u'\n';
    } else if (looksLikeText(memory)) {
        // The form mask is applied to any text body, whatever its declared type.
        out += QStringLiteral("：\n") + QString::fromUtf8(mask.form(memory)) +
               (whole ? QString() : keptNote(record.body[0].bytes)) + u'\n';
    } else {
        out += QStringLiteral("，二进制，开头：%1\n").arg(hexStart(memory));
    }
    return out;
}

QString answerHeadText(const ExchangeRecord& record, Secrets secrets) {
    const Mask mask{secrets == Secrets::Revealed};
    if (record.kind == ExchangeRecord::Kind::Unsent) return record.note + u'\n';
    if (record.kind != ExchangeRecord::Kind::Exchange) return {};
    // A failed exchange shows only the reason and the timings, even if some answer heads had come
    // in.
    if (!record.failure.isEmpty())
        return QStringLiteral("没有回答：%1\n").arg(record.failure) + timingLine(record);
    QString out;
    // After redirects there are several heads, set apart by a blank line, with the final answer's
    // last.
    for (qsizetype i = 0; i < record.answerHeads.size(); ++i) {
        if (i > 0) out += u'\n';
        out += headLines(record.answerHeads[i], mask);
    }
    out += QStringLiteral("\n回答体 %1，用时 %2 ms\n")
               .arg(sizeText(record.answer.size))
               .arg(record.durationMs);
    return out + timingLine(record);
}

QString answerBodyText(const ExchangeRecord& record, Secrets secrets) {
    const Mask mask{secrets == Secrets::Revealed};
    const KeptBytes& kept = record.answer;
    // Bytes are decoded by the answer's content type first and masked afterwards, because the mask
    // works on UTF-8 JSON text.
    const auto decode = [&](const QByteArray& bytes) {
        return QString::fromUtf8(
            mask.json(DecodeResponseText(bytes, record.answerContentType).toUtf8()));
    };
    if (kept.complete()) return decode(kept.head);
    // Head and tail are decoded separately, as the bytes between them are gone and joining them
    // would make up text that was never received.
    return decode(kept.head) + keptNote(kept) + decode(kept.tail);
}

}  // namespace ExchangeText
