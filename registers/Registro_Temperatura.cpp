// SPDX-License-Identifier: GPL-3.0-or-later
#include "Registro_Temperatura.h"

#include <charconv>

namespace {

// Left-aligned in `width` characters, longer text kept whole.
QByteArray esquerda(const QByteArray &s, int width)
{
    return s.size() >= width ? s : s + QByteArray(width - s.size(), ' ');
}

} // namespace

QByteArray Texto_Tempo(double t)
{
    char buf[400];   // fixed notation of any double fits
    const auto r = std::to_chars(buf, buf + sizeof buf, t, std::chars_format::fixed);   // shortest round trip
    QByteArray s(buf, static_cast<int>(r.ptr - buf));
    if (!s.contains('.') && !s.contains('e') && !s.contains('n') && !s.contains('i'))
        s += ".0";
    return s;
}

QByteArray Registro_Temperatura(int address, int registry, int value, double timestamp)
{
    return "A" + esquerda(QByteArray::number(address), 3) + ",R" + esquerda(QByteArray::number(registry), 4) +
           ",V" + esquerda(QByteArray::number(value), 5) + ",T" + esquerda(Texto_Tempo(timestamp), 18);
}
