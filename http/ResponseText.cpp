#include "http/ResponseText.h"

#include <QStringDecoder>
#include <QStringList>

namespace {

// The body is complete: a character cut off at its end must come out as U+FFFD.
// Qt's own decoders do that when stateless. The ICU ones (GBK, Big5, ...) drop
// such a tail instead, so they decode statefully and then get a newline, which
// flushes the held-back bytes as U+FFFD; the newline itself is taken off again.
QString decodeWhole(const QString& charset, const QByteArray& body) {
    constexpr auto stateless = QStringConverter::Flag::Stateless;
    const QByteArray name = charset.toLatin1();
    if (const auto builtIn = QStringConverter::encodingForName(name.constData()))
        return QStringDecoder(*builtIn, stateless).decode(body);
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid()) return QStringDecoder(QStringDecoder::Utf8, stateless).decode(body);
    QString text = decoder.decode(body);
    QString tail = decoder.decode(QByteArrayView("\n"));
    if (tail.endsWith(u'\n'))
        tail.chop(1);
    else
        tail.clear();
    return text + tail;
}

}  // namespace

QString CharsetOf(const QString& contentType) {
    const QStringList params = contentType.split(u';');
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QString param = params.at(i).trimmed();
        const qsizetype eq = param.indexOf(u'=');
        if (eq < 0 || param.left(eq).trimmed().compare(u"charset", Qt::CaseInsensitive) != 0)
            continue;
        QString value = param.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2).trimmed();
        return value.toLower();
    }
    return {};
}

QString DecodeResponseText(const QByteArray& body, const QString& contentType) {
    QString charset = CharsetOf(contentType);
    // As browsers do: servers that say gb2312 or gbk routinely send GBK or GB18030 text.
    if (charset == u"gb2312" || charset == u"gbk" || charset == u"x-gbk") charset = "gb18030";
    return decodeWhole(charset.isEmpty() ? QStringLiteral("utf-8") : charset, body);
}
