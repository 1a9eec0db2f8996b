/*
 * Shows a text through two byte offsets, the anchor and the caret, which together make the
 * selection. Keys, mouse and `Select` change them, then scroll the caret into view, repaint and
 * emit `selectionChanged`. Painting starts from the scroll bars' values and turns offsets into
 * columns with the cell functions, while `OffsetAt` goes the other way for the mouse. While a
 * document loads, a timer keeps the scroll ranges up to date.
 */
#include "TextView.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

#include "TextCells.h"

namespace tervane {
namespace {

// The text keeps off the viewport's left edge, so that the caret before the first column shows
// apart from the frame.
constexpr int kLeftMargin = 4;

// Scroll bars take an `int`, while lines and columns are 64-bit. A negative value, as when the
// text is shorter than the view, becomes 0.
int ClampToInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, 0, INT_MAX));
}

}  // namespace

TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // An empty document is held from the start, so that painting and the key handlers can use
    // `doc_` before `SetDocument` is called.
    doc_ = std::shared_ptr<TextDocument>(TextDocument::FromText({}));
    MeasureFont();
    loading_.setInterval(50);
    connect(&loading_, &QTimer::timeout, this, &TextView::FollowLoading);
}

// `document` must not be null. The marks describe the former text's columns and the offsets point
// into its bytes, so both are reset before anything is measured on the new one.
void TextView::SetDocument(std::shared_ptr<TextDocument> document) {
    doc_ = std::move(document);
    marks_.Clear();
    anchor_ = caret_ = 0;
    keptColumn_ = -1;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    // A timer still running for the former document needs no stop here: its next tick finds the
    // new one complete and stops it.
    if (!doc_->Complete()) {
        loading_.start();
    }
    viewport()->update();
    emit selectionChanged();
}

void TextView::FollowLoading() {
    // Completion is asked before the ranges are set, so the last tick measures the finished text.
    // Asked afterwards, lines that arrived in between could stay out of the scroll range.
    if (doc_->Complete()) {
        loading_.stop();
    }
    UpdateScrollBars();
    viewport()->update();
}

void TextView::MeasureFont() {
    const QFontMetrics metrics(font());
    // Both sizes are divisors in the layout, so they are kept at 1 or more.
    lineHeight_ = std::max(1, metrics.lineSpacing());
    charWidth_ = std::max(1, metrics.horizontalAdvance(u'M'));
    ascent_ = metrics.ascent();
}

void TextView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        MeasureFont();
        UpdateScrollBars();
        viewport()->update();
    }
    QAbstractScrollArea::changeEvent(event);
}

// Counts whole lines only: 100 pixels at 16 a line give 6. `paintEvent` draws one row more for the
// part left at the bottom.
int TextView::VisibleLines() const {
    return std::max(1, viewport()->height() / lineHeight_);
}

int TextView::VisibleColumns() const {
    return std::max(1, (viewport()->width() - kLeftMargin) / charWidth_);
}

// `column` counts from the left edge of what is shown, not from the line's start. Callers limit it
// first, since it is narrowed to `int` here.
int TextView::XOf(int64_t column) const {
    return kLeftMargin + static_cast<int>(column) * charWidth_;
}

void TextView::UpdateScrollBars() {
    // With 100 lines and 30 visible the maximum is 70, which puts the last line at the bottom of
    // the view.
    verticalScrollBar()->setRange(0, ClampToInt(doc_->LineCount() - VisibleLines()));
    verticalScrollBar()->setPageStep(VisibleLines());
    // The extra column leaves room for the caret after the last character of the longest line.
    horizontalScrollBar()->setRange(0, ClampToInt(doc_->LongestLine() + 1 - VisibleColumns()));
    horizontalScrollBar()->setPageStep(VisibleColumns());
}

void TextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// Nothing is shifted on the screen: the next paint reads the scroll bars and draws the whole
// viewport again.
void TextView::scrollContentsBy(int, int) {
    viewport()->update();
}

int64_t TextView::FirstLine() const {
    return verticalScrollBar()->value();
}

int64_t TextView::CaretLine() const {
    return doc_->LineOf(SelectionStart());
}

int64_t TextView::CaretColumn() const {
    // `cells` counts characters and is reported from 1, while `column` is the place on the screen,
    // from 0, that scrolling and drawing use.
    return PlaceOf(CaretLine(), SelectionStart()).cells + 1;
}

int64_t TextView::ColumnOfOffset(int64_t offset) const {
    return PlaceOf(doc_->LineOf(offset), offset).column;
}

// The walk begins at the place `marks_` gives for this offset, not necessarily at the line's
// start. `AtColumn` does the same in the other direction.
CellPlace TextView::PlaceOf(int64_t line, int64_t offset) const {
    const std::string_view text = Text();
    const int64_t start = doc_->LineStart(line);
    return WalkCells(text, marks_.ByOffset(text, start, doc_->LineEnd(line), offset), offset);
}

int64_t TextView::AtColumn(int64_t line, int64_t column) const {
    const std::string_view text = Text();
    const int64_t start = doc_->LineStart(line);
    const int64_t end = doc_->LineEnd(line);
    return OffsetAtColumn(text, marks_.ByColumn(text, start, end, column), end, column);
}

void TextView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QPalette& colours = palette();
    painter.fillRect(viewport()->rect(), colours.base());
    painter.setFont(font());
    const std::string_view text = Text();
    const int64_t first = FirstLine();
    const int64_t left = horizontalScrollBar()->value();
    // One column more than fits whole, so that the one cut by the right edge is drawn too.
    const int64_t columns = VisibleColumns() + 1;
    const int64_t selStart = SelectionStart();
    const int64_t selEnd = SelectionEnd();
    const int64_t lines = doc_->LineCount();
    for (int row = 0; row <= VisibleLines() && first + row < lines; ++row) {
        const int64_t line = first + row;
        const int64_t start = doc_->LineStart(line);
        const int64_t end = doc_->LineEnd(line);
        const int y = row * lineHeight_;
        const QString shown =
            ShownText(text, marks_.ByColumn(text, start, end, left), end, left, columns);
        // `selStart <= end` takes in a selection that starts right at the line's end and covers
        // only the line end. For a line of one-column characters at bytes 10 to 15 and a selection
        // of 12 to 20, columns 2 to 5 are selected and the background runs on to 6.
        if (selStart < selEnd && selStart <= end && selEnd > start) {
            // The selection's columns on this line; the background takes one more where it
            // takes the line end along.
            const int64_t from = PlaceOf(line, std::max(selStart, start)).column - left;
            const int64_t to = PlaceOf(line, std::min(selEnd, end)).column - left;
            const int64_t toEdge = to + (selEnd > end ? 1 : 0);
            // The limits keep the pixel arithmetic within `int` on very long lines; -1 and
            // `columns` both lie outside the columns shown whole.
            const int x0 = XOf(std::clamp<int64_t>(from, -1, columns));
            const int x1 = XOf(std::clamp<int64_t>(toEdge, -1, columns));
            painter.fillRect(QRect(x0, y, x1 - x0, lineHeight_), colours.highlight());
            DrawCells(painter, y, shown, from, to);
        } else {
            DrawCells(painter, y, shown, 0, 0);
        }
        // `end` counts as a place on the line, so the caret can stand after its last character. It
        // is a thin bar when inserting and a half-transparent block, one character wide, when
        // overwriting.
        if (caret_ >= start && caret_ <= end && hasFocus()) {
            const int64_t column = PlaceOf(line, caret_).column - left;
            if (column >= 0 && column <= columns) {
                const int x = XOf(column);
                painter.fillRect(QRect(x, y, overwrite_ ? charWidth_ : 2, lineHeight_),
                                 overwrite_ ? QColor(0, 0, 0, 96) : colours.text().color());
            }
        }
    }
}

void TextView::DrawCells(QPainter& painter, int y, const QString& shown, int64_t selectedFrom,
                         int64_t selectedTo) const {
    const QFontMetrics metrics(font());
    const QPalette& colours = palette();
    const auto colour = [&](int64_t column) {
        return column >= selectedFrom && column < selectedTo ? colours.highlightedText().color()
                                                             : colours.text().color();
    };
    // Runs of cells in one colour that the font holds go in one call; any other cell (a
    // control picture, a character the font lacks) on its own, so that another font's width
    // cannot shift the columns after it.
    qsizetype runStart = 0;
    int64_t runColumn = 0;
    int64_t column = 0;
    // Draws the cells gathered since `runStart`, in the colour of the run's first column. With
    // nothing gathered it does nothing.
    const auto flush = [&](qsizetype upTo) {
        if (upTo > runStart) {
            painter.setPen(colour(runColumn));
            painter.drawText(XOf(runColumn), y + ascent_, shown.mid(runStart, upTo - runStart));
        }
    };
    // `i` counts UTF-16 units and `column` counts cells. They part at a surrogate pair, which is
    // two units but one cell.
    for (qsizetype i = 0; i < shown.size(); ++column) {
        const bool pair = shown[i].isHighSurrogate() && i + 1 < shown.size();
        const qsizetype length = pair ? 2 : 1;
        const char32_t c =
            pair ? QChar::surrogateToUcs4(shown[i], shown[i + 1]) : shown[i].unicode();
        const bool own = !metrics.inFontUcs4(c);
        // The run before this cell is drawn first, and a new one starts here. For "ab", a
        // character the font lacks and "c", the calls draw at columns 0, 2 and 3.
        if (own || colour(column) != colour(runColumn)) {
            flush(i);
            runStart = i;
            runColumn = column;
        }
        if (own) {
            painter.setPen(colour(column));
            painter.drawText(XOf(column), y + ascent_, shown.mid(i, length));
            runStart = i + length;
            runColumn = column + 1;
        }
        i += length;
    }
    flush(shown.size());
}

void TextView::Select(int64_t start, int64_t end) {
    // The limit is what is loaded at this moment, so a place further on in a text still loading is
    // cut back to the last byte so far.
    const int64_t loaded = doc_->Loaded();
    anchor_ = std::clamp<int64_t>(start, 0, loaded);
    caret_ = std::clamp<int64_t>(end, 0, loaded);
    keptColumn_ = -1;
    EnsureCaretVisible();
    viewport()->update();
    emit selectionChanged();
}

// The anchor stays put while extending, so the selection can shrink and turn round as the caret
// passes it. Every move but Up, Down and the page keys forgets the kept column.
void TextView::MoveCaret(int64_t offset, bool extend, bool keepColumn) {
    caret_ = std::clamp<int64_t>(offset, 0, doc_->Loaded());
    if (!extend) {
        anchor_ = caret_;
    }
    if (!keepColumn) {
        keptColumn_ = -1;
    }
    EnsureCaretVisible();
    viewport()->update();
    emit selectionChanged();
}

void TextView::EnsureCaretVisible() {
    const int64_t line = doc_->LineOf(caret_);
    const int visible = VisibleLines();
    QScrollBar* vertical = verticalScrollBar();
    // The range is set on a timer and may lag behind a text still loading. `setValue` would then
    // cut the line to the old maximum.
    if (vertical->maximum() < line) {
        UpdateScrollBars();
    }
    if (line < vertical->value()) {
        vertical->setValue(ClampToInt(line));
    } else if (line >= vertical->value() + visible) {
        vertical->setValue(ClampToInt(line - visible + 1));
    }
    const int64_t column = ColumnOfOffset(caret_);
    QScrollBar* horizontal = horizontalScrollBar();
    if (column < horizontal->value()) {
        horizontal->setValue(ClampToInt(column));
    } else if (column >= horizontal->value() + VisibleColumns()) {
        horizontal->setValue(ClampToInt(column - VisibleColumns() + 1));
    }
}

void TextView::keyPressEvent(QKeyEvent* event) {
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const std::string_view text = Text();
    const int64_t line = doc_->LineOf(caret_);
    const int64_t lineStart = doc_->LineStart(line);
    const int64_t lineEnd = doc_->LineEnd(line);
    // Up and Down keep the column the caret started from.
    auto vertical = [&](int64_t target) {
        // The column is taken only at the first of several moves. From column 30 across a line of
        // 10, the next line is asked for column 30 again.
        if (keptColumn_ < 0) {
            keptColumn_ = ColumnOfOffset(caret_);
        }
        target = std::clamp<int64_t>(target, 0, doc_->LineCount() - 1);
        MoveCaret(AtColumn(target, keptColumn_), extend, true);
    };
    if (event->matches(QKeySequence::SelectAll)) {
        // The anchor is set before `MoveCaret`, so that the repaint and the signal find the whole
        // selection in place.
        anchor_ = 0;
        MoveCaret(doc_->Loaded(), true);
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        if (HasSelection()) {
            QApplication::clipboard()->setText(
                QString::fromUtf8(text.data() + SelectionStart(),
                                  static_cast<qsizetype>(SelectionEnd() - SelectionStart())));
        }
        return;
    }
    switch (event->key()) {
        case Qt::Key_Left:
            // At the line's start the caret goes to the end of the line above, which steps over
            // the line end in one move, however many bytes it has. Right does the same the other
            // way.
            if (caret_ > lineStart) {
                MoveCaret(PreviousCell(text, lineStart, caret_), extend);
            } else if (line > 0) {
                MoveCaret(doc_->LineEnd(line - 1), extend);
            }
            return;
        case Qt::Key_Right:
            if (caret_ < lineEnd) {
                MoveCaret(NextCell(text, caret_), extend);
            } else if (line + 1 < doc_->LineCount()) {
                MoveCaret(doc_->LineStart(line + 1), extend);
            }
            return;
        case Qt::Key_Up:
            return vertical(line - 1);
        case Qt::Key_Down:
            return vertical(line + 1);
        case Qt::Key_PageUp:
            // The view scrolls by a page before the caret moves by as many lines, so the caret
            // keeps its row on the screen unless an end of the text is reached.
            verticalScrollBar()->setValue(ClampToInt(FirstLine() - VisibleLines()));
            return vertical(line - VisibleLines());
        case Qt::Key_PageDown:
            verticalScrollBar()->setValue(ClampToInt(FirstLine() + VisibleLines()));
            return vertical(line + VisibleLines());
        case Qt::Key_Home:
            return MoveCaret(control ? 0 : lineStart, extend);
        case Qt::Key_End:
            return MoveCaret(control ? doc_->Loaded() : lineEnd, extend);
        case Qt::Key_Insert:
            overwrite_ = !overwrite_;
            viewport()->update();
            emit overwriteChanged(overwrite_);
            return;
        default:
            QAbstractScrollArea::keyPressEvent(event);
    }
}

int64_t TextView::OffsetAt(const QPoint& point) const {
    // A point above the viewport counts as its first row. One below it gives a later line, so
    // dragging past the bottom scrolls the text through `MoveCaret`.
    const int64_t line = std::clamp<int64_t>(FirstLine() + std::max(0, point.y()) / lineHeight_, 0,
                                             doc_->LineCount() - 1);
    // Half a character is added so that the nearer edge wins: at 10 pixels a character, 24 from
    // the margin gives column 2 and 26 gives column 3.
    const int64_t column = horizontalScrollBar()->value() +
                           (std::max(0, point.x() - kLeftMargin) + charWidth_ / 2) / charWidth_;
    return AtColumn(line, column);
}

void TextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        MoveCaret(OffsetAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    }
}

void TextView::mouseMoveEvent(QMouseEvent* event) {
    // A move event carries no button of its own, so the buttons held down are asked instead. The
    // anchor stays where the press put it.
    if (event->buttons() & Qt::LeftButton) {
        MoveCaret(OffsetAt(event->position().toPoint()), true);
    }
}

void TextView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The caret is painted only with the focus, so gaining or losing it needs a repaint.
    viewport()->update();
    emit focusChanged(true);
}

void TextView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
    emit focusChanged(false);
}

}  // namespace tervane
