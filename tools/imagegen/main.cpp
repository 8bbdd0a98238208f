// SPDX-License-Identifier: GPL-3.0-or-later
// calvetra-imagegen OUTDIR: draws every picture the program loads from
// Imagem/ and writes them, with images.qrc, into OUTDIR. The GIF copy of the
// logo is made from the PNG by generate.sh.
#include "Drawing.h"
#include "Images.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

#include <cstdio>

namespace imagegen {

// Each entry gives the output file name, the pixel size, the design width the draw function works
// in, whether the picture is opaque, and the draw function. Both rendering and images.qrc read
// this one list, so a picture added here is drawn and also listed as a resource.
const std::vector<ImageEntry> &catalogue()
{
    // A function-local static, built on the first call and kept for the rest of the run, so the
    // returned reference stays valid.
    static const std::vector<ImageEntry> entries = {
        {QStringLiteral("RVA.png"), {300, 300}, 300, false, drawRelayRva},
        {QStringLiteral("RVB.png"), {300, 300}, 300, false, drawRelayRvb},
        {QStringLiteral("RVC.png"), {300, 420}, 300, false, drawRelayRvc},
        {QStringLiteral("advancedsettings.png"), {150, 150}, 128, false, drawAdvancedSettings},
        {QStringLiteral("monitor.png"), {150, 150}, 128, false, drawMonitor},
        {QStringLiteral("cross-circle.png"), {128, 128}, 128, false, drawCrossCircle},
        {QStringLiteral("global-icon-13145.jpg"), {128, 128}, 128, true, drawGlobe},
        {QStringLiteral("options-icon.png"), {128, 128}, 128, false, drawOptions},
        {QStringLiteral("play-icon.png"), {128, 128}, 128, false, drawPlay},
        {QStringLiteral("pause.png"), {128, 128}, 128, false, drawPause},
        {QStringLiteral("stop-icon.png"), {128, 128}, 128, false, drawStop},
        {QStringLiteral("128.png"), {128, 128}, 128, false, drawSerialPort},
        {QStringLiteral("Error.png"), {290, 140}, 290, false, drawError},
        {QStringLiteral("warning.png"), {128, 128}, 128, false, drawWarning},
        {QStringLiteral("warning3.png"), {128, 128}, 128, false, drawWarningAlt},
        {QStringLiteral("disk.png"), {128, 128}, 128, false, drawDisk},
        {QStringLiteral("folder.png"), {128, 128}, 128, false, drawFolder},
        {QStringLiteral("document-export.png"), {128, 128}, 128, false, drawDocumentExport},
        {QStringLiteral("printer.png"), {128, 128}, 128, false, drawPrinter},
        {QStringLiteral("diagram-icon.png"), {128, 128}, 128, false, drawLineChart},
        {QStringLiteral("statistic-icon.png"), {128, 128}, 128, false, drawBarChart},
        {QStringLiteral("Mapa-icon.png"), {128, 128}, 128, false, drawRegisterTable},
        {QStringLiteral("temperature-icon-png-11090.png"), {128, 128}, 128, false, drawThermometer},
        {QStringLiteral("ventilador.png"), {128, 128}, 128, false, drawFan},
        {QStringLiteral("led_on.png"), {24, 24}, 24, false, drawLedOn},
        {QStringLiteral("led_of.png"), {24, 24}, 24, false, drawLedOff},
        {QStringLiteral("logo_vellomar7.png"), {256, 256}, 256, false, drawLogo},
        {QStringLiteral("vellomar_01.png"), {300, 90}, 300, false, drawBanner},
    };
    return entries;
}

// Files that are listed in images.qrc but never rendered or checked here; main only writes their
// names.
const std::vector<QString> &convertedFiles()
{
    static const std::vector<QString> files = {QStringLiteral("logo_vellomar7.gif")};
    return files;
}

}  // namespace imagegen

namespace {

// Draws one entry at its pixel size. Only the width sets the scale, and the same factor applies to
// both axes.
QImage render(const imagegen::ImageEntry &e)
{
    QImage img(e.size, QImage::Format_ARGB32_Premultiplied);
    // Opaque entries start on white, so nothing transparent reaches a format without alpha; the
    // rest start fully transparent.
    img.fill(e.opaque ? Qt::white : Qt::transparent);
    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // For RVC.png the width is 300 and the design is 300, so the scale is 1 and the 420-pixel
    // height leaves the drawing extra room below.
    const double scale = e.size.width() / e.design;
    p.scale(scale, scale);
    e.draw(p);
    // The painter must finish before the image is converted or returned, because it still draws
    // into img.
    p.end();
    // Opaque images lose their alpha channel here; the .jpg entry is the only one marked opaque.
    return e.opaque ? img.convertToFormat(QImage::Format_RGB32) : img;
}

// Writes the resource list that names every catalogue file and then every converted file; false if
// opening or writing the file fails.
bool writeQrc(const QDir &dir)
{
    QFile f(dir.filePath(QStringLiteral("images.qrc")));
    // Truncate makes a rerun replace the old list rather than append to it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&f);
    // With the prefix "/Imagem", each file is found as :/Imagem/NAME.
    out << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/Imagem\">\n";
    for (const auto &e : imagegen::catalogue())
        out << "    <file>" << e.name << "</file>\n";
    for (const QString &name : imagegen::convertedFiles())
        out << "    <file>" << name << "</file>\n";
    out << "</qresource>\n</RCC>\n";
    // Flushing first means a failed write shows up in f.error() before it is checked.
    out.flush();
    return f.error() == QFile::NoError;
}

}  // namespace

int main(int argc, char **argv)
{
    // Uses the offscreen platform unless the caller chose one, so the tool runs without a display.
    // This must happen before QGuiApplication is built, because that reads the variable.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QStringList args = app.arguments();
    // The program name plus exactly one OUTDIR argument; bad usage exits with 2 and every other
    // failure with 1.
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: calvetra-imagegen OUTDIR\n");
        return 2;
    }
    const QDir dir(args.at(1));
    // Creates OUTDIR and any missing parents; it also succeeds when the directory already exists.
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "calvetra-imagegen: cannot create %s\n", qPrintable(args.at(1)));
        return 1;
    }

    // Another face would change every picture's text: refuse rather than draw it.
    const QFontInfo font(imagegen::sansFont(12));
    // QFontInfo reports the family that was actually resolved, not the one requested, so a
    // fallback face is caught here.
    if (font.family() != QLatin1String("DejaVu Sans")) {
        std::fprintf(stderr, "calvetra-imagegen: font DejaVu Sans not found (got %s)\n", qPrintable(font.family()));
        return 1;
    }

    for (const auto &e : imagegen::catalogue()) {
        const QImage img = render(e);
        // The suffix alone picks the format: .jpg files are saved at quality 92, and every other
        // file as PNG at Qt's default quality (-1).
        const bool jpeg = e.name.endsWith(QLatin1String(".jpg"));
        if (!img.save(dir.filePath(e.name), jpeg ? "JPG" : "PNG", jpeg ? 92 : -1)) {
            std::fprintf(stderr, "calvetra-imagegen: cannot write %s\n", qPrintable(e.name));
            // The first failed save stops the run, so images.qrc is not rewritten.
            return 1;
        }
        // One line per saved file, for example "RVC.png 300x420".
        std::printf("%s %dx%d\n", qPrintable(e.name), img.width(), img.height());
    }
    // Written only after every picture has been saved.
    if (!writeQrc(dir)) {
        std::fprintf(stderr, "calvetra-imagegen: cannot write images.qrc\n");
        return 1;
    }
    return 0;
}
