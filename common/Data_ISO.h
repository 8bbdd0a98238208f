// SPDX-License-Identifier: GPL-3.0-or-later
// A time written without the date formatter, for texts made once per record.
#pragma once

#include <QtGlobal>

// `ms` (milliseconds since 1970-01-01 00:00, with no time zone applied) as
// "yyyy-MM-ddTHH:mm:ss.zzz" in `b` (23 characters, no terminator), in the
// proleptic Gregorian calendar, for the years 1970 to 9999; false outside
// them, `b` untouched.
inline bool Escreve_Data_ISO(char *b, qint64 ms)
{
    constexpr qint64 kDia = 24 * 3600 * 1000;
    if (ms < 0)
        return false;
    const qint64 dias = ms / kDia, noDia = ms % kDia;
    // Days since 1970-01-01 to the civil date.
    const qint64 z = dias + 719468, era = z / 146097, doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1), m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const qint64 y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    if (y > 9999)
        return false;
    const auto poe = [b](int pos, qint64 v, int digitos) {
        for (int i = digitos - 1; i >= 0; --i, v /= 10)
            b[pos + i] = static_cast<char>('0' + v % 10);
    };
    poe(0, y, 4);
    b[4] = '-';
    poe(5, m, 2);
    b[7] = '-';
    poe(8, d, 2);
    b[10] = 'T';
    poe(11, noDia / 3600000, 2);
    b[13] = ':';
    poe(14, noDia / 60000 % 60, 2);
    b[16] = ':';
    poe(17, noDia / 1000 % 60, 2);
    b[19] = '.';
    poe(20, noDia % 1000, 3);
    return true;
}
