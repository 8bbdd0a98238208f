// SPDX-License-Identifier: GPL-3.0-or-later
// Toolbar and button icons. Each one is drawn in a 128x128 box with flat
// fills, a darker outline and shapes bold enough to read at 16 pixels.
#include "Drawing.h"
#include "Images.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <QTransform>

#include <cmath>

namespace imagegen {

namespace {

// Dark ink for the exclamation mark on the yellow warning triangle.
const QColor kInk(0x2b, 0x2f, 0x36);
// Pale grey for chart grid lines and the lines that stand for text on paper icons.
const QColor kRule(0xc3, 0xcb, 0xd4);

// Round caps and joins, so stroked lines and polygon corners come out rounded.
QPen roundPen(const QColor &c, double w)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// An exclamation mark: a tapering bar above a dot, centred on x.
void drawExclamation(QPainter &p, double x, double top, double bottom, double width, const QColor &c)
{
    // The dot's diameter equals the bar width, with a 0.55-width gap above it. For width 13 and
    // bottom 102, dotR is 6.5, the dot centre is at 95.5 and the bar ends at 102 − 13 − 7.15 =
    // 81.85.
    const double dotR = width * 0.5;
    const double barBottom = bottom - dotR * 2 - width * 0.55;
    QPainterPath bar;
    bar.moveTo(x - width / 2, top);
    bar.lineTo(x + width / 2, top);
    bar.lineTo(x + width * 0.3, barBottom);
    bar.lineTo(x - width * 0.3, barBottom);
    bar.closeSubpath();
    p.save();
    // Stroking the tapered bar with a pen 0.3·width wide rounds its corners and widens it by
    // 0.15·width on each side.
    p.setPen(roundPen(c, width * 0.3));
    p.setBrush(c);
    p.drawPath(bar);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(x, bottom - dotR), dotR, dotR);
    p.restore();
}

// A warning triangle with rounded corners filling the box.
void drawWarningTriangle(QPainter &p, const Tone &tone, const QColor &mark)
{
    // The corners are rounded by 11 units, so the painted triangle reaches about 11 units beyond
    // the listed vertices. The mark runs from y 44 to 102 inside it.
    drawRoundedPolygon(p, QPolygonF({{64, 20}, {112, 104}, {16, 104}}), tone, 11);
    drawExclamation(p, 64, 44, 102, 13, mark);
}

// The white sheet with a frame on which both charts are drawn.
void drawChartPanel(QPainter &p)
{
    // The sheet covers 8..120 × 10..118. The three rules stop at x 26, clear of the vertical axis
    // at x 22, and the L-shaped axes meet at (22,102).
    drawShape(p, roundedRect(QRectF(8, 10, 112, 108), 8), palette::paper);
    p.save();
    p.setPen(roundPen(kRule, 3));
    for (double y : {34.0, 56.0, 78.0})
        p.drawLine(QPointF(26, y), QPointF(108, y));
    p.setPen(roundPen(palette::grey.line, 5));
    p.drawPolyline(QPolygonF({{22, 22}, {22, 102}, {110, 102}}));
    p.restore();
}

}  // namespace

void drawCrossCircle(QPainter &p)
{
    drawShape(p, circle({64, 64}, 58), palette::red);
    // The strokes end 21 units from the centre on each axis. Even with the 8-unit round caps, they
    // reach only about 38 units out, well inside the 58 radius.
    p.setPen(roundPen(Qt::white, 16));
    p.drawLine(QPointF(43, 43), QPointF(85, 85));
    p.drawLine(QPointF(85, 43), QPointF(43, 85));
}

void drawOptions(QPainter &p)
{
    drawShape(p, circle({64, 64}, 58), palette::blue);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(64, 34), 10, 10);
    // The stem has a foot from x 48 to 80 between y 92 and 102, and a short flag to the left at
    // the top. The 3-wide white stroke rounds all its corners.
    QPainterPath stem;
    stem.moveTo(50, 52);
    stem.lineTo(72, 52);
    stem.lineTo(72, 92);
    stem.lineTo(80, 92);
    stem.lineTo(80, 102);
    stem.lineTo(48, 102);
    stem.lineTo(48, 92);
    stem.lineTo(56, 92);
    stem.lineTo(56, 62);
    stem.lineTo(50, 62);
    stem.closeSubpath();
    p.setPen(roundPen(Qt::white, 3));
    p.drawPath(stem);
}

void drawPlay(QPainter &p)
{
    // With round 12, the inner pen is 24 − 8 = 16 wide, so the green play triangle gets soft,
    // heavy corners.
    drawRoundedPolygon(p, QPolygonF({{36, 24}, {36, 104}, {106, 64}}), palette::green, 12);
}

void drawPause(QPainter &p)
{
    drawShape(p, roundedRect(QRectF(24, 16, 30, 96), 8), palette::blue);
    drawShape(p, roundedRect(QRectF(74, 16, 30, 96), 8), palette::blue);
}

void drawStop(QPainter &p)
{
    drawShape(p, roundedRect(QRectF(18, 18, 92, 92), 14), palette::red);
}

void drawWarning(QPainter &p)
{
    drawWarningTriangle(p, palette::yellow, kInk);
}

void drawWarningAlt(QPainter &p)
{
    drawWarningTriangle(p, palette::orange, Qt::white);
}

void drawError(QPainter &p)
{
    // A red octagon sign beside the word, on a 290x140 canvas.
    const QPointF c(68, 70);
    QPolygonF octagon;
    for (int i = 0; i < 8; ++i) {
        // Vertices at 22.5° + 45°·i put flat edges at the top, bottom and sides rather than
        // corners.
        const double a = (22.5 + 45.0 * i) * M_PI / 180.0;
        octagon << QPointF(c.x() + 52 * std::cos(a), c.y() + 52 * std::sin(a));
    }
    // The outer octagon is pale with a red rim. The inner copy, scaled to 0.86, uses red for both
    // tones, so it shows no separate outline. Their rounded edges lie about 54 and 47 units from
    // the centre, which leaves a pale ring roughly 7 units wide.
    drawRoundedPolygon(p, octagon, {QColor(0xf4, 0xf4, 0xf4), palette::red.line}, 10);
    const QPolygonF inner = QTransform().translate(c.x(), c.y()).scale(0.86, 0.86).translate(-c.x(), -c.y()).map(octagon);
    drawRoundedPolygon(p, inner, {palette::red.fill, palette::red.fill}, 6);
    drawExclamation(p, c.x(), 36, 104, 15, Qt::white);

    p.setFont(sansFont(46, true));
    p.setPen(palette::red.line);
    // The word is placed in the 146..288 band, right of the sign and inside the 290-wide canvas.
    p.drawText(QRectF(146, 30, 142, 80), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ERRO"));
}

void drawDisk(QPainter &p)
{
    // The edge from (94,22) to (106,34) cuts off the top-right corner of the disk body.
    drawRoundedPolygon(p, QPolygonF({{22, 22}, {94, 22}, {106, 34}, {106, 106}, {22, 106}}), palette::blue, 8);
    // Metal shutter with its window.
    drawShape(p, roundedRect(QRectF(36, 14, 52, 34), 3), palette::steel);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::blue.line);
    // The darker slot in the steel shutter is the shutter window.
    p.drawRoundedRect(QRectF(68, 20, 12, 22), 2, 2);
    // Paper label.
    drawShape(p, roundedRect(QRectF(28, 64, 72, 44), 4), palette::paper);
    p.setPen(roundPen(kRule, 4));
    p.drawLine(QPointF(38, 78), QPointF(90, 78));
    p.drawLine(QPointF(38, 92), QPointF(80, 92));
}

void drawFolder(QPainter &p)
{
    const Tone back{QColor(0xdb, 0x9c, 0x17), QColor(0x94, 0x63, 0x00)};
    const Tone front{QColor(0xf8, 0xc8, 0x48), QColor(0x94, 0x63, 0x00)};
    // Drawn back to front: the back panel with its tab, then a paper sheet, then the slanted front
    // flap. The flap covers the lower part of the sheet.
    drawRoundedPolygon(p, QPolygonF({{16, 26}, {46, 26}, {56, 36}, {110, 36}, {110, 100}, {16, 100}}), back, 7);
    drawShape(p, roundedRect(QRectF(26, 42, 76, 30), 1), palette::paper, 3);
    drawRoundedPolygon(p, QPolygonF({{28, 58}, {118, 58}, {106, 102}, {14, 102}}), front, 7);
}

void drawDocumentExport(QPainter &p)
{
    drawRoundedPolygon(p, QPolygonF({{16, 10}, {74, 10}, {96, 32}, {96, 118}, {16, 118}}), palette::paper, 4);
    // The folded corner is a triangle over the page's cut corner, drawn in a darker shade with the
    // same outline.
    drawRoundedPolygon(p, QPolygonF({{74, 10}, {74, 32}, {96, 32}}), {QColor(0xdd, 0xe3, 0xea), palette::paper.line}, 4);
    p.setPen(roundPen(kRule, 5));
    for (double y : {30.0, 44.0, 58.0})
        p.drawLine(QPointF(28, y), QPointF(y < 40 ? 62 : 82, y));
    p.drawLine(QPointF(28, 72), QPointF(48, 72));
    // A right-pointing arrow: the shaft spans y 78..98 from x 50 to 88, and the head spans y
    // 62..114 with its tip at x 120.
    drawRoundedPolygon(p, QPolygonF({{50, 78}, {88, 78}, {88, 62}, {120, 88}, {88, 114}, {88, 98}, {50, 98}}),
                       palette::green, 4);
}

void drawPrinter(QPainter &p)
{
    drawShape(p, roundedRect(QRectF(32, 10, 64, 44), 2), palette::paper);
    drawShape(p, roundedRect(QRectF(8, 44, 112, 54), 10), palette::grey);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::grey.line);
    p.drawRoundedRect(QRectF(22, 78, 84, 8), 3, 3);
    p.setBrush(QColor(0x5d, 0xe0, 0x7a));
    p.drawEllipse(QPointF(102, 60), 5, 5);
    // The output sheet starts at y 82, inside the slot drawn at 78..86, so the sheet appears to
    // come out of it.
    drawShape(p, roundedRect(QRectF(30, 82, 68, 38), 2), palette::paper);
    p.setPen(roundPen(kRule, 4));
    p.drawLine(QPointF(40, 96), QPointF(88, 96));
    p.drawLine(QPointF(40, 108), QPointF(74, 108));
}

void drawLineChart(QPainter &p)
{
    drawChartPanel(p);
    const QPolygonF line({{26, 88}, {46, 66}, {64, 74}, {84, 42}, {106, 30}});
    QPolygonF area = line;
    // Closes the line down to y 100 at both ends, making a filled area under it. The area is drawn
    // before the line so the line sits on top.
    area << QPointF(106, 100) << QPointF(26, 100);
    QColor shade = palette::blue.fill;
    shade.setAlpha(70);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawPolygon(area);
    p.setPen(roundPen(palette::blue.fill, 8));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(line);
    p.setPen(roundPen(palette::blue.line, 3));
    p.setBrush(Qt::white);
    for (const QPointF &pt : line)
        p.drawEllipse(pt, 5, 5);
}

void drawBarChart(QPainter &p)
{
    drawChartPanel(p);
    // The tone member is a reference, which can bind here because the palette tones are
    // namespace-scope constants.
    const struct {
        double x, height;
        const Tone &tone;
    } bars[] = {{28, 40, palette::blue}, {48, 64, palette::green}, {68, 30, palette::orange}, {88, 76, palette::red}};
    for (const auto &b : bars)
        drawShape(p, roundedRect(QRectF(b.x, 100 - b.height, 16, b.height), 2), b.tone, 3);
}

void drawRegisterTable(QPainter &p)
{
    const QRectF sheet(8, 14, 112, 100);
    const QPainterPath outline = roundedRect(sheet, 7);
    p.save();
    // Clipping to the rounded outline gives the square fills and grid lines rounded corners. The
    // clip is removed before the outline is stroked so the pen is not cut in half.
    p.setClipPath(outline);
    p.fillRect(sheet, palette::paper.fill);
    // A 24-high blue header row, a 32-wide light first column and one highlighted row between y 63
    // and 88.
    p.fillRect(QRectF(8, 14, 112, 24), palette::blue.fill);
    p.fillRect(QRectF(8, 38, 32, 76), QColor(0xd6, 0xe4, 0xf3));
    p.fillRect(QRectF(40, 63, 80, 25), QColor(0xee, 0xf2, 0xf6));
    p.setPen(QPen(palette::grey.fill, 3));
    for (double y : {38.0, 63.0, 88.0})
        p.drawLine(QPointF(8, y), QPointF(120, y));
    for (double x : {40.0, 80.0})
        p.drawLine(QPointF(x, 14), QPointF(x, 114));
    p.restore();
    p.setPen(roundPen(palette::grey.line, kLine));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
}

void drawThermometer(QPainter &p)
{
    // Uniting the tube and the bulb lets a single outline run around both.
    QPainterPath glass = roundedRect(QRectF(48, 6, 32, 96), 16).united(circle({64, 100}, 22));
    drawShape(p, glass, palette::paper);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::red.fill);
    p.drawEllipse(QPointF(64, 100), 14, 14);
    // The mercury column runs down into the bulb (y 36..106), so column and bulb read as one red
    // shape.
    p.drawRoundedRect(QRectF(57, 36, 14, 70), 7, 7);
    p.setBrush(QColor(255, 255, 255, 120));
    p.drawEllipse(QRectF(55, 92, 8, 6));
    p.setPen(roundPen(palette::grey.line, 4));
    for (int i = 0; i < 5; ++i) {
        const double y = 20 + i * 14;
        // Ticks at y 20, 34, 48, 62 and 76. Odd indices end at 96, so long and short ticks
        // alternate.
        p.drawLine(QPointF(88, y), QPointF(i % 2 ? 96 : 104, y));
    }
}

void drawFan(QPainter &p)
{
    drawShape(p, roundedRect(QRectF(8, 8, 112, 112), 20), palette::steel);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::grey.line);
    p.drawEllipse(QPointF(64, 64), 50, 50);

    QPainterPath blade;
    // The blade is defined around the origin, which is the hub. Translate-then-rotate maps each
    // point by rotating it first and then moving it to (64,64), giving four blades at 10°, 100°,
    // 190° and 280°.
    blade.moveTo(-8, -10);
    blade.cubicTo(-28, -20, -32, -40, -14, -47);
    blade.cubicTo(2, -52, 22, -46, 24, -34);
    blade.cubicTo(14, -30, 8, -22, 8, -11);
    blade.closeSubpath();
    for (int i = 0; i < 4; ++i) {
        QTransform t;
        t.translate(64, 64);
        t.rotate(90.0 * i + 10);
        drawShape(p, t.map(blade), palette::blue, 3);
    }
    // The hub cap is drawn last so it covers the blade roots.
    drawShape(p, circle({64, 64}, 13), palette::steel, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::grey.fill);
    p.drawEllipse(QPointF(64, 64), 5, 5);
}

void drawMonitor(QPainter &p)
{
    drawShape(p, polygonPath(QPolygonF({{54, 90}, {74, 90}, {80, 110}, {48, 110}})), palette::grey);
    drawShape(p, roundedRect(QRectF(32, 106, 64, 12), 6), palette::grey);
    // The frame is drawn after the stand and covers the stand's top edge, which lies under the
    // frame's lower edge at y 94.
    drawShape(p, roundedRect(QRectF(6, 12, 116, 82), 9), palette::grey);
    const QRectF screen(15, 21, 98, 64);
    p.setPen(Qt::NoPen);
    p.setBrush(verticalGradient(screen, QColor(0x5b, 0xa3, 0xe6), palette::blue.fill));
    p.drawRoundedRect(screen, 3, 3);
    // Two opposed arrows: data going both ways.
    p.setPen(roundPen(Qt::white, 7));
    p.setBrush(Qt::white);
    p.drawLine(QPointF(32, 43), QPointF(84, 43));
    p.drawPolygon(QPolygonF({{84, 33}, {98, 43}, {84, 53}}));
    p.drawLine(QPointF(44, 64), QPointF(96, 64));
    p.drawPolygon(QPolygonF({{44, 54}, {30, 64}, {44, 74}}));
}

void drawSerialPort(QPainter &p)
{
    drawShape(p, roundedRect(QRectF(4, 32, 120, 64), 9), palette::steel);
    for (double x : {18.0, 110.0}) {
        // Screw holes at x 18 and 110, at each end of the plate.
        drawShape(p, circle({x, 64}, 9), {QColor(0x9a, 0xa4, 0xaf), palette::steel.line}, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(palette::steel.line);
        p.drawEllipse(QPointF(x, 64), 3.5, 3.5);
    }
    // The D-shaped shell, wider at the top, with 5 + 4 contacts.
    drawRoundedPolygon(p, QPolygonF({{38, 48}, {90, 48}, {84, 80}, {44, 80}}), palette::grey, 9);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xd2, 0x5a));
    // Five pins at x 44..84 and four at 49..79. The lower row is offset by half a step, so the
    // rows stagger.
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(44 + 10 * i, 56), 4, 4);
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(49 + 10 * i, 72), 4, 4);
}

void drawAdvancedSettings(QPainter &p)
{
    // Gear: eight teeth around a hole.
    const QPointF c(56, 56);
    const double tip = 46, root = 35;
    QPolygonF teeth;
    for (int i = 0; i < 8; ++i) {
        const double a = 45.0 * i;
        // Each tooth adds five points: root at −13°, tips at ±8° and root at +13°. A root point at
        // +22.5° marks the halfway point to the next tooth. The tip span is narrower than the root
        // span, so the tooth sides slant. Eight teeth give 40 points.
        for (const auto &[deg, r] : {std::pair{a - 13.0, root}, {a - 8.0, tip}, {a + 8.0, tip}, {a + 13.0, root},
                                     {a + 22.5, root}}) {
            const double rad = deg * M_PI / 180.0;
            teeth << QPointF(c.x() + r * std::cos(rad), c.y() + r * std::sin(rad));
        }
    }
    // Cutting a circle of radius 15 out of the polygon leaves the centre hole.
    const QPainterPath gear = polygonPath(teeth).subtracted(circle(c, 15));
    drawShape(p, gear, palette::blue);

    // Open-ended wrench across the lower right, jaw towards the gear.
    QPainterPath wrench = roundedRect(QRectF(-6, -8, 64, 16), 8).united(circle({0, 0}, 19));
    QPainterPath jaw;
    jaw.addRect(QRectF(-24, -7, 22, 14));
    wrench = wrench.subtracted(jaw);
    QTransform t;
    t.translate(72, 72);
    t.rotate(45);
    wrench = t.map(wrench);
    drawShape(p, wrench, palette::steel);
}

void drawGlobe(QPainter &p)
{
    const QPointF c(64, 64);
    const double r = 56;
    // The focal point is offset up-left, so the sea is lightest there.
    QRadialGradient sea(c, r, c + QPointF(-18, -20));
    sea.setColorAt(0, QColor(0x7d, 0xba, 0xf0));
    sea.setColorAt(1, palette::blue.fill);
    p.setPen(Qt::NoPen);
    p.setBrush(sea);
    p.drawEllipse(c, r, r);

    p.save();
    // The clip keeps the grid inside the disc. Each parallel spans ±sqrt(r² − dy²): at dy 40, that
    // is sqrt(3136 − 1600) ≈ 39.2.
    p.setClipPath(circle(c, r));
    p.setPen(QPen(QColor(255, 255, 255, 200), 4));
    p.setBrush(Qt::NoBrush);
    for (double dy : {-40.0, -20.0, 0.0, 20.0, 40.0}) {
        const double half = std::sqrt(r * r - dy * dy);
        p.drawLine(QPointF(c.x() - half, c.y() + dy), QPointF(c.x() + half, c.y() + dy));
    }
    p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    for (double k : {0.5, 0.87})
        p.drawEllipse(c, r * k, r);
    p.restore();

    // The rim is drawn after restore so the clip does not cut its outer half.
    p.setPen(roundPen(palette::blue.line, kLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
}

void drawLedOn(QPainter &p)
{
    // Lens radius 7.5 around (12,12). The socket reaches 8.4 and the lit glow reaches 12.75.
    drawLed(p, QPointF(12, 12), 7.5, QColor(0xff, 0x24, 0x14), true);
}

void drawLedOff(QPainter &p)
{
    drawLed(p, QPointF(12, 12), 7.5, QColor(0x80, 0x82, 0x86), false);
}

}  // namespace imagegen
