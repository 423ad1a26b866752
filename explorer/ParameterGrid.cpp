/*
 * Lays rows out three to a line in one pass. Each row after the first takes its position from a
 * row already in the list, so rows must be appended in index order.
 */
#include "explorer/ParameterGrid.h"

namespace ParameterGrid {

QList<Row> layout(const TwipsRect& label0, const TwipsRect& box0, qsizetype count) {
    QList<Row> rows;
    if (count < 1) return rows;
    rows.reserve(count);
    rows.append({label0, box0});
    for (qsizetype i = 1; i < count; ++i) {
        Row row{label0, box0};
        if (i <= 2) {
            const Row& p = rows.at(i - 1);
            row.label.top = p.label.top;
            row.label.left = p.box.left + p.box.width + 40.0f;
            row.box.left = row.label.left + row.label.width + 40.0f;
        } else {
            // With the design rectangles, row 3's label top is 240 + 255 + 200 = 695, and row 1's
            // label left is 1200 + 1575 + 40 = 2815.
            const Row& q = rows.at(i - 3);
            row.label.top = q.label.top + q.label.height + 200.0f;
            row.label.left = q.label.left;
            row.box.left = q.box.left;
        }
        row.box.top = row.label.top;
        rows.append(row);
    }
    return rows;
}

}  // namespace ParameterGrid
