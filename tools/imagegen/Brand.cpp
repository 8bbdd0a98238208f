// SPDX-License-Identifier: GPL-3.0-or-later
// The Vellomar mark (a V holding a flame), the application logo and the
// About banner.
#include "Drawing.h"
#include "Images.h"

#include <QFontMetricsF>
#include <QLinearGradient>

namespace imagegen {

namespace {

// Builds the flame as one closed path of four cubic curves in the 256-unit box, with its tip at
// (128,28) and its base at y 144. The same path is used for the dark outline, the red fill and the
// shrunken yellow core.
QPainterPath flamePath()
{
    QPainterPath f;
    f.moveTo(128, 28);
    f.cubicTo(138, 62, 162, 78, 160, 110);
    f.cubicTo(158, 132, 144, 144, 128, 144);
    f.cubicTo(110, 144, 96, 130, 96, 110);
    f.cubicTo(96, 84, 120, 70, 128, 28);
    f.closeSubpath();
    return f;
}

}  // namespace

void drawBrandMark(QPainter &p, const QRectF &box)
{
    p.save();
    p.translate(box.topLeft());
    // Maps the 256-unit design box onto box. For the banner's 80x80 box the factor is 0.3125, so
    // the 240-unit tile comes out 75 pixels wide. The save and restore around the body keep the
    // caller's transform and pen unchanged.
    p.scale(box.width() / 256.0, box.height() / 256.0);

    const QRectF tile(8, 8, 240, 240);
    QLinearGradient bg(tile.topLeft(), tile.bottomRight());
    bg.setColorAt(0, QColor(0x2a, 0x60, 0x9c));
    bg.setColorAt(1, QColor(0x0d, 0x23, 0x3f));
    p.setPen(QPen(QColor(0x0a, 0x1a, 0x30), 4));
    p.setBrush(bg);
    p.drawRoundedRect(tile, 54, 54);

    const QPolygonF vee({{44, 60}, {96, 60}, {128, 150}, {160, 60}, {212, 60}, {154, 210}, {102, 210}});
    p.setPen(QPen(QColor(0xf4, 0xf6, 0xf9), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The gradient rectangle runs from y 60 to 210, the top and bottom rows of the V, so white
    // fades to grey exactly down its height. Its width of 1 has no effect because the gradient
    // changes only along y.
    p.setBrush(verticalGradient(QRectF(0, 60, 1, 150), QColor(0xff, 0xff, 0xff), QColor(0xc4, 0xce, 0xd9)));
    p.drawPolygon(vee);

    const QPainterPath flame = flamePath();
    // The flame is drawn twice: first only stroked with a 10-wide pen, then only filled with no
    // pen. The fill covers the inner half of the stroke, which leaves a 5-unit dark rim outside
    // the flame.
    p.setPen(QPen(QColor(0x12, 0x2c, 0x4d), 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(flame);
    QLinearGradient fire(QPointF(0, 28), QPointF(0, 144));
    fire.setColorAt(0, QColor(0xff, 0x5a, 0x1f));
    fire.setColorAt(1, QColor(0xd6, 0x1e, 0x12));
    p.setPen(Qt::NoPen);
    p.setBrush(fire);
    p.drawPath(flame);

    // Scales the flame about (128,140), just above its base at 144, so the core shrinks towards
    // the base. For example, the tip at y 28 moves to 140 + (28 − 140) × 0.55 = 78.4, which lies
    // inside the 70..144 range of the gradient.
    QTransform inner;
    inner.translate(128, 140);
    inner.scale(0.52, 0.55);
    inner.translate(-128, -140);
    p.setBrush(verticalGradient(QRectF(0, 70, 1, 74), QColor(0xff, 0xe0, 0x4a), QColor(0xff, 0x9a, 0x1c)));
    p.drawPath(inner.map(flame));
    p.restore();
}

void drawLogo(QPainter &p)
{
    drawBrandMark(p, QRectF(0, 0, 256, 256));
}

void drawBanner(QPainter &p)
{
    drawBrandMark(p, QRectF(4, 5, 80, 80));

    const QString word = QStringLiteral("Vellomar");
    const QRectF wordBox(94, 8, 202, 50);
    QFont font = sansFont(42, true);
    // Starts at 42 pixels and lowers the size one pixel at a time until the word's advance fits
    // within the 202-unit box.
    while (QFontMetricsF(font).horizontalAdvance(word) > wordBox.width())
        font.setPixelSize(font.pixelSize() - 1);
    p.setFont(font);
    p.setPen(palette::navy);
    p.drawText(wordBox, Qt::AlignLeft | Qt::AlignBottom, word);

    p.setPen(QPen(QColor(0xf0, 0x6a, 0x1a), 3, Qt::SolidLine, Qt::RoundCap));
    // The accent rule sits at y 62, just under the word box, which ends at 58. It spans roughly
    // the same 94..296 range as the text.
    p.drawLine(QPointF(96, 62), QPointF(292, 62));
    p.setFont(sansFont(14));
    p.setPen(QColor(0x4a, 0x55, 0x62));
    p.drawText(QRectF(96, 64, 200, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Proteção térmica"));
}

}  // namespace imagegen
