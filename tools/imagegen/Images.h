// SPDX-License-Identifier: GPL-3.0-or-later
// Every picture the program loads from Imagem/, and the functions that draw them.
#pragma once

#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>

#include <vector>

namespace imagegen {

using DrawFunction = void (*)(QPainter &);

struct ImageEntry {
    QString name;     // file name inside Imagem/
    QSize size;       // pixels written
    double design;    // width of the drawing's own coordinate box (scaled to size)
    bool opaque;      // drawn over white (JPEG) instead of transparency
    DrawFunction draw;
};

// All images, in the order they are written.
const std::vector<ImageEntry> &catalogue();

// Files made from the generated ones by generate.sh (Qt cannot write GIF).
const std::vector<QString> &convertedFiles();

// Icons, drawn in a 128x128 box.
void drawAdvancedSettings(QPainter &p);
void drawMonitor(QPainter &p);
void drawCrossCircle(QPainter &p);
void drawGlobe(QPainter &p);
void drawOptions(QPainter &p);
void drawPlay(QPainter &p);
void drawPause(QPainter &p);
void drawStop(QPainter &p);
void drawSerialPort(QPainter &p);
void drawWarning(QPainter &p);
void drawWarningAlt(QPainter &p);
void drawDisk(QPainter &p);
void drawFolder(QPainter &p);
void drawDocumentExport(QPainter &p);
void drawPrinter(QPainter &p);
void drawLineChart(QPainter &p);
void drawBarChart(QPainter &p);
void drawRegisterTable(QPainter &p);
void drawThermometer(QPainter &p);
void drawFan(QPainter &p);

// The error picture, 290x140.
void drawError(QPainter &p);

// Indicator LEDs, 24x24.
void drawLedOn(QPainter &p);
void drawLedOff(QPainter &p);

// Relay fronts: RVA and RVB 300x300, RVC 300x420.
void drawRelayRva(QPainter &p);
void drawRelayRvb(QPainter &p);
void drawRelayRvc(QPainter &p);

// Brand: the square logo (256x256) and the About banner (300x90).
void drawLogo(QPainter &p);
void drawBanner(QPainter &p);
// The logo mark fitted into box (used on the relay fronts too).
void drawBrandMark(QPainter &p, const QRectF &box);

}  // namespace imagegen
