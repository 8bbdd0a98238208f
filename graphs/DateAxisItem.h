// SPDX-License-Identifier: GPL-3.0-or-later
// DateAxisItem: the time axis of every plot (live and history). Ticks fall on
// whole local-calendar boundaries chosen from the visible span, thinned to what
// fits the axis, and labels follow the tick spacing. Positions are seconds since
// 1970-01-01 00:00 UTC.
#pragma once

#include <qcustomplot.h>

#include <QLocale>
#include <QString>
#include <QVector>

class DateAxisItem : public QCPAxisTicker {
public:
    // One tick level: the spacing in seconds and where the ticks go. `propria`:
    // the span is too short for calendar ticks; the plain number ticker decides.
    struct Nivel {
        double spacing = 0;
        QVector<double> ticks;
        bool propria = false;
    };

    // `axis` gives the length in pixels the labels have to share (may be null: 400 px).
    explicit DateAxisItem(QCPAxis *axis = nullptr);

    // Where the ticks go for the range [minVal, maxVal] on an axis `size` pixels long.
    Nivel tickValues(double minVal, double maxVal, int size);
    // One label per value, in the format the spacing calls for; month names
    // in the language of `locale` ("dez/02" in Portuguese).
    static QStringList tickStrings(const QVector<double> &values, double spacing, const QLocale &locale = QLocale());

    void generate(const QCPRange &range, const QLocale &locale, QChar formatChar, int precision,
                  QVector<double> &ticks, QVector<double> *subTicks, QVector<QString> *tickLabels) override;

    static constexpr int _pxLabelWidth = 80;

private:
    int comprimento() const;

    QCPAxis *axis_;
    double _LastminVal = 0;
    double _LastmaxVal = 0;
};
