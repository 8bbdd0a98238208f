// SPDX-License-Identifier: GPL-3.0-or-later
#include "Arquivo_Texto.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <charconv>
#include <cmath>

namespace {

// Every line of a text, empty ones included; text after the last line feed dropped.
QStringList cortaLinhas(const QString &buffer)
{
    // A carriage return is dropped only right before a line feed, and the inicio check keeps an
    // empty line from looking before its start: "a\r\nb\n\nc" gives "a", "b" and "", with "c"
    // dropped.
    QStringList linhas;
    int inicio = 0;
    for (int i = 0; i < buffer.size(); ++i) {
        if (buffer.at(i) != QLatin1Char('\n'))
            continue;
        int fim = i;
        if (fim > inicio && buffer.at(fim - 1) == QLatin1Char('\r'))
            --fim;
        linhas.append(buffer.mid(inicio, fim - inicio));
        inicio = i + 1;
    }
    return linhas;
}

// The whole text of a file, or nothing when it is not a readable regular file
// of a sensible size.
std::optional<QString> leTexto(const QString &arquivo)
{
    // The size is checked from the file information first; the read then asks for one byte past
    // the limit, so a file that grew after that check is still refused.
    const QFileInfo info(arquivo);
    if (!info.isFile() || info.size() > TAMANHO_MAXIMO_ARQUIVO)
        return std::nullopt;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.read(TAMANHO_MAXIMO_ARQUIVO + 1);
    if (f.error() != QFileDevice::NoError || bytes.size() > TAMANHO_MAXIMO_ARQUIVO)
        return std::nullopt;
    return QString::fromLocal8Bit(bytes);
}

} // namespace

QStringList Read_Config_Save(const QString &buffer)
{
    QStringList linhas = cortaLinhas(buffer);
    // Removes every empty line; null and empty strings compare equal here.
    linhas.removeAll(QString());
    return linhas;
}

QStringList Read_Conf_Salva(const QString &arquivo)
{
    const std::optional<QString> texto = leTexto(arquivo);
    return texto ? Read_Config_Save(*texto) : QStringList();
}

QList<QPair<QString, QString>> Chaves_Conf(const QString &arquivo)
{
    QList<QPair<QString, QString>> pares;
    for (const QString &linha : Read_Conf_Salva(arquivo)) {
        // Only the first '=' splits, so "a=b=c" gives "a" and "b=c"; a line with no '=' (-1) or
        // starting with '=' (0) is skipped.
        const int igual = linha.indexOf(QLatin1Char('='));
        if (igual > 0)
            pares.append({linha.left(igual).trimmed(), linha.mid(igual + 1).trimmed()});
    }
    return pares;
}

std::optional<QString> Problema_Arquivo_Texto(const QString &arquivo)
{
    const QFileInfo info(arquivo);
    // A missing file is not a problem, but a dangling symbolic link is: it fails the next check as
    // not a regular file.
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    if (!info.isFile())
        return QStringLiteral("não é um arquivo comum");
    if (info.size() > TAMANHO_MAXIMO_ARQUIVO)
        return QStringLiteral("tem %1 bytes, mais que o limite de %2").arg(info.size()).arg(TAMANHO_MAXIMO_ARQUIVO);
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("não pode ser lido (%1)").arg(f.errorString());
    const QByteArray bytes = f.read(TAMANHO_MAXIMO_ARQUIVO + 1);
    if (f.error() != QFileDevice::NoError)
        return QStringLiteral("não pode ser lido (%1)").arg(f.errorString());
    if (bytes.size() > TAMANHO_MAXIMO_ARQUIVO)
        return QStringLiteral("tem mais que o limite de %1 bytes").arg(TAMANHO_MAXIMO_ARQUIVO);
    // Text files of ours hold printable text, tabs and line ends only.
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\n' && c != '\r' && c != '\t') || u == 0x7F)
            return QStringLiteral("não é texto (byte 0x%1)").arg(u, 2, 16, QLatin1Char('0'));
    }
    return std::nullopt;
}

QStringList Linhas_Arquivo(const QString &arquivo)
{
    const std::optional<QString> texto = leTexto(arquivo);
    if (!texto)
        return QStringList();
    QStringList linhas = cortaLinhas(*texto);
    // A last line whose line end an editor stripped is still a line.
    const int resto = texto->lastIndexOf(QLatin1Char('\n')) + 1;
    if (resto < texto->size()) {
        QString ultima = texto->mid(resto);
        if (ultima.endsWith(QLatin1Char('\r')))
            ultima.chop(1);
        linhas.append(ultima);
    }
    return linhas;
}

bool Grava_Linhas(const QString &arquivo, const QStringList &linhas)
{
    // QSaveFile writes beside the target and replaces it only on commit; cancelWriting after a
    // short write leaves the old file untouched.
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Joined with no separator, since each line already carries its line end.
    const QByteArray bytes = linhas.join(QString()).toLocal8Bit();
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

std::optional<int> Converte_Inteiro(const QString &texto)
{
    bool ok = false;
    // Decimal only, so "0x10" is refused; a value outside int also fails.
    const int v = texto.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<double> Converte_Real(const QString &texto)
{
    bool ok = false;
    const double v = texto.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

QString Texto_Real(double valor, Forma_Real forma)
{
    QString t;
    // to_chars without a precision writes the shortest fixed digits that read back the same
    // double; infinities and NaN take the general branch.
    if (forma == Forma_Real::Fixa_Ponto && std::isfinite(valor)) {
        char buf[400];   // the fixed notation of any double fits
        const auto r = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::fixed);
        t = QString::fromLatin1(buf, static_cast<int>(r.ptr - buf));
    } else {
        t = QString::number(valor, 'g', QLocale::FloatingPointShortest);
    }
    // ".0" is added only to a finite result with no point and no exponent: 1.7e9 in Fixa_Ponto
    // gives "1700000000.0", while "1e-05" stays as it is.
    if (forma != Forma_Real::Geral && std::isfinite(valor) && !t.contains(QLatin1Char('.')) &&
        !t.contains(QLatin1Char('e')))
        t += QStringLiteral(".0");
    return t;
}
