// The points view of the file viewer: a scan file's points in three orthographic views (top,
// front, side) and one that turns, coloured by height, with the axes, the bounding box and its
// size in the file's units, and the point count. Millions of points are read on a thread and
// thinned for drawing; the count and the box stay exact.
#pragma once

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "PointsLoad.h"

namespace tervane {

class PointsView : public QWidget {
    Q_OBJECT
public:
    enum Pane { kTop, kFront, kSide, kTurned, kPanes };

    explicit PointsView(QWidget* parent = nullptr);
    ~PointsView() override;

    // Shows the points of `path`, read in the background; a file without units of its own is
    // shown in the host's (`hostInches`).
    void Load(const QString& path, bool hostInches);
    // Shows `text` instead of points (a file that is no scan file).
    void ShowNote(const QString& text);
    // The file whose points are shown or being read; "" for none.
    const QString& Path() const { return path_; }
    // The picture drawn, once read; nullptr while reading or without one.
    const PointsPicture* Picture() const { return picture_.get(); }
    // The line above the panes: count, thinning, box size and units.
    QString Headline() const;
    QRect PaneRect(Pane pane) const;
    // Turns the turning view by degrees about the vertical and the horizontal.
    void Turn(double yaw, double pitch);

signals:
    // The points of Path() are read and drawn (or could not be).
    void loaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Take(std::shared_ptr<PointsPicture> picture);
    void Render();
    void DrawPane(QImage& image, Pane pane) const;

    QString path_;
    QString note_;
    std::unique_ptr<PointsLoad> load_;
    uint64_t loads_ = 0;  // counts the loads begun, so that a late picture is known
    std::shared_ptr<PointsPicture> picture_;
    QImage image_;  // the panes as last drawn; null when they must be drawn again
    QTimer progress_;
    double yaw_ = -35;
    double pitch_ = 25;
    QPoint dragFrom_;
};

}  // namespace tervane
