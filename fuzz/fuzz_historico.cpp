// SPDX-License-Identifier: GPL-3.0-or-later
// The history plot's log reader on arbitrary bytes: never reads past them,
// stops only at line ends, and gives only finite samples of known sensors.
// The same bytes with a blank put before every line (which leaves the tokens
// as they were, and takes every line past the reader's quick paths for the
// writer's own layout) must give exactly the same samples.
#include "Leitor_Historico.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

namespace {

using Amostras = std::vector<std::tuple<int, std::uint64_t, std::uint64_t>>;

std::uint64_t bits(double d)
{
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

Resultado_Leitura le(const char *bytes, std::size_t size, const Formato_Historico &f, Amostras &amostras)
{
    return Le_Historico(bytes, size, f, [&amostras](int sensor, double t, double y) {
        if (sensor < 0 || sensor >= 9 || !std::isfinite(t) || !std::isfinite(y))
            std::abort();
        amostras.emplace_back(sensor, bits(t), bits(y));
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Formato_Historico f;
    f.sensores = 9;
    for (int n = 0; n < 9; ++n)
        f.registros[static_cast<std::size_t>(n)] = n < 4 ? 29 + n : 100 + n;
    f.tempOffset = size % 2 ? 1000 : 0;
    const char *bytes = reinterpret_cast<const char *>(data);
    Amostras amostras;
    const Resultado_Leitura r = le(bytes, size, f, amostras);
    if (r.consumidos > size || (r.consumidos > 0 && bytes[r.consumidos - 1] != '\n' && !r.malformado))
        std::abort();

    std::vector<char> comBranco;
    comBranco.reserve(size * 2 + 1);
    comBranco.push_back(' ');
    for (std::size_t i = 0; i < size; ++i) {
        comBranco.push_back(bytes[i]);
        if (bytes[i] == '\n')
            comBranco.push_back(' ');
    }
    Amostras geral;
    const Resultado_Leitura g = le(comBranco.data(), comBranco.size(), f, geral);
    if (geral != amostras || g.malformado != r.malformado || g.linhas != r.linhas ||
        g.linhaMalformada != r.linhaMalformada)
        std::abort();
    return 0;
}
