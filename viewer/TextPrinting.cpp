/*
 * Prints a range of bytes line by line, cutting each line into rows that fit the page. All sizes
 * come from the printer's own font metrics and paint area. The loop over lines hands each row's
 * text to `printRow`, which owns the position on the page.
 */
#include "TextPrinting.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

#include "TextCells.h"
#include "TextDocument.h"

namespace tervane {

bool PrintText(QPrinter& printer, const TextDocument& document, int64_t from, int64_t to,
               const QFont& font) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    painter.setFont(QFont(font, &printer));
    const QFontMetrics metrics = painter.fontMetrics();
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const int lineHeight = std::max(1, metrics.lineSpacing());
    // The `max` calls keep the divisors and the loop's step at 1 or more, even with odd metrics or
    // a tiny page.
    const int64_t columns =
        std::max(1, page.width() / std::max(1, metrics.horizontalAdvance(u'M')));
    const int rows = std::max(1, page.height() / lineHeight);
    const std::string_view text = document.Bytes();
    to = std::min<int64_t>(to, static_cast<int64_t>(text.size()));
    from = std::clamp<int64_t>(from, 0, to);

    int row = 0;
    // A new page starts only when another row needs it, so a text that just fills a page leaves no
    // blank one after it.
    auto printRow = [&](const QString& shown) {
        if (row == rows) {
            printer.newPage();
            row = 0;
        }
        painter.drawText(0, row * lineHeight + metrics.ascent(), shown);
        ++row;
    };
    const int64_t lastLine = document.LineOf(to);
    for (int64_t line = document.LineOf(from); line <= lastLine; ++line) {
        const int64_t start = std::max(document.LineStart(line), from);
        const int64_t end = std::min(document.LineEnd(line), to);
        if (line == lastLine && start == end && line > document.LineOf(from)) {
            break;  // the text ends with a line end: no empty line after it
        }
        const int64_t width = ColumnOf(text, start, end);
        for (int64_t first = 0; first == 0 || first < width; first += columns) {
            printRow(ShownText(text, start, end, first, columns));
        }
    }
    return painter.end();
}

}  // namespace tervane
