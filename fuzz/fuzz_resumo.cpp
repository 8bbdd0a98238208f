// SPDX-License-Identifier: GPL-3.0-or-later
// The summary file reader on arbitrary bytes: never reads past them and
// accepts only a summary it would write back byte for byte. The input is
// tried as it is and with a good checksum put at its end, so the fuzzer gets
// past the checksum into the header, the buckets and the index.
#include "Formato_Resumo.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void confere(const char *bytes, std::size_t size)
{
    Resumo r;
    if (Le_Resumo(bytes, size, r) != Falha_Resumo::Nenhuma)
        return;
    if (Grava_Resumo(r) != std::string(bytes, size))
        std::abort();
    for (const auto &nivel : r.niveis)
        for (int s = r.sensores; s < 9; ++s)
            if (!nivel[static_cast<std::size_t>(s)].empty())
                std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    confere(bytes, size);
    std::string selado(bytes, size);
    const std::uint64_t soma = Soma_Resumo(selado.data(), selado.size());
    selado.append(reinterpret_cast<const char *>(&soma), sizeof soma);
    confere(selado.data(), selado.size());
    return 0;
}
