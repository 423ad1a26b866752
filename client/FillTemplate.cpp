#include "client/FillTemplate.h"

QString FillTemplate(const QString& text, const QList<QPair<QString, QString>>& fills) {
    QString result = text;
    // QString::replace scans left to right and never searches inserted text again.
    for (const auto& [placeholder, value] : fills) result.replace(placeholder, value);
    return result;
}
