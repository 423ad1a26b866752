#pragma once

#include <QList>
#include <QString>

#include "http/ExchangeRecord.h"

// Two rows of the request log compared field by field: the request line
// (method, address, each query parameter), the headers in their order, the
// body (form fields, multipart parts, or its bytes) and the answer (status,
// and a JSON answer member by member, in order, duplicate names and every
// number as written). Fields pair up by name and, for a name given more than
// once, by its occurrence. A secret is compared without being shown.
namespace ExchangeDiff {

struct Field {
    enum class Outcome { Same, Differs, OnlyLeft, OnlyRight };
    QString section;  // "请求行", "请求头", "请求体", "回答"
    QString name;     // "status", "statuses[0].id", "Authorization", "Accept #2"
    Outcome outcome = Outcome::Same;
    bool secret = false;  // left and right are then empty
    QString left;
    QString right;
};

QList<Field> compare(const ExchangeRecord& left, const ExchangeRecord& right);

// One line a field, under a heading per section: "  name: value" when the
// same, "≠ name: left ⇢ right", "− name: left" (left only), "+ name: right";
// a secret as "access_token: same" or "access_token: differs".
QString text(const QList<Field>& fields, bool differencesOnly);

}  // namespace ExchangeDiff
