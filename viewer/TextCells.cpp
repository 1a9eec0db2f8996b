#include "TextCells.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// Windows-1252 for 0x80 to 0x9F; 0 where it names no character. From 0xA0 on it is Latin-1.
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// A byte that is no part of UTF-8: the Windows-1252 character most such files were written in.
QChar FromWindows1252(unsigned char b) {
    if (b >= 0xA0) {
        return QChar(b);
    }
    const char16_t c = kWindows1252[b - 0x80];
    return c != 0 ? QChar(c) : QChar::ReplacementCharacter;
}

// Shown in place of a format or bidirectional control (U+200B, U+202E ...): visible, and never
// acted on, so that no measured value is shown reordered or hidden.
constexpr char16_t kFormatPicture = 0x25C7;

// A tab or a cell that starts with a byte from 0x80 (other ASCII goes in runs).
Shown ShowCell(std::string_view text, int64_t offset, int64_t end, int64_t column) {
    const auto b = static_cast<unsigned char>(text[static_cast<size_t>(offset)]);
    if (b == '\t') {
        const int64_t width = kTabWidth - column % kTabWidth;
        return {QString(static_cast<qsizetype>(width), u' '), width};
    }
    const QString decoded = QString::fromUtf8(text.data() + offset, end - offset);
    if (SequenceLength(b) == end - offset && !decoded.contains(QChar::ReplacementCharacter) &&
        !decoded.isEmpty()) {
        const char32_t code = decoded.size() == 2 ? QChar::surrogateToUcs4(decoded[0], decoded[1])
                                                  : decoded.front().unicode();
        if (QChar::category(code) == QChar::Other_Format) {
            return {QString(QChar(kFormatPicture)), 1};
        }
        return {decoded, 1};
    }
    return {QString(FromWindows1252(b)), 1};
}

// How many bytes from `p` (before `end`) are ASCII other than a tab: each one cell and one
// column, a control byte showing as its picture, so that a long line of them, NUL bytes
// included, is counted in strides.
int64_t OneColumnRun(const char* p, const char* end) {
    const char* start = p;
#ifdef __SSE2__
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i none = _mm_set1_epi8(-1);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Signed: ASCII is above -1.
        const __m128i single = _mm_andnot_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpgt_epi8(v, none));
        const int mask = _mm_movemask_epi8(single);
        if (mask != 0xFFFF) {
            return (p - start) + __builtin_ctz(static_cast<unsigned>(~mask));
        }
        p += 16;
    }
#endif
    while (p < end && static_cast<unsigned char>(*p) < 0x80 && *p != '\t') {
        ++p;
    }
    return p - start;
}

// The picture of an ASCII byte: itself when printable, else its control picture.
QChar AsciiPicture(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 ? QChar(0x2400 + b) : b == 0x7F ? QChar(0x2421) : QChar(b);
}

}  // namespace

int64_t NextCell(std::string_view text, int64_t offset) {
    const int64_t size = static_cast<int64_t>(text.size());
    const int length =
        SequenceLength(static_cast<unsigned char>(text[static_cast<size_t>(offset)]));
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

CellPlace WalkCells(std::string_view text, CellPlace from, int64_t offset) {
    // A run of plain bytes adds its length to both counts; each other cell one cell, and
    // its columns.
    const char* base = text.data();
    CellPlace at = from;
    while (at.offset < offset) {
        const int64_t plain = OneColumnRun(base + at.offset, base + offset);
        at.offset += plain;
        at.column += plain;
        at.cells += plain;
        if (at.offset < offset) {
            at.column =
                base[at.offset] == '\t' ? (at.column / kTabWidth + 1) * kTabWidth : at.column + 1;
            ++at.cells;
            at.offset = NextCell(text, at.offset);
        }
    }
    return at;
}

int64_t CellsBetween(std::string_view text, int64_t lineStart, int64_t offset) {
    return WalkCells(text, CellPlace{lineStart}, offset).cells;
}

int64_t ColumnOf(std::string_view text, int64_t lineStart, int64_t offset) {
    return WalkCells(text, CellPlace{lineStart}, offset).column;
}

int64_t OffsetAtColumn(std::string_view text, int64_t lineStart, int64_t lineEnd, int64_t column) {
    return OffsetAtColumn(text, CellPlace{lineStart}, lineEnd, column);
}

int64_t OffsetAtColumn(std::string_view text, CellPlace from, int64_t lineEnd, int64_t column) {
    const char* base = text.data();
    int64_t at = from.column;
    for (int64_t p = from.offset; p < lineEnd;) {
        const int64_t plain = OneColumnRun(base + p, base + lineEnd);
        if (column < at + plain) {
            return p + (column - at);
        }
        at += plain;
        p += plain;
        if (p == lineEnd) {
            break;
        }
        const int64_t next = base[p] == '\t' ? (at / kTabWidth + 1) * kTabWidth : at + 1;
        if (column < next) {
            return p;
        }
        at = next;
        p = NextCell(text, p);
    }
    return lineEnd;
}

QString ShownText(std::string_view text, int64_t lineStart, int64_t lineEnd, int64_t firstColumn,
                  int64_t columns) {
    return ShownText(text, CellPlace{lineStart}, lineEnd, firstColumn, columns);
}

QString ShownText(std::string_view text, CellPlace start, int64_t lineEnd, int64_t firstColumn,
                  int64_t columns) {
    QString shown;
    const char* base = text.data();
    const int64_t last = firstColumn + columns;
    int64_t column = start.column;
    for (int64_t p = start.offset; p < lineEnd && column < last;) {
        // ASCII but tabs in one piece, only what falls between the edges: printable runs as
        // they are, control bytes as their pictures.
        const int64_t plain = OneColumnRun(base + p, base + lineEnd);
        const int64_t from = std::clamp<int64_t>(firstColumn - column, 0, plain);
        const int64_t to = std::clamp<int64_t>(last - column, 0, plain);
        for (int64_t i = from; i < to; ++i) {
            shown += AsciiPicture(base[p + i]);
        }
        column += plain;
        p += plain;
        if (p == lineEnd || column >= last) {
            break;
        }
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

namespace {

// The bytes between two kept places of a line, and the shortest line that keeps any: a
// query counts at most a step, about 0.1 ms.
constexpr int64_t kMarkStep = int64_t{1} << 20;

}  // namespace

template <class Further>
const std::vector<CellPlace>* CellMarks::Marks(std::string_view text, int64_t lineStart,
                                               int64_t lineEnd, Further further) {
    if (lineEnd - lineStart < kMarkStep) {
        return nullptr;
    }
    if (text.data() != text_) {
        Clear();
        text_ = text.data();
    }
    std::vector<CellPlace>& marks = lines_[lineStart];
    if (marks.empty()) {
        marks.push_back(CellPlace{lineStart});
    }
    // A place kept short of the end by a whole cell: the end of a file still loading may cut
    // a UTF-8 sequence that later bytes complete.
    while (marks.back().offset + kMarkStep + 4 < lineEnd && further(marks.back())) {
        marks.push_back(WalkCells(text, marks.back(), marks.back().offset + kMarkStep));
    }
    return &marks;
}

namespace {

// The last of `marks` whose `key` is at or before `value`; the line's start without any.
CellPlace Nearest(const std::vector<CellPlace>* marks, int64_t lineStart, int64_t value,
                  int64_t CellPlace::*key) {
    if (!marks) {
        return CellPlace{lineStart};
    }
    const auto after =
        std::upper_bound(marks->begin(), marks->end(), value,
                         [key](int64_t v, const CellPlace& mark) { return v < mark.*key; });
    return after == marks->begin() ? CellPlace{lineStart} : *(after - 1);
}

}  // namespace

CellPlace CellMarks::ByOffset(std::string_view text, int64_t lineStart, int64_t lineEnd,
                              int64_t offset) {
    return Nearest(
        Marks(text, lineStart, lineEnd,
              [offset](const CellPlace& last) { return last.offset + kMarkStep <= offset; }),
        lineStart, offset, &CellPlace::offset);
}

CellPlace CellMarks::ByColumn(std::string_view text, int64_t lineStart, int64_t lineEnd,
                              int64_t column) {
    return Nearest(Marks(text, lineStart, lineEnd,
                         [column](const CellPlace& last) { return last.column <= column; }),
                   lineStart, column, &CellPlace::column);
}

void CellMarks::Clear() {
    text_ = nullptr;
    lines_.clear();
}

}  // namespace tervane
