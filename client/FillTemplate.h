#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Fills a text template by plain replace-all, one placeholder after another in
// the order given; each step works on what the step before produced, so a
// placeholder inside an earlier value is filled by a later step. Values are
// put in as they are, nothing encoded.
QString FillTemplate(const QString& text, const QList<QPair<QString, QString>>& fills);
