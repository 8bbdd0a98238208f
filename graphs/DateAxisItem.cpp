// SPDX-License-Identifier: GPL-3.0-or-later
#include "DateAxisItem.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>

namespace {

// Outside years 1..9999 the local-time conversion is not trusted (and a double
// that does not fit time_t must never reach it).
constexpr double MENOR = -62135596800.0;
constexpr double MAIOR = 253402300799.0;

std::optional<std::tm> local(double t)
{
    if (!std::isfinite(t) || t < MENOR || t > MAIOR)
        return std::nullopt;
    const std::time_t s = static_cast<std::time_t>(std::floor(t));
    std::tm tm{};
    if (!localtime_r(&s, &tm))
        return std::nullopt;
    return tm;
}

// Back from a local wall-clock time (fields may run over; mktime carries them).
double posicao(std::tm tm)
{
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm));
}

// Wall-clock stepping: each candidate is normalised by mktime, so 25 h days and
// 23 h days come out as whole local days.
template <class Passo>
QVector<double> percorre(std::tm c, double ate, Passo passo)
{
    QVector<double> ticks;
    // The rows below the year row give at most 61 candidates; the cap only
    // keeps a failing mktime (-1 every time) from looping.
    for (int i = 0; i < 1000; ++i) {
        passo(c);
        c.tm_isdst = -1;
        // mktime normalises c too: a wall-clock time skipped by a daylight-saving
        // change becomes the next valid one, and stepping goes on from there.
        const double p = static_cast<double>(std::mktime(&c));
        if (!(p < ate))
            break;
        if (ticks.isEmpty() || p > ticks.last())
            ticks << p;
    }
    return ticks;
}

} // namespace

DateAxisItem::DateAxisItem(QCPAxis *axis) : axis_(axis) {}

int DateAxisItem::comprimento() const
{
    if (axis_ && axis_->axisRect()) {
        const QRect r = axis_->axisRect()->rect();
        return axis_->orientation() == Qt::Horizontal ? r.width() : r.height();
    }
    return 400;
}

DateAxisItem::Nivel DateAxisItem::tickValues(double minVal, double maxVal, int size)
{
    const int maxMajSteps = size / _pxLabelWidth;

    std::optional<std::tm> dt1 = local(minVal), dt2 = local(maxVal);
    if (!dt1 || !dt2) {
        std::puts("limite exedido");
        minVal = _LastminVal;
        maxVal = _LastmaxVal;
        dt1 = local(minVal);
        dt2 = local(maxVal);
    }
    const double dx = maxVal - minVal;
    _LastminVal = minVal;
    _LastmaxVal = maxVal;

    Nivel n;
    std::tm c = *dt1;
    if (dx > 63072001) {
        n.spacing = 31622400;
        for (int y = dt1->tm_year + 1; y <= dt2->tm_year - 1; ++y) {
            std::tm a{};
            a.tm_year = y;
            a.tm_mday = 1;
            n.ticks << posicao(a);
        }
    } else if (dx > 5270400) {
        n.spacing = 2678400;
        c.tm_mday = 1;
        c.tm_hour = c.tm_min = c.tm_sec = 0;
        c.tm_mday += 31;
        c.tm_isdst = -1;
        std::mktime(&c);
        while (posicao(c) < maxVal) {
            c.tm_mday = 1;
            n.ticks << posicao(c);
            c.tm_mday += 31;
            c.tm_isdst = -1;
            std::mktime(&c);
        }
    } else if (dx > 172800) {
        n.spacing = 86400;
        c.tm_hour = c.tm_min = c.tm_sec = 0;
        n.ticks = percorre(c, maxVal, [](std::tm &t) { t.tm_mday += 1; });
    } else if (dx > 7200) {
        n.spacing = 3600;
        c.tm_min = c.tm_sec = 0;
        n.ticks = percorre(c, maxVal, [](std::tm &t) { t.tm_hour += 1; });
    } else if (dx > 1200) {
        n.spacing = 600;
        c.tm_min -= c.tm_min % 10;
        c.tm_sec = 0;
        n.ticks = percorre(c, maxVal, [](std::tm &t) { t.tm_min += 10; });
    } else if (dx > 120) {
        n.spacing = 60;
        c.tm_sec = 0;
        n.ticks = percorre(c, maxVal, [](std::tm &t) { t.tm_min += 1; });
    } else if (dx > 20) {
        n.spacing = 10;
        c.tm_sec -= c.tm_sec % 10;
        n.ticks = percorre(c, maxVal, [](std::tm &t) { t.tm_sec += 10; });
    } else if (dx > 2) {
        n.spacing = 1;
        const double fim = std::trunc(maxVal);
        for (double s = std::trunc(minVal); s < fim; s += 1)
            n.ticks << s;
    } else {
        n.propria = true;
        return n;
    }

    // Thinning: every k-th tick from the first.
    if (maxMajSteps > 0 && n.ticks.size() > maxMajSteps) {
        const int k = (n.ticks.size() + maxMajSteps - 1) / maxMajSteps;
        QVector<double> ficam;
        for (int i = 0; i < n.ticks.size(); i += k)
            ficam << n.ticks[i];
        n.ticks = ficam;
    } else if (maxMajSteps == 0 && !n.ticks.isEmpty()) {
        // No room for even one label: the first tick only.
        n.ticks.resize(1);
    }
    return n;
}

QStringList DateAxisItem::tickStrings(const QVector<double> &values, double spacing, const QLocale &locale)
{
    QStringList labels;
    const char *formato = spacing >= 31622400 ? "%Y"
                          : spacing >= 2678400 ? "%Y %b"
                          : spacing >= 86400   ? "%b/%d"
                          : spacing >= 3600    ? "%b/%d-%Hh"
                          : spacing >= 60      ? "%H:%M"
                          : spacing >= 1       ? "%H:%M:%S"
                                               : nullptr;
    for (double v : values) {
        const std::optional<std::tm> tm = local(v);
        if (!tm) {
            labels << QString();
        } else if (!formato) {
            const long micro = std::lround((v - std::floor(v)) * 1e6) % 1000000;
            labels << QStringLiteral("[+%1ms]").arg(micro, 6, 10, QLatin1Char('0'));
        } else {
            // strftime names months in the C library's language: the name is
            // the locale's, without the abbreviation's dot ("dez.").
            QString mes = locale.monthName(tm->tm_mon + 1, QLocale::ShortFormat);
            if (mes.endsWith(QLatin1Char('.')))
                mes.chop(1);
            const QByteArray f = QString::fromLatin1(formato).replace(QStringLiteral("%b"), mes).toUtf8();
            char texto[64];
            const std::size_t n = std::strftime(texto, sizeof texto, f.constData(), &*tm);
            labels << QString::fromUtf8(texto, static_cast<int>(n));
        }
    }
    return labels;
}

void DateAxisItem::generate(const QCPRange &range, const QLocale &locale, QChar formatChar, int precision,
                            QVector<double> &ticks, QVector<double> *subTicks, QVector<QString> *tickLabels)
{
    Nivel n = tickValues(range.lower, range.upper, comprimento());
    double spacing = n.spacing;
    if (n.propria) {
        QCPAxisTicker::generate(range, locale, formatChar, precision, ticks, subTicks, nullptr);
        spacing = getTickStep(range);
    } else {
        ticks = n.ticks;
        if (subTicks)
            subTicks->clear();
    }
    if (tickLabels)
        *tickLabels = tickStrings(ticks, spacing, locale).toVector();
}
