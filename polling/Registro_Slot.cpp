// SPDX-License-Identifier: GPL-3.0-or-later
#include "Registro_Slot.h"

#include "Defaut_Setup.h"
#include "Diagnostico.h"
#include "Estado_Scan.h"
#include "Evento_Diario.h"
#include "Defaut_Setup.h"
#include "Log_Comunicacao.h"
#include "Modelos.h"
#include "Rele.h"

#include <algorithm>
#include <cstdio>

// A hypothetical worked case: with Fim_Slots_Site() at 130 and a cap of 100, Modbus TCP returns
// 100, while RS-485 or a site-file Firebase read returns 130.
int Fim_Leitura_Via(const QString &via)
{
    // The site's slots; a gateway's image holds the first TOTAL_SCAN_EQUIPAMENTO
    // of them. A site from the site file is read over Firebase relay by relay,
    // each from its own node, so every slot.
    const int fim = Fim_Slots_Site();
    // Only TCP, and Firebase without a site file, are capped to the gateway's image; COM_RS485 and
    // any other string get every slot of the site.
    const bool imagem = via == COM_TCP || (via == COM_Firebase && !Site_Definido());
    return imagem ? std::min(fim, TOTAL_SCAN_EQUIPAMENTO) : fim;
}

bool Slot_Lido_Pela_Via(int n, const QString &via)
{
    // The bounds are tested first, so Registro_Da_Leitura is only reached for an n inside the
    // road's range.
    return n >= 0 && n < Fim_Leitura_Via(via) && Registro_Da_Leitura(n) != nullptr;
}

void Traco_Slot(const char *cor, const char *oque, int n, const ReadSlot &r, const QString &msg, const int *valor)
{
    // A null `valor` picks the line without "= value"; both formats end with the colour reset.
    if (valor)
        std::printf("%s%s [%d] R%d %s = %d\033[0m\n", cor, oque, n, r.Registry, qPrintable(msg), *valor);
    else
        std::printf("%s%s [%d] R%d %s\033[0m\n", cor, oque, n, r.Registry, qPrintable(msg));
}

bool Slot_Habilitado(int n)
{
    // Each check of a switched-off slot clears its write flag, so a write queued there never goes
    // out.
    if (Read_Registro_RS485.enabled(n))
        return true;
    Write_Registro_RS485.modify(n, [](WriteSlot &w) { w.Flag = false; });
    return false;
}

namespace {

// Registra_Leitura with the register number its temperature record carries.
bool registra(Log_Comunicacao &log, int n, std::optional<int> valor, int endereco, double stamp,
              std::atomic<std::uint64_t> &msgError, int registro)
{
    // The slot is copied before setValue, so the trace and the record use the address and message
    // it held when the read came in.
    const ReadSlot r = Read_Registro_RS485.get(n);
    if (valor) {
        Read_Registro_RS485.setValue(n, *valor);
        log.marcaLeituraSlot(n, stamp);
        if (log.eventos)
            log.eventos->leitura(n, *valor, stamp);
        if (log.leituraBoa)
            log.leituraBoa(n, *valor, r.Address, stamp);
        log.Stamp_Log_Status(QStringLiteral("Read"), n, stamp);
        Traco_Slot("\033[0;32m", "Read", n, r, r.Msg, &*valor);
        // A record that cannot be stored is announced by the log itself; the
        // reading still counts as answered.
        log.GravaLogDados(n, r.Address, registro, *valor, stamp);
        // The relay's counter gets 0 for an answer and 1 for a failure, keyed by `endereco`.
        log.Atualiza_Msg_RX_Error(endereco, 0);
        return true;
    }
    ++msgError;
    Traco_Slot("\033[1;31m", "Error", n, r, r.Msg, nullptr);
    log.Stamp_Log_Status(QStringLiteral("Error"), n, stamp);
    log.Atualiza_Msg_RX_Error(endereco, 1);
    return false;
}

} // namespace

bool Registra_Leitura(Log_Comunicacao &log, int n, std::optional<int> valor, int endereco, double stamp,
                      std::atomic<std::uint64_t> &msgError)
{
    // The number the request went out with.
    return registra(log, n, valor, endereco, stamp, msgError, Read_Registro_RS485.get(n).Registry);
}

int Deslocamento_Registros(int device, int inicioRegistro)
{
    // Example: a relay with numeracaoPropria and selector 0 gives 1; the same relay with selector
    // 1 gives 0, as does any relay without it.
    return modeloRele(device).numeracaoPropria && inicioRegistro == 0 ? 1 : 0;
}

int Registro_Do_Rele(int n, int inicioRegistro)
{
    const Modelo_Rele *m = modeloDoIndice(n);
    const RegistroModelo *q = Registro_Da_Leitura(n);
    if (!m || !q)
        return Read_Registro_RS485.get(n).Registry;
    const std::vector<int> atuais = Registros_Atuais(m->device);
    // The index of the quantity within its model's table; `q` must point into
    // Registros_Modelo(device), and at() throws if Registros_Atuais is shorter.
    const std::size_t pos = static_cast<std::size_t>(q - Registros_Modelo(m->device).data());
    // Example: a current number of 200 with a shift of 1 records register 201.
    return atuais.at(pos) + Deslocamento_Registros(m->device, inicioRegistro);
}

void Registra_Escrita(Log_Comunicacao &log, int n, const WriteSlot &w, bool ok, double stamp)
{
    const ReadSlot r = Read_Registro_RS485.get(n);
    if (ok) {
        log.Stamp_Log_Status(QStringLiteral("Write"), n, stamp, w.Value);
        Traco_Slot("\033[0;36m", "Write", n, r, w.Msg, &w.Value);
        Write_Registro_RS485.modify(n, [&](WriteSlot &s) {
            // A newer request queued during the write stays pending.
            if (s.Value == w.Value && s.Retry == w.Retry) {
                s.Flag = false;
                s.Retry = 0;
            }
        });
        ++Diag::Scan;
    } else {
        ++Diag::Error;
        Write_Registro_RS485.modify(n, [](WriteSlot &s) {
            // Example: Retry 2 survives two failures (2, 1, 0), and the third failure drops the
            // request.
            if (s.Retry > 0)
                --s.Retry;
            else
                s.Flag = false;
        });
        Traco_Slot("\033[1;31m", "Write error", n, r, w.Msg, nullptr);
        log.Stamp_Log_Status(QStringLiteral("Error"), n, stamp);
    }
}

bool Registra_Leitura_Gateway(Log_Comunicacao &log, int n, std::optional<int> valor, int endereco, double stamp,
                              std::atomic<std::uint64_t> &msgError)
{
    if (endereco != Eddress_Show.load())
        Eddress_Show = endereco;
    // The register number follows the settings' numbering selector, just as a relay started over
    // RS-485 does.
    const int registro = Registro_Do_Rele(n, log.config().Get_Inicio_Registro());
    const bool ok = registra(log, n, valor, endereco, stamp, msgError, registro);
    // The refresh is asked for after a failed read too.
    log.Set_Atualiza_Tela(endereco);
    return ok;
}
