// SPDX-License-Identifier: GPL-3.0-or-later
#include "Registro_Temperatura.h"

#include "Arquivo_Texto.h"

namespace {

// Left-aligned in `width` characters, longer text kept whole.
QByteArray esquerda(const QByteArray &s, int width)
{
    // Fields are padded, never cut, so an oversized value pushes every later field to the right.
    return s.size() >= width ? s : s + QByteArray(width - s.size(), ' ');
}

} // namespace

QByteArray Registro_Temperatura(int address, int registry, int value, double timestamp)
{
    // For example, address 2, register 100 and value 250 give "A2  ,R100 ,V250  ,T", followed by
    // the time stamp padded to 18 characters.
    return "A" + esquerda(QByteArray::number(address), 3) + ",R" + esquerda(QByteArray::number(registry), 4) +
           ",V" + esquerda(QByteArray::number(value), 5) + ",T" +
           esquerda(Texto_Real(timestamp, Forma_Real::Fixa_Ponto).toLatin1(), 18);
}
