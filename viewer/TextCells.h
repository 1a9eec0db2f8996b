// How a viewed line of bytes becomes character cells on a fixed-pitch screen or page. A cell
// is one character: an ASCII byte, a whole UTF-8 sequence, or a byte that is neither (shown as
// its Windows-1252 character). Tabs move to the next multiple of eight columns; other control
// characters show as their control pictures, and format and bidirectional controls as "◇",
// never acted on. The status bar counts cells; the screen and the page count columns.
#pragma once

#include <QString>

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tervane {

inline constexpr int kTabWidth = 8;

// The cell that starts at `offset` of `text` ends here.
int64_t NextCell(std::string_view text, int64_t offset);
// The cell before the one at `offset` (above `lineStart`) starts here.
int64_t PreviousCell(std::string_view text, int64_t lineStart, int64_t offset);
// A cell's start on a line, with the screen column it is shown at and the cells before it.
struct CellPlace {
    int64_t offset = 0;
    int64_t column = 0;
    int64_t cells = 0;
};

// The place of the first cell at or after `offset`, counted on from `from`.
CellPlace WalkCells(std::string_view text, CellPlace from, int64_t offset);
// The cells from `lineStart` to `offset`.
int64_t CellsBetween(std::string_view text, int64_t lineStart, int64_t offset);
// The screen column (from 0) at which the cell at `offset` of the line starting at
// `lineStart` is shown.
int64_t ColumnOf(std::string_view text, int64_t lineStart, int64_t offset);
// The offset of the cell shown at `column` of the line [lineStart, lineEnd), or lineEnd past
// its last cell. A column inside a tab gives the tab. Counted from `from` on that line, at or
// before `column`, when given.
int64_t OffsetAtColumn(std::string_view text, int64_t lineStart, int64_t lineEnd, int64_t column);
int64_t OffsetAtColumn(std::string_view text, CellPlace from, int64_t lineEnd, int64_t column);
// The line [lineStart, lineEnd) as shown in columns [firstColumn, firstColumn + columns); or
// the same counted from `start` on that line, at or before `firstColumn`.
QString ShownText(std::string_view text, int64_t lineStart, int64_t lineEnd, int64_t firstColumn,
                  int64_t columns);
QString ShownText(std::string_view text, CellPlace start, int64_t lineEnd, int64_t firstColumn,
                  int64_t columns);

// Places kept along long lines, so that an offset or a column far along one is counted from
// the nearest place before it rather than from the line's start: each key at the end of a
// 1 GB line then counts a step, not the whole line. A line is walked once, as far as asked.
class CellMarks {
public:
    // The nearest place at or before `offset` of the line [lineStart, lineEnd) of `text`.
    CellPlace ByOffset(std::string_view text, int64_t lineStart, int64_t lineEnd, int64_t offset);
    // The nearest place whose column is at or before `column` on that line.
    CellPlace ByColumn(std::string_view text, int64_t lineStart, int64_t lineEnd, int64_t column);
    // Forgets every line, as for another text.
    void Clear();

private:
    // The line's places, walked on while `further(last place)` holds; null for a short line.
    template <class Further>
    const std::vector<CellPlace>* Marks(std::string_view text, int64_t lineStart, int64_t lineEnd,
                                        Further further);

    const char* text_ = nullptr;
    std::unordered_map<int64_t, std::vector<CellPlace>> lines_;  // by line start
};

}  // namespace tervane
