// SPDX-License-Identifier: GPL-3.0-or-later
// The history plot's log reader on arbitrary bytes: never reads past them,
// stops only at line ends, and gives only finite samples of known sensors.
#include "Leitor_Historico.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Formato_Historico f;
    f.sensores = 9;
    for (int n = 0; n < 9; ++n)
        f.registros[static_cast<std::size_t>(n)] = n < 4 ? 29 + n : 100 + n;
    f.tempOffset = size % 2 ? 1000 : 0;
    const char *bytes = reinterpret_cast<const char *>(data);
    const Resultado_Leitura r = Le_Historico(bytes, size, f, [](int sensor, double t, double y) {
        if (sensor < 0 || sensor >= 9 || !std::isfinite(t) || !std::isfinite(y))
            std::abort();
    });
    if (r.consumidos > size || (r.consumidos > 0 && bytes[r.consumidos - 1] != '\n' && !r.malformado))
        std::abort();
    return 0;
}
