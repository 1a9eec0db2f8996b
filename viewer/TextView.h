// A read-only view of a TextDocument in a fixed-pitch font: it lays out only the lines on the
// screen, so a file of any size scrolls at once, and follows the document while it loads.
#pragma once

#include <QAbstractScrollArea>
#include <QTimer>

#include <cstdint>
#include <memory>

#include "TextCells.h"
#include "TextDocument.h"

class QPainter;

namespace tervane {

class TextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TextView(QWidget* parent = nullptr);

    // Shows `document` from its start, the caret at its first character.
    void SetDocument(std::shared_ptr<TextDocument> document);
    const TextDocument* Document() const { return doc_.get(); }

    int64_t SelectionStart() const { return std::min(anchor_, caret_); }
    int64_t SelectionEnd() const { return std::max(anchor_, caret_); }
    bool HasSelection() const { return anchor_ != caret_; }
    // Selects [start, end) of the bytes loaded, the caret at `end`, and scrolls it into view.
    void Select(int64_t start, int64_t end);
    // The line, from 0, of the selection's start (the caret when nothing is selected), and its
    // column: the characters before it on its line, plus 1.
    int64_t CaretLine() const;
    int64_t CaretColumn() const;
    // The first line shown, from 0.
    int64_t FirstLine() const;
    // True while typing would overwrite (the Insert key toggles it; nothing is ever typed in).
    bool Overwrite() const { return overwrite_; }

signals:
    void selectionChanged();
    void focusChanged(bool hasFocus);
    void overwriteChanged(bool overwrite);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    std::string_view Text() const { return doc_->Bytes(); }
    int VisibleLines() const;
    int VisibleColumns() const;
    void MeasureFont();
    void UpdateScrollBars();
    void FollowLoading();
    // Moves the caret to `offset`, extending the selection when `extend`; keeps the column
    // for Up and Down when `keepColumn`.
    void MoveCaret(int64_t offset, bool extend, bool keepColumn = false);
    void EnsureCaretVisible();
    int64_t OffsetAt(const QPoint& point) const;
    // The offset at `column` of `line`.
    int64_t AtColumn(int64_t line, int64_t column) const;
    int64_t ColumnOfOffset(int64_t offset) const;
    // The place of the cell at `offset` of `line`.
    CellPlace PlaceOf(int64_t line, int64_t offset) const;
    // Where on the viewport the shown column `column` starts.
    int XOf(int64_t column) const;
    // Draws a line's `shown` cells at `y`, those in [selectedFrom, selectedTo) as selected.
    void DrawCells(QPainter& painter, int y, const QString& shown, int64_t selectedFrom,
                   int64_t selectedTo) const;

    std::shared_ptr<TextDocument> doc_;
    // Where the long lines' columns are, as far as asked: a key on a huge line stays quick.
    mutable CellMarks marks_;
    int64_t anchor_ = 0;
    int64_t caret_ = 0;
    int64_t keptColumn_ = -1;  // the screen column Up and Down keep
    bool overwrite_ = false;
    int lineHeight_ = 1;
    int charWidth_ = 1;
    int ascent_ = 0;
    QTimer loading_;
};

}  // namespace tervane
