#include "http/ExchangeTiming.h"

#include <QStringList>
#include <algorithm>

namespace {

qint64 between(qint64 from, qint64 to) { return from >= 0 && to >= from ? to - from : 0; }

QString millis(qint64 micros) {
    return QStringLiteral("%1 ms").arg(double(micros) / 1000.0, 0, 'f', micros < 10000 ? 2 : 0);
}

}  // namespace

QList<ExchangeTiming::Phase> ExchangeTiming::phases() const {
    if (!known()) return {};
    // curl adds each hop's figures (from that hop's start) to the same sums, so
    // the differences are each step's time over all hops.
    QList<Phase> out;
    out.append({QStringLiteral("域名解析"), std::max<qint64>(nameLookup, 0)});
    out.append({QStringLiteral("连接"), between(nameLookup, connect)});
    if (tlsDone > 0) out.append({QStringLiteral("TLS"), between(connect, tlsDone)});
    out.append({QStringLiteral("首字节"), between(preTransfer, firstByte)});
    out.append({QStringLiteral("传输"), between(firstByte, total)});
    out.append({QStringLiteral("共计"), total});
    if (redirects > 0) out.append({QStringLiteral("重定向（%1 次）").arg(redirects), redirect});
    return out;
}

QString ExchangeTiming::text() const {
    QStringList parts;
    for (const Phase& phase : phases()) parts << phase.name + u' ' + millis(phase.micros);
    return parts.join(QStringLiteral(" · "));
}
