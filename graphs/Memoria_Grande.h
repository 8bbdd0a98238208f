// SPDX-License-Identifier: GPL-3.0-or-later
// Memoria_Grande: blocks of tens of megabytes filled at once (months of a
// history's series, a year's summary buckets, the summary file read back).
// Touched page by page, each 4 KiB page costs a fault, and on some machines
// the faults cost more than the work that fills the pages: such a block is
// asked for in 2 MB pages and its pages are mapped in one call, where the
// system offers either (elsewhere they fault in as before). No Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace memoria_grande {

// Below this a block faults in as it is touched: the calls would cost more.
constexpr std::size_t MINIMO = 1 << 20;

inline void aconselha(const void *inicio, std::size_t bytes, int conselho, std::uintptr_t alinhamento)
{
    const auto de = (reinterpret_cast<std::uintptr_t>(inicio) + alinhamento - 1) & ~(alinhamento - 1);
    const auto ate = (reinterpret_cast<std::uintptr_t>(inicio) + bytes) & ~(alinhamento - 1);
    if (ate > de)
        ::madvise(reinterpret_cast<void *>(de), ate - de, conselho);   // a refusal changes nothing
}

inline std::uintptr_t pagina() { return static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)); }

} // namespace memoria_grande

// `reservados` bytes from `inicio`, of which the first `usados` are written next.
inline void Prepara_Escrita(const void *inicio, std::size_t reservados, std::size_t usados)
{
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
    if (usados < memoria_grande::MINIMO)
        return;
    memoria_grande::aconselha(inicio, reservados, MADV_HUGEPAGE, std::uintptr_t{2} << 20);
    memoria_grande::aconselha(inicio, usados, MADV_POPULATE_WRITE, memoria_grande::pagina());
}

// A read-only mapping of a file that is read whole next.
inline void Prepara_Leitura(const void *inicio, std::size_t bytes)
{
#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif
    if (bytes >= memoria_grande::MINIMO)
        memoria_grande::aconselha(inicio, bytes, MADV_POPULATE_READ, memoria_grande::pagina());
}
