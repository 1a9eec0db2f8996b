/*
 * Draws a scan file's points in four panes and keeps the finished drawing in image_, which
 * paintEvent copies to the screen. Load starts a PointsLoad thread, whose callback queues Take on
 * the interface thread; Take stores the picture, and the next paint runs Render. Render writes the
 * headline, then DrawPane picks a projection for each pane and draws box, points and axes with it,
 * in that order. Whatever changes the drawing clears image_ and asks for an update, since a null
 * image is what makes paintEvent render again.
 */
#include "PointsView.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "PathBytes.h"
#include "StringRes.h"
#include "TextIds.h"

namespace tervane {
namespace {

constexpr int kGap = 4;            // between panes
constexpr int kMargin = 14;        // inside a pane, around the drawing
constexpr int kSmallSet = 20'000;  // fewer drawn points show as 3 x 3 squares
constexpr int kAxisLength = 24;    // the axes in a pane's corner, and their names beyond them
constexpr int kAxisNameGap = 8;

const QColor kBoxColour(110, 80, 150);  // a tint no text edge has
const QColor kAxisColours[3] = {QColor(200, 0, 0), QColor(0, 150, 0), QColor(0, 0, 220)};

// Low to high: blue, cyan, green, yellow, red.
QRgb HeightColour(double t) {
    // Built once, on the first call, because DrawPoints looks up a colour for each point.
    static const std::array<QRgb, 256> ramp = [] {
        std::array<QRgb, 256> colours{};
        const QColor stops[] = {QColor(0, 0, 255), QColor(0, 200, 255), QColor(0, 200, 0),
                                QColor(240, 200, 0), QColor(255, 0, 0)};
        for (int i = 0; i < 256; ++i) {
            const double at = i / 255.0 * 4;
            // The last entry has at = 4, which would be segment 4 with no stop after it; the limit
            // of 3 makes it segment 3 with f = 1, pure red.
            const int s = std::min(3, static_cast<int>(at));
            const double f = at - s;
            const QColor& a = stops[s];
            const QColor& b = stops[s + 1];
            colours[static_cast<size_t>(i)] =
                qRgb(static_cast<int>(a.red() + (b.red() - a.red()) * f),
                     static_cast<int>(a.green() + (b.green() - a.green()) * f),
                     static_cast<int>(a.blue() + (b.blue() - a.blue()) * f));
        }
        return colours;
    }();
    // Adding 0.5 rounds to the nearest entry: t = 0.25 gives 64.25, so entry 64, close to the
    // second stop. The clamp keeps the index within 0 to 255 when t falls outside 0 to 1.
    return ramp[static_cast<size_t>(std::clamp(t, 0.0, 1.0) * 255 + 0.5)];
}

// Six significant digits, with an exponent for large values: 1234.5678 becomes 1234.57 and 1234567
// becomes 1.23457e+06.
QString Number(double value) {
    return QString::number(value, 'g', 6);
}

// A linear map from the points' coordinates to a pane's pixels: u = row 0, v = row 1 (down).
struct Projection {
    double m[2][3] = {};
    double offset[2] = {};

    QPointF Of(double x, double y, double z) const {
        return {m[0][0] * x + m[0][1] * y + m[0][2] * z + offset[0],
                m[1][0] * x + m[1][1] * y + m[1][2] * z + offset[1]};
    }
};

// Fits the directions `u` and `v` (pixels per unit before scaling, v upwards) of the box into
// `area`, centred, the same scale on both.
Projection Fit(const PointBox& box, const QRectF& area, const std::array<double, 3>& u,
               const std::array<double, 3>& v, double radius) {
    const std::array<double, 3> centre = {(box.min[0] + box.max[0]) / 2,
                                          (box.min[1] + box.max[1]) / 2,
                                          (box.min[2] + box.max[2]) / 2};
    double width = 0;
    double height = 0;
    // A positive radius fits the sphere around the box instead of its outline, so the scale stays
    // the same at any angle and the drawing does not grow and shrink while it turns.
    if (radius > 0) {
        width = height = 2 * radius;
    } else {
        // The box's extent along a direction is the sum of its sides, each weighted by that
        // direction's component.
        for (int k = 0; k < 3; ++k) {
            width += std::fabs(u[k]) * (box.max[k] - box.min[k]);
            height += std::fabs(v[k]) * (box.max[k] - box.min[k]);
        }
    }
    // The tighter side decides: a 10 by 4 box in a 200 by 100 area gives min(20, 25) = 20 pixels
    // per unit. The tiny lower bound avoids a division by zero, so an extent of 0 leaves the
    // choice to the other side.
    const double scale =
        std::min(area.width() / std::max(width, 1e-300), area.height() / std::max(height, 1e-300));
    // A set of one place, or of one line: any finite scale shows it.
    const double s = std::isfinite(scale) && width + height > 0 ? scale : 1;
    Projection p;
    for (int k = 0; k < 3; ++k) {
        p.m[0][k] = u[k] * s;
        // Pixel rows grow downwards while v points up, hence the minus.
        p.m[1][k] = -v[k] * s;
    }
    const QPointF c = area.center();
    // The offsets are solved so that the box's centre lands on the area's centre; they need the
    // scaled matrix, so they come after it.
    p.offset[0] = c.x() - (p.m[0][0] * centre[0] + p.m[0][1] * centre[1] + p.m[0][2] * centre[2]);
    p.offset[1] = c.y() - (p.m[1][0] * centre[0] + p.m[1][1] * centre[1] + p.m[1][2] * centre[2]);
    return p;
}

// How a pane shows the box: from above, the front or the side, or turned by `yaw` and tipped
// by `pitch` (degrees) for the turned pane.
Projection PaneProjection(const PointBox& box, const QRectF& drawing, int pane, bool turned,
                          double yawDegrees, double pitchDegrees) {
    if (turned) {
        const double yaw = yawDegrees * std::numbers::pi / 180;
        const double pitch = pitchDegrees * std::numbers::pi / 180;
        // Turned about the vertical Z, then tipped towards the eye.
        const std::array<double, 3> u = {std::cos(yaw), -std::sin(yaw), 0};
        // u and v are perpendicular and of length 1, so shapes are not stretched. With yaw 0,
        // pitch 0 gives v = Z, the front view, and pitch 90 gives v = Y, the view from above.
        const std::array<double, 3> v = {std::sin(yaw) * std::sin(pitch),
                                         std::cos(yaw) * std::sin(pitch), std::cos(pitch)};
        double radius = 0;
        for (int k = 0; k < 3; ++k) {
            radius += (box.max[k] - box.min[k]) * (box.max[k] - box.min[k]);
        }
        // Half the box's diagonal is the radius of the sphere through its corners. It is 0 for a
        // single place, and Fit then falls back to its extents.
        return Fit(box, drawing, u, v, std::sqrt(radius) / 2);
    }
    // The axis shown across and the axis shown upwards, in the order of PointsView::Pane. The
    // turned pane has no row here and must be passed with `turned` set.
    static const int kAxes[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    std::array<double, 3> u = {}, v = {};
    u[static_cast<size_t>(kAxes[pane][0])] = 1;
    v[static_cast<size_t>(kAxes[pane][1])] = 1;
    return Fit(box, drawing, u, v, 0);
}

// The box: its twelve edges.
void DrawBoxEdges(QPainter& painter, const Projection& projection, const PointBox& box) {
    painter.setPen(QPen(kBoxColour, 1));
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Bits 1, 2 and 4 of a corner's number choose the maximum in x, y and z. Drawing only towards
    // corners with one more bit set gives each edge once: corner 0 starts three edges, corner 5
    // only the one to 7, and corner 7 none.
    for (int corner = 0; corner < 8; ++corner) {
        const auto at = [&](int c) {
            return projection.Of(c & 1 ? box.max[0] : box.min[0], c & 2 ? box.max[1] : box.min[1],
                                 c & 4 ? box.max[2] : box.min[2]);
        };
        for (const int bit : {1, 2, 4}) {
            if (!(corner & bit)) {
                painter.drawLine(at(corner), at(corner | bit));
            }
        }
    }
}

// The points, straight into the image inside the pane's border, coloured by height; a small
// set as blocks of three pixels.
void DrawPoints(QImage& image, const std::vector<float>& drawn, const Projection& projection,
                const PointBox& box, const QRect& area) {
    const size_t count = drawn.size() / 3;
    const int half = count <= static_cast<size_t>(kSmallSet) ? 1 : 0;
    const double low = box.min[2];
    const double span = box.max[2] - box.min[2];
    // One pixel in from each side, so that points do not cover the pane's frame. The tests against
    // it also keep the raw writes below inside the image.
    const QRect clip = area.adjusted(1, 1, -1, -1);
    for (size_t i = 0; i < count; ++i) {
        const float* p = &drawn[i * 3];
        const QPointF at = projection.Of(p[0], p[1], p[2]);
        const int x = static_cast<int>(std::floor(at.x()));
        const int y = static_cast<int>(std::floor(at.y()));
        // A flat set has no height range to divide by and takes the middle of the ramp. Points are
        // not sorted by depth: where two share a pixel, the later one stays.
        const QRgb colour = HeightColour(span > 0 ? (p[2] - low) / span : 0.5);
        for (int dy = -half; dy <= half; ++dy) {
            if (y + dy < clip.top() || y + dy > clip.bottom()) {
                continue;
            }
            // The cast relies on 32 bits per pixel, which is why Render creates the image as
            // Format_RGB32.
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y + dy));
            for (int dx = -half; dx <= half; ++dx) {
                if (x + dx >= clip.left() && x + dx <= clip.right()) {
                    line[x + dx] = colour;
                }
            }
        }
    }
}

// How far the axes and their names reach from their origin, across and up.
int AxesReach(const QFontMetrics& metrics) {
    // The 2 is spare room in pixels. DrawPane takes this much off the drawing's left or bottom.
    return kAxisLength + kAxisNameGap +
           std::max(metrics.horizontalAdvance(u'Z'), metrics.ascent()) + 2;
}

// The length of row 0 is the scale itself, because PaneProjection passes Fit a u of length 1 for
// each pane.
double ScaleOf(const Projection& p) {
    return std::hypot(p.m[0][0], p.m[0][1], p.m[0][2]);
}

// The axes from the pane's lower left corner, each in its colour, where no point is drawn.
void DrawAxes(QImage& image, const QFont& font, const QPointF& origin,
              const Projection& projection) {
    QPainter overlay(&image);
    overlay.setFont(font);
    overlay.setRenderHint(QPainter::Antialiasing, true);
    const QPointF zero = projection.Of(0, 0, 0);
    static const char* const kNames[] = {"X", "Y", "Z"};
    for (int k = 0; k < 3; ++k) {
        // Subtracting the projected zero removes the offset and leaves only the axis's direction
        // on the screen.
        const QPointF tip = projection.Of(k == 0, k == 1, k == 2) - zero;
        const double length = std::hypot(tip.x(), tip.y());
        // An axis pointing at the eye, such as Z in the top view, has no direction to draw, and
        // dividing by its length would fail. The limit grows with the scale so that rounding left
        // by the subtraction is not taken for a direction.
        if (length <
            1e-9 * std::max(1.0, std::fabs(projection.m[0][0]) + std::fabs(projection.m[1][1]))) {
            continue;  // seen end on
        }
        // Dividing by the length gives each visible axis the same number of pixels, however
        // foreshortened it is.
        const QPointF end = origin + tip / length * kAxisLength;
        overlay.setPen(QPen(kAxisColours[k], 2));
        overlay.drawLine(origin, end);
        // drawText places the left end of the baseline, so the shift of 4 left and 4 down roughly
        // centres the letter on its point.
        overlay.drawText(end + tip / length * kAxisNameGap - QPointF(4, -4),
                         QString::fromLatin1(kNames[k]));
    }
}

}  // namespace

PointsView::PointsView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PointsView"));
    // Arrow keys reach keyPressEvent only while the view has the focus, which it can take by a
    // click or by Tab.
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    progress_.setInterval(100);
    // Clearing the image makes the next paint render the reading text again with the current
    // percentage.
    connect(&progress_, &QTimer::timeout, this, [this] {
        image_ = QImage();
        update();
    });
}

PointsView::~PointsView() = default;

// Dropping the old load waits for its thread, so this call can block until the reader reaches its
// next cancel point.
void PointsView::Load(const QString& path, bool hostInches) {
    load_.reset();  // a read still going is cancelled
    picture_.reset();
    note_.clear();
    path_ = path;
    image_ = QImage();
    // Numbered before the thread starts, as its callback carries the number. If load 1 has already
    // queued its picture when load 2 begins, 1 no longer equals loads_ and the picture is dropped.
    const uint64_t load = ++loads_;
    load_ = std::make_unique<PointsLoad>(PathBytes(path), hostInches,
                                         [this, load](std::shared_ptr<PointsPicture> picture) {
                                             // Back on the interface thread; a view deleted
                                             // meanwhile has waited for this thread, and the queued
                                             // call to it is dropped. A picture of an earlier load
                                             // that arrives after a newer one began is not this
                                             // one.
                                             QMetaObject::invokeMethod(
                                                 this,
                                                 [this, load, picture = std::move(picture)] {
                                                     if (load == loads_) {
                                                         Take(picture);
                                                     }
                                                 },
                                                 Qt::QueuedConnection);
                                         });
    progress_.start();
    update();
}

void PointsView::ShowNote(const QString& text) {
    load_.reset();
    // No load begins here, but a picture already queued by the one just ended would otherwise pass
    // the number test and replace the note's state.
    ++loads_;
    picture_.reset();
    path_.clear();
    note_ = text;
    progress_.stop();
    image_ = QImage();
    update();
}

// Runs on the interface thread, through the queued call in Load. The picture is not null, since
// PointsLoad calls back only with one, though it may hold just an error.
void PointsView::Take(std::shared_ptr<PointsPicture> picture) {
    // Joins the reading thread, which has already handed over its picture and has nearly nothing
    // left to do.
    load_.reset();
    progress_.stop();
    picture_ = std::move(picture);
    if (!picture_->error.empty()) {
        // Render shows a note in preference to the panes, so a picture that failed is kept but not
        // drawn.
        note_ = FormatResString(ids::kPointsFailed, {QString::fromStdString(picture_->error)});
    }
    image_ = QImage();
    update();
    // Sent for a failed read too; a receiver can tell the two apart by the picture's error.
    emit loaded();
}

// Empty until a picture with a box is there. The thinned wording appears only when points were
// left out: 600,000 points get a stride of 3, so 200,000 are drawn. The sizes are the box's side
// lengths, not its corners.
QString PointsView::Headline() const {
    if (!picture_ || !picture_->summary.box) {
        return QString();
    }
    const PointSummary& summary = picture_->summary;
    const int32_t drawn = static_cast<int32_t>(picture_->drawn.size() / 3);
    const QString count =
        drawn < summary.count
            ? FormatResString(ids::kPointsThinned,
                              {QString::number(summary.count), QString::number(drawn)})
            : FormatResString(ids::kPointsCount, {QString::number(summary.count)});
    const PointBox& box = *summary.box;
    const QString units = QString::fromStdString(UnitSymbol(picture_->millimetres));
    return count + u'\n' +
           FormatResString(ids::kPointsBox,
                           {Number(box.max[0] - box.min[0]), Number(box.max[1] - box.min[1]),
                            Number(box.max[2] - box.min[2]), units,
                            GetResString(picture_->unitsStated ? ids::kPointsUnitsStated
                                                               : ids::kPointsUnitsHost)});
}

// Two columns and two rows below a two-line headline. With a font 15 high and a view of 812 by
// 438, top is 38 and each pane is 400 by 196, so pane 3 starts at (408, 238) and ends one gap
// above the lower edge. A view too small for panes gives sizes of 0, not negative ones.
QRect PointsView::PaneRect(Pane pane) const {
    const int top = fontMetrics().height() * 2 + 2 * kGap;
    const int w = (width() - 3 * kGap) / 2;
    const int h = (height() - top - 2 * kGap) / 2;
    const int column = pane % 2;
    const int row = pane / 2;
    return {kGap + column * (w + kGap), top + row * (h + kGap), std::max(0, w), std::max(0, h)};
}

void PointsView::Turn(double yaw, double pitch) {
    // Yaw wraps, so 358 + 5 becomes 3, while pitch stops at straight above and straight below,
    // which keeps the view from tipping over.
    yaw_ = std::fmod(yaw_ + yaw, 360.0);
    pitch_ = std::clamp(pitch_ + pitch, -90.0, 90.0);
    image_ = QImage();
    update();
}

void PointsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    image_ = QImage();
}

void PointsView::paintEvent(QPaintEvent*) {
    // Repaints that follow no change just copy the kept image, sparing a pass over all the drawn
    // points.
    if (image_.isNull() || image_.size() != size()) {
        Render();
    }
    QPainter(this).drawImage(0, 0, image_);
}

void PointsView::Render() {
    image_ = QImage(size(), QImage::Format_RGB32);
    image_.fill(palette().color(QPalette::Window));
    QPainter painter(&image_);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect headline(kGap, kGap, width() - 2 * kGap, fontMetrics().height() * 2);
    // The note comes first, whether set by ShowNote or by a failed read; without either, a missing
    // picture means that reading is under way or nothing was loaded.
    if (!note_.isEmpty() || !picture_) {
        const QString text = !note_.isEmpty()
                                 ? note_
                                 : FormatResString(ids::kPointsReading,
                                                   {QString::number(load_ ? load_->Percent() : 0)});
        painter.drawText(rect().adjusted(kGap, kGap, -kGap, -kGap),
                         Qt::AlignCenter | Qt::TextWordWrap, text);
        return;
    }
    painter.drawText(headline, Qt::AlignLeft | Qt::AlignTop, Headline());
    // An image takes one active painter at a time, and DrawPane opens its own on it.
    painter.end();
    for (int pane = 0; pane < kPanes; ++pane) {
        DrawPane(image_, static_cast<Pane>(pane));
    }
}

void PointsView::DrawPane(QImage& image, Pane pane) const {
    const QRect area = PaneRect(pane);
    // Below 42 pixels either way, the margins would leave next to nothing to draw in.
    if (area.width() < 3 * kMargin || area.height() < 3 * kMargin) {
        return;
    }
    const PointBox& box = *picture_->summary.box;
    Projection projection;
    {
        // The frame, title and box are painted; the points then go straight into the image,
        // once this painter has let go of it.
        QPainter painter(&image);
        painter.setFont(font());
        painter.fillRect(area, Qt::white);
        painter.setPen(palette().color(QPalette::Mid));
        // An outline is painted one pixel beyond the rectangle's width and height, so one is taken
        // off each.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
        const int title = painter.fontMetrics().height();
        static const int32_t kTitles[] = {ids::kPointsTop, ids::kPointsFront, ids::kPointsSide,
                                          ids::kPointsTurned};
        painter.setPen(Qt::black);
        painter.drawText(area.adjusted(4, 2, -4, 0), Qt::AlignLeft | Qt::AlignTop,
                         GetResString(kTitles[pane]));
        const QRectF drawing = QRectF(area).adjusted(kMargin, kMargin + title, -kMargin, -kMargin);
        // The axes keep the lower left corner: the points stay clear of it, beside or above it,
        // whichever draws them larger.
        const int reach = AxesReach(painter.fontMetrics());
        const auto fit = [&](const QRectF& into) {
            // In a small pane the strip kept for the axes can use up the drawing's whole width or
            // height; the full drawing is used then.
            return PaneProjection(box, into.isValid() ? into : drawing, pane, pane == kTurned, yaw_,
                                  pitch_);
        };
        const Projection beside = fit(drawing.adjusted(reach, 0, 0, 0));
        const Projection above = fit(drawing.adjusted(0, 0, 0, -reach));
        // In a drawing of 372 by 150 with a reach of 46, a 10 by 4 box gets a scale of 32.6 beside
        // the axes and 26 above them, so beside wins. A 10 by 1 box gets 32.6 and 37.2, so above
        // wins.
        projection = ScaleOf(beside) >= ScaleOf(above) ? beside : above;
        DrawBoxEdges(painter, projection, box);
    }
    DrawPoints(image, picture_->drawn, projection, box, area);
    DrawAxes(image, font(), QPointF(area.left() + kMargin, area.bottom() - kMargin), projection);
}

void PointsView::mousePressEvent(QMouseEvent* event) {
    dragFrom_ = event->position().toPoint();
    setFocus();
}

void PointsView::mouseMoveEvent(QMouseEvent* event) {
    // The position tested is the last one handled, not only the press. A drag must start in the
    // turned pane, and once the pointer has left it, turning stops until the next press.
    if (!(event->buttons() & Qt::LeftButton) || !PaneRect(kTurned).contains(dragFrom_)) {
        return;
    }
    const QPoint now = event->position().toPoint();
    const QPoint moved = now - dragFrom_;
    dragFrom_ = now;
    // Half a degree per pixel, so 100 pixels across turn the view by 50 degrees. dragFrom_ has
    // moved on already, so each event adds only its own distance.
    Turn(moved.x() * 0.5, moved.y() * 0.5);
}

void PointsView::keyPressEvent(QKeyEvent* event) {
    constexpr double kStep = 5;
    switch (event->key()) {
        case Qt::Key_Left:
            Turn(-kStep, 0);
            break;
        case Qt::Key_Right:
            Turn(kStep, 0);
            break;
        case Qt::Key_Up:
            Turn(0, kStep);
            break;
        case Qt::Key_Down:
            Turn(0, -kStep);
            break;
        default:
            // Other keys go to the base class, which leaves them for the parent widget to handle.
            QWidget::keyPressEvent(event);
    }
}

}  // namespace tervane
