#pragma once

#include <QList>

#include "explorer/Twips.h"

// Where the parameter panel's rows stand, in twips relative to the parameter frame.
namespace ParameterGrid {

struct Row {
    TwipsRect label;  // label_ParamName(i)
    TwipsRect box;    // Text_ParamValue(i)

    bool operator==(const Row&) const = default;
};

// Element 0 of each family as designed.
inline constexpr TwipsRect DesignLabel{240, 240, 855, 255};
inline constexpr TwipsRect DesignBox{1200, 240, 1575, 270};

// Rows 0 .. count-1 for element 0 placed at label0 and box0. Every copy keeps
// element 0's size. Rows 1 and 2 continue the first line to the right, 40
// twips after the previous box and 40 twips between label and box; row i >= 3
// goes 200 twips below the label of row i-3 and takes its columns.
// count < 1 gives no rows.
QList<Row> layout(const TwipsRect& label0, const TwipsRect& box0, qsizetype count);

}  // namespace ParameterGrid
