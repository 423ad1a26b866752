#include "explorer/ParameterNames.h"

namespace ParameterNames {

QStringList split(const QString& list) {
    // QString::split keeps empty pieces and gives {list} when the separator is absent.
    return list.split(QStringLiteral("=&"), Qt::KeepEmptyParts, Qt::CaseSensitive);
}

}  // namespace ParameterNames
