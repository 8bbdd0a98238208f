// SPDX-License-Identifier: GPL-3.0-or-later
#include "Drawing.h"

#include <QLinearGradient>
#include <QPolygonF>
#include <QRadialGradient>
#include <QTransform>

namespace imagegen {

// The pixel size is rounded and never drops below 1: 13.6 becomes 14, and 0.3 becomes 1.
// Antialiasing and no hinting keep glyph outlines from being snapped to the pixel grid, so text
// scales smoothly with the drawing.
QFont sansFont(double pixelSize, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Saves and restores the painter so the pen and brush set here do not affect whatever the caller
// draws next.
void drawShape(QPainter &p, const QPainterPath &path, const Tone &tone, double lineWidth)
{
    p.save();
    p.setPen(QPen(tone.line, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(tone.fill);
    p.drawPath(path);
    p.restore();
}

// Rounds corners without any corner geometry. The polygon is first stroked with a round-joined pen
// 2·round wide, so every corner becomes an arc of radius round. It is then filled and stroked in
// the fill colour with a pen 2·kLine narrower, which leaves only a kLine band of outline colour at
// the outer edge. With round 11, the pens are 22 and 14 wide. When round ≤ kLine, as with round 4,
// the inner pen width is ≤ 0 and no pen is used.
void drawRoundedPolygon(QPainter &p, const QPolygonF &poly, const Tone &tone, double round)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(tone.line, 2 * round, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolygon(poly);
    const double inner = 2 * round - 2 * kLine;
    if (inner > 0.01)
        p.setPen(QPen(tone.fill, inner, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    else
        p.setPen(Qt::NoPen);
    p.setBrush(tone.fill);
    p.drawPolygon(poly);
    p.restore();
}

QPainterPath roundedRect(const QRectF &r, double radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QPainterPath circle(const QPointF &c, double radius)
{
    QPainterPath path;
    path.addEllipse(c, radius, radius);
    return path;
}

QPainterPath polygonPath(const QPolygonF &poly)
{
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    return path;
}

QBrush verticalGradient(const QRectF &r, const QColor &top, const QColor &bottom)
{
    // The gradient runs from the top-left to the bottom-left corner, so colour changes only with
    // y. Outside r, Qt's default pad spread holds the end colours.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return QBrush(g);
}

namespace {

// A horizontal bar of thickness t with pointed ends: each end tapers by h = t/2 at 45°. This lets
// neighbouring segments meet in mitred corners instead of overlapping.
QPolygonF horizontalSegment(double xa, double xb, double y, double t)
{
    const double h = t / 2;
    return QPolygonF({{xa, y}, {xa + h, y - h}, {xb - h, y - h}, {xb, y}, {xb - h, y + h}, {xa + h, y + h}});
}

// Vertical counterpart of horizontalSegment, pointed at ya and yb.
QPolygonF verticalSegment(double x, double ya, double yb, double t)
{
    const double h = t / 2;
    return QPolygonF({{x, ya}, {x + h, ya + h}, {x + h, yb - h}, {x, yb}, {x - h, yb - h}, {x - h, ya + h}});
}

}  // namespace

void drawSevenSegment(QPainter &p, const QRectF &cell, int segments, const QColor &on, const QColor &off)
{
    // The thickness is a fifth of the cell width. A 30-wide cell gives t = 6 and gap = 0.9.
    // Centrelines are inset by t/2 so the segments stay inside the cell.
    const double t = cell.width() * 0.2;
    const double gap = t * 0.15;
    const double x0 = cell.left() + t / 2, x1 = cell.right() - t / 2;
    const double y0 = cell.top() + t / 2, y1 = cell.bottom() - t / 2;
    const double ym = (y0 + y1) / 2;

    const QPolygonF segs[7] = {
        horizontalSegment(x0 + gap, x1 - gap, y0, t),  // a
        verticalSegment(x1, y0 + gap, ym - gap, t),    // b
        verticalSegment(x1, ym + gap, y1 - gap, t),    // c
        horizontalSegment(x0 + gap, x1 - gap, y1, t),  // d
        verticalSegment(x0, ym + gap, y1 - gap, t),    // e
        verticalSegment(x0, y0 + gap, ym - gap, t),    // f
        horizontalSegment(x0 + gap, x1 - gap, ym, t),  // g
    };

    // A slight forward slant, as on real displays.
    const double cx = cell.center().x();
    // Shears about the cell's bottom centre, so the bottom row stays fixed while higher points
    // move right by 0.08 per unit of height. The top of a 54-high cell shifts about 4.3 units
    // right.
    QTransform slant;
    slant.translate(cx, cell.bottom());
    slant.shear(-0.08, 0);
    slant.translate(-cx, -cell.bottom());

    p.save();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        // A mask of 0 draws all seven segments in off.
        p.setBrush((segments >> i) & 1 ? on : off);
        p.drawPolygon(slant.map(segs[i]));
    }
    p.restore();
}

void drawLed(QPainter &p, const QPointF &c, double radius, const QColor &lens, bool lit)
{
    p.save();
    p.setPen(Qt::NoPen);
    if (lit) {
        // The glow reaches 1.7 radii and is flat at alpha 150 out to 0.45 of that distance. It
        // then fades to transparent at the edge. The socket and lens drawn next cover its inner
        // part.
        QRadialGradient glow(c, radius * 1.7);
        QColor inner = lens;
        inner.setAlpha(150);
        QColor outer = lens;
        outer.setAlpha(0);
        glow.setColorAt(0.45, inner);
        glow.setColorAt(1.0, outer);
        p.setBrush(glow);
        p.drawEllipse(c, radius * 1.7, radius * 1.7);
    }

    // Dark socket ring.
    p.setBrush(QColor(18, 18, 20));
    p.drawEllipse(c, radius * 1.12, radius * 1.12);

    QColor body = lens;
    if (!lit) {
        // An unlit lens: the colour shows only faintly through dark plastic.
        const QColor dark(52, 54, 58);
        // Mixes one part lens colour with three parts dark plastic per channel. For example, red
        // 0x80 = 128 gives (128 + 3·52)/4 = 71.
        body = QColor((lens.red() + 3 * dark.red()) / 4, (lens.green() + 3 * dark.green()) / 4,
                      (lens.blue() + 3 * dark.blue()) / 4);
    }
    // The focal point sits 0.35 radius up and to the left, so the brightest spot lies off-centre
    // like light on a dome.
    QRadialGradient g(c, radius, c + QPointF(-radius * 0.35, -radius * 0.35));
    // lighter(100) returns the colour unchanged, so a lit lens has a pure white centre.
    g.setColorAt(0.0, lit ? QColor(255, 255, 255).lighter(100) : body.lighter(190));
    g.setColorAt(lit ? 0.25 : 0.3, lit ? body.lighter(130) : body.lighter(120));
    g.setColorAt(0.75, body);
    g.setColorAt(1.0, body.darker(lit ? 150 : 140));
    p.setBrush(g);
    p.drawEllipse(c, radius, radius);

    // Specular highlight.
    p.setBrush(QColor(255, 255, 255, lit ? 150 : 70));
    // A 0.6×0.4-radius ellipse whose left edge is 0.55 radius and top edge 0.7 radius from the
    // centre, which places the gloss in the upper-left.
    p.drawEllipse(QRectF(c.x() - radius * 0.55, c.y() - radius * 0.7, radius * 0.6, radius * 0.4));
    p.restore();
}

void drawCentredText(QPainter &p, const QRectF &r, const QString &text, const QFont &font, const QColor &colour)
{
    p.save();
    p.setFont(font);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
    p.restore();
}

void drawArrowHead(QPainter &p, const QPointF &c, double size, int dir, const QColor &colour)
{
    const double h = size * 0.8;
    // The base lies at c.y − dir·h/2 and the apex at c.y + dir·h/2, so dir −1 points the apex up.
    // For size 16, the triangle is 16 wide and 12.8 high.
    const QPolygonF tri({{c.x() - size / 2, c.y() - dir * h / 2},
                         {c.x() + size / 2, c.y() - dir * h / 2},
                         {c.x(), c.y() + dir * h / 2}});
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(tri);
    p.restore();
}

}  // namespace imagegen
