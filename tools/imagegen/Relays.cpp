// SPDX-License-Identifier: GPL-3.0-or-later
// Front views of the RVA, RVB and RVC relays: the main window's buttons and
// the pictures of the device windows.
//
// RVC.png (300x420) is also the background of the RVC window, which lays its
// own widgets over it; the places it leaves for them, in image pixels:
//   display            x 38..262, y 74..184 (224x110), plain rgb(90,0,0)
//   LEDs, centres      x 46; y 216, 240, 264, 288, 312, 336 (radius 8)
//                      ALM, TRP, FAN1, FAN2, FAIL, COM
//   keys               y 356..390, x 28..80, 92..144, 156..208, 220..272
//                      SET, up, down, ESC
#include "Drawing.h"
#include "Images.h"

#include <QLinearGradient>
#include <QStringList>

namespace imagegen {

namespace {

const QColor kFaceText(0xd4, 0xd8, 0xde);
const QColor kFaceDim(0x8a, 0x90, 0x98);
const QColor kAccent(0xff, 0x8c, 0x1a);
const QColor kSegmentOn(0xff, 0x2a, 0x1a);
const QColor kSegmentOff(0x4a, 0x06, 0x04);
const QColor kDisplayBlank(90, 0, 0);

const QColor kLedRed(0xff, 0x2a, 0x1a);
const QColor kLedGreen(0x35, 0xe0, 0x55);
const QColor kLedAmber(0xff, 0xb0, 0x1a);

struct LedMark {
    QString label;
    QColor lens;
};

// Outer bezel, its bevel and the black face; returns the face rectangle.
QRectF drawCase(QPainter &p, const QRectF &outer)
{
    p.setPen(QPen(QColor(0x0c, 0x0d, 0x0f), 2));
    p.setBrush(verticalGradient(outer, QColor(0x55, 0x5a, 0x61), QColor(0x24, 0x27, 0x2b)));
    p.drawRoundedRect(outer, 16, 16);

    const QRectF lip = outer.adjusted(7, 7, -7, -7);
    p.setPen(Qt::NoPen);
    p.setBrush(verticalGradient(lip, QColor(0x1d, 0x1f, 0x22), QColor(0x40, 0x44, 0x4a)));
    p.drawRoundedRect(lip, 11, 11);

    const QRectF face = outer.adjusted(14, 14, -14, -14);
    p.setBrush(verticalGradient(face, QColor(0x1e, 0x20, 0x24), QColor(0x13, 0x14, 0x16)));
    p.drawRoundedRect(face, 6, 6);
    return face;
}

// Brand mark and name on the left of the top strip, model on the right.
void drawHeader(QPainter &p, const QRectF &face, const QString &model)
{
    const double top = face.top() + 8;
    drawBrandMark(p, QRectF(face.left() + 10, top, 26, 26));
    p.setFont(sansFont(17, true));
    p.setPen(kFaceText);
    p.drawText(QRectF(face.left() + 42, top - 2, 140, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Vellomar"));
    p.setFont(sansFont(28, true));
    p.setPen(kAccent);
    p.drawText(QRectF(face.right() - 110, top - 4, 100, 34), Qt::AlignRight | Qt::AlignVCenter, model);
    p.setPen(QPen(QColor(0x3a, 0x3e, 0x44), 2));
    p.drawLine(QPointF(face.left() + 8, top + 34), QPointF(face.right() - 8, top + 34));
}

// Black frame of the display window; returns the glass inside it.
QRectF drawDisplayFrame(QPainter &p, const QRectF &frame, double border)
{
    p.setPen(QPen(QColor(0x33, 0x36, 0x3b), 1.5));
    p.setBrush(QColor(0x05, 0x05, 0x06));
    p.drawRoundedRect(frame, 5, 5);
    return frame.adjusted(border, border, -border, -border);
}

// Four 7-segment digits, every segment dark: a picture shows no reading, so
// no figure that could be taken for one.
void drawReading(QPainter &p, const QRectF &glass)
{
    QLinearGradient g(glass.topLeft(), glass.bottomLeft());
    g.setColorAt(0, QColor(0x40, 0x02, 0x02));
    g.setColorAt(1, QColor(0x26, 0x00, 0x00));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(glass);

    const double w = 30, h = 54, gap = 10;
    const double x0 = glass.center().x() - (4 * w + 3 * gap) / 2;
    const double y0 = glass.center().y() - h / 2;
    for (int i = 0; i < 4; ++i) {
        const QRectF cell(x0 + i * (w + gap), y0, w, h);
        drawSevenSegment(p, cell, 0, kSegmentOn, kSegmentOff);
    }
    p.setBrush(kSegmentOff);
    p.drawEllipse(QPointF(x0 + 3 * w + 2.5 * gap - 1, y0 + h - 3), 3.5, 3.5);

    // Sheen across the glass.
    QLinearGradient sheen(glass.topLeft(), glass.bottomRight());
    sheen.setColorAt(0, QColor(255, 255, 255, 28));
    sheen.setColorAt(0.5, QColor(255, 255, 255, 0));
    p.setBrush(sheen);
    p.drawRect(glass);
}

void drawLedColumn(QPainter &p, double x, double firstY, double step, double radius,
                   const std::vector<LedMark> &leds)
{
    for (size_t i = 0; i < leds.size(); ++i) {
        const QPointF c(x, firstY + step * static_cast<double>(i));
        drawLed(p, c, radius, leds[i].lens, false);
        p.setFont(sansFont(11, true));
        p.setPen(kFaceText);
        p.drawText(QRectF(c.x() + radius + 6, c.y() - 9, 60, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   leds[i].label);
    }
}

// One push key; an empty label draws an up (dir -1) or down (dir +1) arrow.
void drawKey(QPainter &p, const QRectF &r, const QString &label, int dir)
{
    p.setPen(QPen(QColor(0x08, 0x08, 0x09), 2));
    p.setBrush(verticalGradient(r, QColor(0x6a, 0x70, 0x78), QColor(0x3a, 0x3e, 0x44)));
    p.drawRoundedRect(r, 7, 7);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1.5));
    p.drawLine(QPointF(r.left() + 7, r.top() + 2.5), QPointF(r.right() - 7, r.top() + 2.5));
    if (label.isEmpty())
        drawArrowHead(p, r.center(), 16, dir, QColor(0xf2, 0xf4, 0xf6));
    else
        drawCentredText(p, r, label, sansFont(13, true), QColor(0xf2, 0xf4, 0xf6));
}

void drawKeyRow(QPainter &p, double left, double top, double width, double height, double gap)
{
    const QString labels[4] = {QStringLiteral("SET"), QString(), QString(), QStringLiteral("ESC")};
    const int dirs[4] = {0, -1, 1, 0};
    for (int i = 0; i < 4; ++i)
        drawKey(p, QRectF(left + i * (width + gap), top, width, height), labels[i], dirs[i]);
}

// RVA and RVB: square 96 mm front, reading on the display, one LED per sensor.
void drawSquareRelay(QPainter &p, const QString &model, int sensors)
{
    const QRectF face = drawCase(p, QRectF(4, 4, 292, 292));
    drawHeader(p, face, model);

    const QRectF glass = drawDisplayFrame(p, QRectF(28, 66, 182, 86), 6);
    drawReading(p, glass);

    drawLedColumn(p, 230, 76, 23, 6.5,
                  {{QStringLiteral("ALM"), kLedRed},
                   {QStringLiteral("TRP"), kLedRed},
                   {QStringLiteral("FAN"), kLedGreen},
                   {QStringLiteral("FAIL"), kLedAmber}});

    // Sensor row: which sensor the display shows (the first one here).
    const double spacing = 168.0 / sensors;
    for (int i = 0; i < sensors; ++i) {
        const QPointF c(36 + spacing * (i + 0.5) - 10, 170);
        drawLed(p, c, 4.5, kLedGreen, i == 0);
        p.setFont(sansFont(11, true));
        p.setPen(kFaceText);
        p.drawText(QRectF(c.x() + 8, c.y() - 9, 30, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("T%1").arg(i + 1));
    }
    p.setFont(sansFont(13, true));
    p.setPen(kFaceDim);
    p.drawText(QRectF(222, 160, 56, 20), Qt::AlignCenter, QStringLiteral("°C"));

    drawKeyRow(p, 30, 196, 52, 34, 12);

    p.setFont(sansFont(10));
    p.setPen(kFaceDim);
    p.drawText(QRectF(face.left(), 244, face.width(), 28), Qt::AlignCenter,
               QStringLiteral("PROTEÇÃO TÉRMICA  ·  %1 SENSORES").arg(sensors));
}

}  // namespace

void drawRelayRva(QPainter &p)
{
    drawSquareRelay(p, QStringLiteral("RVA"), 3);
}

void drawRelayRvb(QPainter &p)
{
    drawSquareRelay(p, QStringLiteral("RVB"), 4);
}

void drawRelayRvc(QPainter &p)
{
    const QRectF face = drawCase(p, QRectF(4, 4, 292, 412));
    drawHeader(p, face, QStringLiteral("RVC"));

    // The program draws its own display here: keep it one flat colour.
    const QRectF glass = drawDisplayFrame(p, QRectF(28, 64, 244, 130), 10);
    p.setPen(Qt::NoPen);
    p.setBrush(kDisplayBlank);
    p.drawRect(glass);

    drawLedColumn(p, 46, 216, 24, 8,
                  {{QStringLiteral("ALM"), kLedRed},
                   {QStringLiteral("TRP"), kLedRed},
                   {QStringLiteral("FAN1"), kLedGreen},
                   {QStringLiteral("FAN2"), kLedGreen},
                   {QStringLiteral("FAIL"), kLedAmber},
                   {QStringLiteral("COM"), kLedGreen}});

    // Printed legend: nine sensors in two cooling groups.
    const QRectF legend(130, 206, 140, 140);
    p.setPen(QPen(QColor(0x3a, 0x3e, 0x44), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(legend, 5, 5);
    p.setFont(sansFont(11, true));
    p.setPen(kFaceDim);
    p.drawText(QRectF(legend.left(), legend.top() + 4, legend.width(), 18), Qt::AlignCenter,
               QStringLiteral("9 SENSORES"));
    for (int i = 0; i < 9; ++i) {
        const QRectF cell(legend.left() + 12 + (i % 3) * 40, legend.top() + 28 + (i / 3) * 26, 36, 20);
        p.setPen(QPen(QColor(0x4a, 0x4f, 0x56), 1.2));
        p.setBrush(QColor(0x22, 0x25, 0x29));
        p.drawRoundedRect(cell, 3, 3);
        drawCentredText(p, cell, QStringLiteral("T%1").arg(i + 1), sansFont(11, true), kFaceText);
    }
    p.setFont(sansFont(10, true));
    p.setPen(kAccent);
    p.drawText(QRectF(legend.left(), legend.bottom() - 32, legend.width(), 28), Qt::AlignCenter,
               QStringLiteral("GR1  ·  GR2"));

    drawKeyRow(p, 28, 356, 52, 34, 12);
}

}  // namespace imagegen
