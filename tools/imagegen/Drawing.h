// SPDX-License-Identifier: GPL-3.0-or-later
// Shared palette and drawing helpers of the image generator.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace imagegen {

// One flat palette for every icon: a fill colour and its darker outline.
struct Tone {
    QColor fill;
    QColor line;
};

namespace palette {
inline const Tone blue{QColor(0x2f, 0x6f, 0xb3), QColor(0x1b, 0x44, 0x75)};
inline const Tone red{QColor(0xd9, 0x3b, 0x30), QColor(0x93, 0x1f, 0x17)};
inline const Tone green{QColor(0x2e, 0xa0, 0x4a), QColor(0x1a, 0x66, 0x2d)};
inline const Tone yellow{QColor(0xf6, 0xc3, 0x1c), QColor(0xa8, 0x7b, 0x00)};
inline const Tone orange{QColor(0xf0, 0x86, 0x1f), QColor(0xa3, 0x4f, 0x00)};
inline const Tone grey{QColor(0x5c, 0x66, 0x72), QColor(0x2c, 0x33, 0x3b)};
inline const Tone steel{QColor(0xc9, 0xd1, 0xd9), QColor(0x3c, 0x45, 0x4f)};
inline const Tone paper{QColor(0xfb, 0xfc, 0xfd), QColor(0x5c, 0x66, 0x72)};
inline const QColor navy(0x14, 0x2b, 0x4c);
}  // namespace palette

// Outline width of the icons, in the 128-unit design box.
constexpr double kLine = 4.0;

// DejaVu Sans at a pixel size.
QFont sansFont(double pixelSize, bool bold = false);

// Fills a path with tone.fill and strokes it with tone.line.
void drawShape(QPainter &p, const QPainterPath &path, const Tone &tone, double lineWidth = kLine);
// Same, for a path whose corners should be rounded by `round` units
// (a polygon drawn with thick round-joined pens).
void drawRoundedPolygon(QPainter &p, const QPolygonF &poly, const Tone &tone, double round);

QPainterPath roundedRect(const QRectF &r, double radius);
QPainterPath circle(const QPointF &c, double radius);
QPainterPath polygonPath(const QPolygonF &poly);

// Vertical gradient from `top` to `bottom` across r.
QBrush verticalGradient(const QRectF &r, const QColor &top, const QColor &bottom);

// A 7-segment digit inside `cell`: `segments` is a mask with bit 0 = a (top)
// ... bit 6 = g (middle); lit segments in `on`, the others in `off`.
void drawSevenSegment(QPainter &p, const QRectF &cell, int segments, const QColor &on, const QColor &off);

// A round indicator LED centred on c: lit draws a glow.
void drawLed(QPainter &p, const QPointF &c, double radius, const QColor &lens, bool lit);

// Text centred in r.
void drawCentredText(QPainter &p, const QRectF &r, const QString &text, const QFont &font, const QColor &colour);

// Upward (dir=-1) or downward (dir=+1) filled triangle centred on c.
void drawArrowHead(QPainter &p, const QPointF &c, double size, int dir, const QColor &colour);

}  // namespace imagegen
