// SPDX-License-Identifier: GPL-3.0-or-later
// The update formats on any bytes: the manifest, the tar archive and the
// version text. Byte 0 picks the parser (low 2 bits), the rest is its input.
// Whatever the bytes, nothing reads outside them, and what is accepted
// keeps its promises: archive paths that cannot leave the program's folder,
// a manifest file name without a folder and a 64-byte signature.
#include "Manifesto_Atualizacao.h"
#include "Pacote_Tar.h"
#include "Versao_Programa.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1));
    switch (data[0] & 3) {
    case 0: {
        const Pacote_Lido lido = Le_Pacote_Tar(bytes);
        for (const Entrada_Pacote &e : lido.entradas)
            if (lido.problema.isEmpty() && (!Caminho_Relativo_Seguro(e.caminho) || (e.pasta && !e.dados.isEmpty())))
                std::abort();
        break;
    }
    case 1: {
        const auto m = Le_Manifesto(bytes);
        if (const auto *v = std::get_if<Manifesto_Atualizacao>(&m)) {
            if (v->arquivo.contains(QLatin1Char('/')) || v->arquivo.contains(QStringLiteral(".."))
                || v->assinatura.size() != 64 || v->tamanho < 1 || !Le_Versao(v->versao))
                std::abort();
        }
        break;
    }
    default: {
        const QString texto = QString::fromUtf8(bytes);
        const auto v = Le_Versao(texto);
        // A version equals itself and is never newer than itself.
        if (v && (Compara_Versoes(*v, *v) != 0 || Versao_Mais_Nova(texto, texto)))
            std::abort();
        break;
    }
    }
    return 0;
}
