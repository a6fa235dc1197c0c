/*
 * Sorts the typed text into a share or a plain number, rewrites its digits as ASCII, then turns
 * the value into a page or says why there is none.
 */
#include "core/find/go_to_page.h"

#include <QChar>
#include <QString>
#include <algorithm>
#include <cmath>

namespace tomelet {

GoToAnswer goToPage(QStringView typed, int pageCount) {
    GoToAnswer answer;
    answer.lastPage = pageCount;
    if (pageCount <= 0) {
        answer.kind = GoToAnswer::NoPages;
        return answer;
    }
    QStringView text = typed.trimmed();
    bool share = false;
    if (text.endsWith(u'%') || text.endsWith(QChar(0xFF05))) {  // the full-width sign too
        share = true;
        text = text.chopped(1).trimmed();
    }
    // The digits as ASCII, a decimal comma as a point; anything else is no number.
    QString digits;
    bool point = false;
    bool anyDigit = false;
    for (const QChar c : text) {
        const int d = c.digitValue();
        if (d >= 0) {
            digits += QChar(u'0' + d);
            anyDigit = true;
        } else if (share && !point && (c == u'.' || c == u',')) {
            digits += u'.';
            point = true;
        } else {
            // Still NotANumber, the default kind: "12.5" without a percent sign ends here, as does
            // a second decimal mark.
            return answer;
        }
    }
    if (!anyDigit) return answer;
    if (share) {
        const double percent = digits.toDouble();
        if (percent > 100.0) {
            answer.kind = GoToAnswer::OutOfRange;
            return answer;
        }
        // Rounds up, so 12.5% of 100 pages is page 13; the small subtraction keeps floating-point
        // excess from turning 7% of 100 into page 8.
        const double reached = std::ceil(percent / 100.0 * pageCount - 1e-9);
        answer.kind = GoToAnswer::Page;
        // 0% gives 0 and is lifted to page 1.
        answer.page = std::clamp(int(reached), 1, pageCount);
        return answer;
    }
    bool ok = false;
    // Eighteen digits always fit a qlonglong; longer input leaves `ok` false and becomes
    // OutOfRange, even with leading zeros.
    const qlonglong number = digits.size() <= 18 ? digits.toLongLong(&ok) : 0;
    if (!ok || number < 1 || number > pageCount) {
        answer.kind = GoToAnswer::OutOfRange;
        return answer;
    }
    answer.kind = GoToAnswer::Page;
    answer.page = int(number);
    return answer;
}

}  // namespace tomelet
