// How a viewed line of bytes becomes character cells on a fixed-pitch screen or page. A cell
// is one character: an ASCII byte, a whole UTF-8 sequence, or a byte that is neither (shown as
// its Windows-1252 character). Tabs move to the next multiple of eight columns; other control
// characters show as their control pictures, and format and bidirectional controls as "◇",
// never acted on. The status bar counts cells; the screen and the page count columns.
#pragma once

#include <QString>

#include <cstdint>
#include <string_view>

namespace tervane {

inline constexpr int kTabWidth = 8;

// The cell that starts at `offset` of `text` ends here.
int64_t NextCell(std::string_view text, int64_t offset);
// The cell before the one at `offset` (above `lineStart`) starts here.
int64_t PreviousCell(std::string_view text, int64_t lineStart, int64_t offset);
// The cells from `lineStart` to `offset`.
int64_t CellsBetween(std::string_view text, int64_t lineStart, int64_t offset);
// The screen column (from 0) at which the cell at `offset` of the line starting at
// `lineStart` is shown.
int64_t ColumnOf(std::string_view text, int64_t lineStart, int64_t offset);
// The offset of the cell shown at `column` of the line [lineStart, lineEnd), or lineEnd past
// its last cell. A column inside a tab gives the tab.
int64_t OffsetAtColumn(std::string_view text, int64_t lineStart, int64_t lineEnd, int64_t column);
// The line [lineStart, lineEnd) as shown in columns [firstColumn, firstColumn + columns).
QString ShownText(std::string_view text, int64_t lineStart, int64_t lineEnd, int64_t firstColumn,
                  int64_t columns);

}  // namespace tervane
