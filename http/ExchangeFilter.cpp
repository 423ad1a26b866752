/*
 * Decides whether one log row passes the filter. The plain comparisons of action, method and
 * status run first, and only rows that pass them have their text rendered for the search.
 */
#include "http/ExchangeFilter.h"

#include "http/ExchangeText.h"

namespace {

bool inClass(const ExchangeRecord& r, ExchangeFilter::StatusClass status) {
    using S = ExchangeFilter::StatusClass;
    if (status == S::Any) return true;
    // Rows that are no HTTP exchange pass only under Any; without this line they would count as
    // Failed, since answered() is false for them too.
    if (r.kind != ExchangeRecord::Kind::Exchange) return false;
    if (status == S::Failed) return !r.answered();
    if (!r.answered()) return false;
    const int hundreds = r.status / 100;
    switch (status) {
        case S::Success:
            return hundreds == 2;
        case S::Redirect:
            return hundreds == 3;
        case S::ClientError:
            return hundreds == 4;
        case S::ServerError:
            return hundreds == 5;
        default:
            return false;
    }
}

}  // namespace

bool ExchangeFilter::matches(const ExchangeRecord& r) const {
    // The separator is part of the prefix, so "测试" matches "测试 › 下载" but not "测试结果".
    if (!action.isEmpty() && r.action != action &&
        !r.action.startsWith(action + QStringLiteral(" › ")))
        return false;
    if (!method.isEmpty() && r.method != method) return false;
    if (!inClass(r, status)) return false;
    if (text.isEmpty()) return true;
    // The heads hold the address as sent; a row that sent none is found by its address.
    for (const QString& shown : {ExchangeText::address(r), ExchangeText::requestText(r),
                                 ExchangeText::answerHeadText(r), ExchangeText::answerBodyText(r)})
        if (shown.contains(text, Qt::CaseInsensitive)) return true;
    return false;
}
