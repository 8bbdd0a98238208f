// SPDX-License-Identifier: GPL-3.0-or-later
#include "Pacote_Tar.h"

#include <QSet>
#include <QStringList>

#include <cstring>

namespace {

constexpr int BLOCO = 512;
constexpr int MAXIMO_ENTRADAS = 10000;

// Stops at the first NUL or after n bytes, so a field that fills its whole width without a
// terminator is taken whole.
QByteArray campo(const char *p, int n)
{
    int len = 0;
    while (len < n && p[len] != '\0')
        ++len;
    return QByteArray(p, len);
}

// An octal field (blanks and NULs around it allowed); nothing when it is not one.
std::optional<qint64> octal(const char *p, int n)
{
    // Leading spaces are skipped, then octal digits are read, and after them only spaces or NULs
    // may follow; "0000644\0" gives 420. Refusing a value above 2^40 before multiplying keeps v *
    // 8 within qint64.
    qint64 v = 0;
    int i = 0;
    while (i < n && p[i] == ' ')
        ++i;
    bool algum = false;
    for (; i < n && p[i] >= '0' && p[i] <= '7'; ++i) {
        if (v > (qint64(1) << 40))
            return std::nullopt;
        v = v * 8 + (p[i] - '0');
        algum = true;
    }
    for (; i < n; ++i)
        if (p[i] != ' ' && p[i] != '\0')
            return std::nullopt;
    return algum ? std::optional<qint64>(v) : std::nullopt;
}

bool somaConfere(const char *h)
{
    // The stored sum is octal, 8 bytes at offset 148. While summing, those 8 bytes count as spaces
    // (8 × 32 = 256), as the tar format defines the checksum.
    const auto gravada = octal(h + 148, 8);
    if (!gravada)
        return false;
    qint64 soma = 0;
    for (int i = 0; i < BLOCO; ++i)
        soma += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(h[i]);
    return soma == *gravada;
}

bool blocoVazio(const char *h)
{
    for (int i = 0; i < BLOCO; ++i)
        if (h[i] != '\0')
            return false;
    return true;
}

Pacote_Lido recusa(const QString &porque)
{
    Pacote_Lido r;
    r.problema = porque;
    return r;
}

} // namespace

bool Caminho_Relativo_Seguro(const QString &caminho)
{
    // A leading slash, a backslash or a NUL is refused outright. Splitting on '/' then catches
    // "a//b", a trailing slash and "." or ".." pieces, so "bin/../x" is refused.
    if (caminho.isEmpty() || caminho.startsWith(QLatin1Char('/')) || caminho.contains(QLatin1Char('\\'))
        || caminho.contains(QChar(0)))
        return false;
    for (const QString &peca : caminho.split(QLatin1Char('/'))) {
        if (peca.isEmpty() || peca == QLatin1String(".") || peca == QLatin1String(".."))
            return false;
    }
    return true;
}

Pacote_Lido Le_Pacote_Tar(const QByteArray &bytes)
{
    Pacote_Lido lido;
    QSet<QString> vistos;
    qint64 pos = 0;
    const qint64 total = bytes.size();
    while (true) {
        if (pos + BLOCO > total) {
            // A tar ends with zero blocks; running out without one is a truncated archive.
            return recusa(QStringLiteral("o pacote termina no meio de um cabeçalho"));
        }
        const char *h = bytes.constData() + pos;
        // The first all-zero block ends the archive, and nothing after it is read.
        if (blocoVazio(h))
            break;
        if (!somaConfere(h))
            return recusa(QStringLiteral("cabeçalho com soma de verificação errada"));
        // The count is tested before the entry is added, so at most 10000 entries are accepted.
        if (lido.entradas.size() >= MAXIMO_ENTRADAS)
            return recusa(QStringLiteral("entradas demais"));

        QByteArray nome = campo(h, 100);
        // Only a POSIX header has a name prefix there (GNU tar keeps times in it).
        if (std::memcmp(h + 257, "ustar\0", 6) == 0) {
            const QByteArray prefixo = campo(h + 345, 155);
            if (!prefixo.isEmpty())
                nome = prefixo + '/' + nome;
        }
        const char tipo = h[156];
        // The size at 124 and the mode at 100 must both be octal, even for a folder, whose size is
        // then ignored.
        const auto tamanho = octal(h + 124, 12);
        const auto modo = octal(h + 100, 8);
        if (!tamanho || !modo)
            return recusa(QStringLiteral("cabeçalho ilegível"));
        const QString caminhoBruto = QString::fromUtf8(nome);

        Entrada_Pacote e;
        // '0' or NUL is a plain file, '5' a folder, and '1' and '2' are hard and symbolic links;
        // every other type is refused.
        if (tipo == '0' || tipo == '\0') {
            e.pasta = false;
        } else if (tipo == '5') {
            e.pasta = true;
        } else if (tipo == '1' || tipo == '2') {
            return recusa(QStringLiteral("a entrada \"%1\" é um link").arg(caminhoBruto));
        } else {
            return recusa(QStringLiteral("a entrada \"%1\" é de um tipo não aceito (%2)")
                              .arg(caminhoBruto, QString(QLatin1Char(tipo))));
        }
        // Folders are written with a trailing slash.
        QString caminho = caminhoBruto;
        // "bin/" becomes "bin", then leading "./" pieces are dropped, so "./bin/x" and "bin/x"
        // count as the same entry in the duplicate check below.
        while (e.pasta && caminho.endsWith(QLatin1Char('/')))
            caminho.chop(1);
        while (caminho.startsWith(QLatin1String("./")))
            caminho.remove(0, 2);
        if (!Caminho_Relativo_Seguro(caminho))
            return recusa(QStringLiteral("a entrada \"%1\" sai da pasta do programa").arg(caminhoBruto));
        if (vistos.contains(caminho))
            return recusa(QStringLiteral("a entrada \"%1\" aparece duas vezes").arg(caminhoBruto));
        vistos.insert(caminho);

        pos += BLOCO;
        const qint64 corpo = e.pasta ? 0 : *tamanho;
        // Written as a subtraction so that a huge size cannot overflow pos + corpo.
        if (corpo > total - pos)
            return recusa(QStringLiteral("o pacote termina no meio de \"%1\"").arg(caminhoBruto));
        e.caminho = caminho;
        // 0100 is the owner's execute bit: mode 0755 gives true, 0644 gives false.
        e.executavel = (*modo & 0100) != 0;
        e.dados = bytes.mid(pos, corpo);
        // Bodies are padded to whole blocks: a 1000-byte body advances pos by 1024, a 512-byte
        // body by 512, and an empty one by 0.
        pos += (corpo + BLOCO - 1) / BLOCO * BLOCO;
        lido.entradas.push_back(std::move(e));
    }
    // An archive that holds only the end block has nothing to install and is refused.
    if (lido.entradas.isEmpty())
        return recusa(QStringLiteral("o pacote está vazio"));
    return lido;
}
