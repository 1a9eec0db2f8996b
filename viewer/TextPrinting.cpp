/*
 * Lays a byte range of a document out as rows of fixed-pitch columns and paints them on a printer.
 * The constructor turns font and page size into columns per row and rows per page, and one row
 * walk then serves both counting and printing, so the page total matches what is printed as long
 * as the printer's layout stays the same.
 */
#include "TextPrinting.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

#include "TextCells.h"
#include "TextDocument.h"

namespace tervane {

TextPages::TextPages(QPrinter& printer, const TextDocument& document, int64_t from, int64_t to,
                     const QFont& font)
    : printer_(printer), document_(document), font_(font, &printer) {
    // The printer's own metrics: counting and printing lay the text out alike.
    const QFontMetrics metrics(font_, &printer);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    lineHeight_ = std::max(1, metrics.lineSpacing());
    ascent_ = metrics.ascent();
    columns_ = std::max(1, page.width() / std::max(1, metrics.horizontalAdvance(u'M')));
    rows_ = std::max(1, page.height() / lineHeight_);
    // Bytes that arrive after this stay out of the print. The end is settled first because the
    // start is clamped to it.
    to_ = std::min<int64_t>(to, static_cast<int64_t>(document.Bytes().size()));
    from_ = std::clamp<int64_t>(from, 0, to_);
}

template <typename Row>
void TextPages::ForEachRow(Row&& row) const {
    const std::string_view text = document_.Bytes();
    const int64_t firstLine = document_.LineOf(from_);
    const int64_t lastLine = document_.LineOf(to_);
    for (int64_t line = firstLine; line <= lastLine; ++line) {
        const int64_t start = std::max(document_.LineStart(line), from_);
        const int64_t end = std::min(document_.LineEnd(line), to_);
        if (line == lastLine && start == end && line > firstLine) {
            break;  // the text ends with a line end: no empty line after it
        }
        // Columns count from `start`, so tab stops shift when the range begins inside a line. An
        // empty line still gives one row; with 80 columns, a width of 160 gives rows at 0 and 80
        // and no empty third.
        const int64_t width = ColumnOf(text, start, end);
        for (int64_t first = 0; first == 0 || first < width; first += columns_) {
            if (!row(start, end, first)) {
                return;
            }
        }
    }
}

int64_t TextPages::Count() const {
    int64_t rows = 0;
    ForEachRow([&](int64_t, int64_t, int64_t) {
        ++rows;
        return true;
    });
    // Rounds up: with 60 rows a page, 61 rows make 2 pages.
    return std::max<int64_t>(1, (rows + rows_ - 1) / rows_);
}

bool TextPages::Print(const std::function<bool(int64_t page)>& next) {
    // Asked before the painter begins, so a refusal here leaves the printer untouched.
    if (!next(1)) {
        return false;
    }
    QPainter painter;
    if (!painter.begin(&printer_)) {
        return false;
    }
    painter.setFont(font_);
    const std::string_view text = document_.Bytes();
    int64_t page = 1;
    int row = 0;
    bool stopped = false;
    ForEachRow([&](int64_t start, int64_t end, int64_t first) {
        // A page is turned only once another row needs it, so a text that exactly fills a page
        // brings no blank one after it.
        if (row == rows_) {
            if (!next(++page)) {
                stopped = true;
                return false;
            }
            printer_.newPage();
            row = 0;
        }
        // drawText takes the baseline, hence the ascent added to the row's top.
        painter.drawText(0, row * lineHeight_ + ascent_,
                         ShownText(text, start, end, first, columns_));
        ++row;
        return true;
    });
    if (!stopped) {
        return painter.end();
    }
    printer_.abort();
    painter.end();
    // A print to a file leaves no half of it behind.
    if (const QString file = printer_.outputFileName(); !file.isEmpty()) {
        QFile::remove(file);
    }
    return false;
}

}  // namespace tervane
