// Printing a viewed text: its lines in a fixed-pitch font, page after page, long lines wrapped
// at the page's width.
#pragma once

#include <QFont>

#include <cstdint>
#include <functional>

class QPrinter;

namespace tervane {

class TextDocument;

// How [from, to) of a document's loaded bytes falls onto the pages of a printer.
class TextPages {
public:
    TextPages(QPrinter& printer, const TextDocument& document, int64_t from, int64_t to,
              const QFont& font);
    // The pages the text fills, at least 1.
    int64_t Count() const;
    // Prints the pages; `next(page)` comes before each page (from 1) and stops the print when
    // it says false: the print is then aborted, and a file printed to removed. False when the
    // printer cannot start, the print was stopped, or the printer failed.
    bool Print(const std::function<bool(int64_t page)>& next);

private:
    // Calls `row(start, end, first)` for each printed row: the bytes [start, end) of a line,
    // from its column `first`.
    template <typename Row>
    void ForEachRow(Row&& row) const;

    QPrinter& printer_;
    const TextDocument& document_;
    int64_t from_, to_;
    QFont font_;
    int lineHeight_, ascent_, rows_;
    int64_t columns_;
};

}  // namespace tervane
