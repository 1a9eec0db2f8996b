// The file viewer's handling of any bytes a file may hold: its line index, its character cells
// in both directions, the columns they show in, and finding a text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "TextCells.h"
#include "TextDocument.h"
#include "TextSearch.h"

namespace {

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

char Fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first two bytes choose the needle's length and the options; the rest is the file.
    const size_t needleLength = data[0] % 8;
    const int options = data[1] & (tervane::kFindWholeWord | tervane::kFindMatchCase);
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    const auto doc = tervane::TextDocument::FromText(text);
    Check(doc->Loaded() == static_cast<int64_t>(text.size()));

    int64_t previousEnd = -1;
    for (int64_t line = 0; line < doc->LineCount(); ++line) {
        const int64_t start = doc->LineStart(line);
        const int64_t end = doc->LineEnd(line);
        Check(start > previousEnd && start <= end && end <= doc->Loaded());
        Check(doc->LineOf(start) == line);
        previousEnd = end;
        // Cells forward, then backward through the same boundaries.
        std::vector<int64_t> cells;
        for (int64_t p = start; p < end;) {
            cells.push_back(p);
            const int64_t next = tervane::NextCell(text, p);
            Check(next > p && next <= p + 4);
            p = next;
        }
        for (size_t i = cells.size(); i-- > 1;) {
            Check(tervane::PreviousCell(text, start, cells[i]) == cells[i - 1]);
        }
        // The columns cell by cell, as the fast counts must give them.
        std::vector<int64_t> columns;
        int64_t column = 0;
        for (const int64_t cell : cells) {
            columns.push_back(column);
            column = text[static_cast<size_t>(cell)] == '\t'
                         ? (column / tervane::kTabWidth + 1) * tervane::kTabWidth
                         : column + 1;
        }
        const int64_t width = tervane::ColumnOf(text, start, end);
        Check(width == column);
        Check(tervane::CellsBetween(text, start, end) == static_cast<int64_t>(cells.size()));
        for (size_t i = 0; i < cells.size(); ++i) {
            Check(tervane::ColumnOf(text, start, cells[i]) == columns[i]);
            Check(tervane::CellsBetween(text, start, cells[i]) == static_cast<int64_t>(i));
        }
        size_t cell = 0;
        for (int64_t c = 0; c <= width; ++c) {
            while (cell + 1 < cells.size() && columns[cell + 1] <= c) {
                ++cell;
            }
            const int64_t expected = c >= width ? end : cells[cell];
            Check(tervane::OffsetAtColumn(text, start, end, c) == expected);
        }
        (void)tervane::ShownText(text, start, end, width / 2, 16);
    }

    const std::string needle = text.substr(0, std::min(needleLength, text.size()));
    const int64_t from = static_cast<int64_t>(data[1] >> 3) - 2;
    const int64_t found = tervane::FindText(text, needle, from, options);
    if (found >= 0) {
        Check(found >= std::max<int64_t>(from, 0) && !needle.empty());
        for (size_t i = 0; i < needle.size(); ++i) {
            const char a = text[static_cast<size_t>(found) + i];
            Check((options & tervane::kFindMatchCase) ? a == needle[i]
                                                      : Fold(a) == Fold(needle[i]));
        }
    }
    return 0;
}
