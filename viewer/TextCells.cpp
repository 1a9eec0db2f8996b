#include "TextCells.h"

#include <algorithm>

namespace tervane {
namespace {

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// The length a UTF-8 sequence starting with `b` claims: 1 for ASCII and stray bytes.
int SequenceLength(unsigned char b) {
    return b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 1;
}

// What one cell shows, and how many columns it takes at `column`.
struct Shown {
    QString glyph;
    int64_t width;
};

Shown ShowCell(std::string_view text, int64_t offset, int64_t end, int64_t column) {
    const auto b = static_cast<unsigned char>(text[static_cast<size_t>(offset)]);
    if (b == '\t') {
        const int64_t width = kTabWidth - column % kTabWidth;
        return {QString(static_cast<qsizetype>(width), u' '), width};
    }
    if (b < 0x20 || b == 0x7F) {
        return {QString(QChar(b == 0x7F ? 0x2421 : 0x2400 + b)), 1};
    }
    if (b < 0x80) {
        return {QString(QChar(b)), 1};
    }
    const QString decoded = QString::fromUtf8(text.data() + offset, end - offset);
    if (SequenceLength(b) == end - offset && !decoded.contains(QChar::ReplacementCharacter) &&
        !decoded.isEmpty()) {
        return {decoded, 1};
    }
    return {QString(QChar::ReplacementCharacter), 1};
}

}  // namespace

int64_t NextCell(std::string_view text, int64_t offset) {
    const int64_t size = static_cast<int64_t>(text.size());
    const int length = SequenceLength(static_cast<unsigned char>(text[static_cast<size_t>(offset)]));
    int64_t end = offset + 1;
    while (end < offset + length && end < size &&
           IsContinuation(static_cast<unsigned char>(text[static_cast<size_t>(end)]))) {
        ++end;
    }
    return end;
}

int64_t PreviousCell(std::string_view text, int64_t lineStart, int64_t offset) {
    for (int64_t back = 2; back <= 4 && offset - back >= lineStart; ++back) {
        const auto b = static_cast<unsigned char>(text[static_cast<size_t>(offset - back + 1)]);
        if (!IsContinuation(b)) {
            break;
        }
        if (NextCell(text, offset - back) == offset &&
            !IsContinuation(static_cast<unsigned char>(text[static_cast<size_t>(offset - back)]))) {
            return offset - back;
        }
    }
    return offset - 1;
}

int64_t CellsBetween(std::string_view text, int64_t lineStart, int64_t offset) {
    int64_t cells = 0;
    for (int64_t p = lineStart; p < offset; p = NextCell(text, p)) {
        ++cells;
    }
    return cells;
}

int64_t ColumnOf(std::string_view text, int64_t lineStart, int64_t offset) {
    int64_t column = 0;
    for (int64_t p = lineStart; p < offset; p = NextCell(text, p)) {
        column = text[static_cast<size_t>(p)] == '\t' ? (column / kTabWidth + 1) * kTabWidth
                                                      : column + 1;
    }
    return column;
}

int64_t OffsetAtColumn(std::string_view text, int64_t lineStart, int64_t lineEnd, int64_t column) {
    int64_t at = 0;
    for (int64_t p = lineStart; p < lineEnd; p = NextCell(text, p)) {
        const int64_t next = text[static_cast<size_t>(p)] == '\t'
                                 ? (at / kTabWidth + 1) * kTabWidth
                                 : at + 1;
        if (column < next) {
            return p;
        }
        at = next;
    }
    return lineEnd;
}

QString ShownText(std::string_view text, int64_t lineStart, int64_t lineEnd, int64_t firstColumn,
                  int64_t columns) {
    QString shown;
    const int64_t last = firstColumn + columns;
    int64_t column = 0;
    for (int64_t p = lineStart; p < lineEnd && column < last;) {
        const int64_t next = NextCell(text, p);
        const Shown cell = ShowCell(text, p, next, column);
        if (column + cell.width > firstColumn) {
            // A tab cut by the left edge shows only its part to the right of it.
            const int64_t hidden = std::max<int64_t>(0, firstColumn - column);
            shown += hidden ? cell.glyph.mid(hidden) : cell.glyph;
        }
        column += cell.width;
        p = next;
    }
    return shown;
}

}  // namespace tervane
