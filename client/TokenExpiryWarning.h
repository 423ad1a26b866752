#pragma once

#include <QDateTime>
#include <QString>

#include "client/TokenState.h"

// The status line's warning before the token runs out: from five minutes
// before its end, and once it has ended. Empty while there is time, and for
// a token whose end is not known.
namespace TokenExpiryWarning {

constexpr qint64 kLeadSeconds = 5 * 60;

QString text(const TokenState& state, const QDateTime& now);

}  // namespace TokenExpiryWarning
