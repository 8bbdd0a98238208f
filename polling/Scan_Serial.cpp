// SPDX-License-Identifier: GPL-3.0-or-later
#include "Scan_Serial.h"

#include "Clock.h"
#include "Log_Comunicacao.h"
#include "Diagnostico.h"
#include "Estado_Scan.h"
#include "Evento_Diario.h"
#include "Modelo_Rele.h"
#include "Modelos.h"
#include "Registro_Slot.h"
#include "Rele.h"

#include <algorithm>
#include <cstdio>

namespace {
// The relay's name as the operator gave it (its model code by default).
QString nomeDoRele(int device)
{
    const Rele *r = releOuNada(device);
    return r ? r->nome : QString::fromLatin1(modeloRele(device).code);
}
} // namespace

Scan_Serial::Scan_Serial(Barramento_Serial &bus, Log_Comunicacao &log, std::function<bool()> ativo)
    : bus_(bus), log_(log), ativo_(std::move(ativo)),
      identidade_(
          [this](const Identidade_Rele::Leitura &l, bool aceita) {
              Registra_Leitura(log_, l.n, aceita ? l.valor : std::nullopt, l.endereco, l.quando, Msg_Error);
              // The request is counted with its answer, so the relay's on-line
              // count never sees requests whose answers are still held.
              log_.Set_Atualiza_Tela(l.endereco);
          },
          [this](int device, int endereco, bool estranho, const QString &porque) {
              const QString texto = estranho ? QStringLiteral("%1: dispositivo não reconhecido no endereço %2 (%3)")
                                                   .arg(nomeDoRele(device))
                                                   .arg(endereco)
                                                   .arg(porque)
                                             : QStringLiteral("%1: dispositivo reconhecido no endereço %2")
                                                   .arg(nomeDoRele(device))
                                                   .arg(endereco);
              log_.avisa(texto);
              if (log_.eventos)
                  log_.eventos->identidade(device, endereco, estranho, texto, calvetra::now());
          })
{
}

bool Scan_Serial::Scan_Eddress_Serial()
{
    Retry_write = 3;
    // No relay yet: the first read of the scan switches the bus to its slot's
    // own address, so it never goes to an address a window applied meanwhile.
    Eddress_Show = 255;
    const double passo = 0.001;
    Delay_Config = 0.0;
    const double periodo = bus_.periodo();
    religacao_ = std::make_unique<Religacao>(bus_.nome(), Religacao::encaminha(aoAviso),
                                             Religacao::encaminha(aoLigacao));
    ligado_ = abre();
    if (!ligado_ && aoFalhaAbertura)
        aoFalhaAbertura();

    while (ativo_()) {
        if (!ligado_) {
            // Waiting for the line: short sleeps, so Stop and a device that
            // appears are both noticed at once.
            const double espera = religacao_->esperaAteTentar(bus_.marca());
            if (espera > 0.0) {
                calvetra::sleepFor(std::min(espera, 0.1));
                continue;
            }
            ligado_ = abre();
            if (!ligado_)
                continue;
        }
        const double inicio = calvetra::now();
        if (inicio - Delay_Config > periodo) {
            Delay_Config = inicio;
            Scan_Equipamentos_Serial();
        } else {
            Scan_Equipamentos_Write_Serial();
        }
        // Pace the loop: sleep, never spin.
        do {
            calvetra::sleepFor(passo);
        } while (calvetra::now() - inicio < passo);
    }
    if (ligado_)
        bus_.fecha();
    std::fflush(stdout);
    return true;
}

bool Scan_Serial::abre()
{
    const QString marca = bus_.marca();
    if (!bus_.conect_Serial()) {
        religacao_->falhou(bus_.motivoConexao(), marca);
        return false;
    }
    religacao_->abriu();
    identidade_.esquece();   // whatever answers on this line proves itself first
    falhasSeguidas_ = 0;
    Eddress_Show = 255;   // a fresh line: switch to the next slot's relay
    Delay_Config = 0.0;   // and read at once
    return true;
}

bool Scan_Serial::verificaLigacao()
{
    ++falhasSeguidas_;
    QString why;
    if (!religacao_ || !ligado_ || !bus_.ligacaoPerdida(falhasSeguidas_, &why))
        return false;
    bus_.fecha();
    ligado_ = false;
    identidade_.esquece();
    religacao_->perdeu(why, bus_.marca());
    return true;
}

std::vector<double> Scan_Serial::recuperacoes() const
{
    return religacao_ ? religacao_->recuperacoes() : std::vector<double>();
}

void Scan_Serial::Scan_Equipamentos_Serial()
{
    const double inicio = calvetra::now();
    Ciclo_Medido medida(log_);
    // However the cycle ends, the readings it holds are settled.
    struct Decide {
        Identidade_Rele &identidade;
        ~Decide() { identidade.decide(); }
    } decide{identidade_};
    Scan_Equipamentos_Write_Serial();
    lidos_.clear();
    const double stamp = calvetra::now();

    // Every slot of every relay of the site, in slot order.
    const int fim = Fim_Slots_Site();
    for (int n = 0; n < fim; ++n) {
        if (linhaPerdida())
            return;   // lost during a write: the loop reopens the line
        if (!Slot_Habilitado(n))
            continue;
        // A slot that names no quantity of its relay has nothing to read.
        if (!Registro_Da_Leitura(n))
            continue;

        // Writes first: a pending write anywhere goes before this read.
        const int pendente = Write_Registro_RS485.primeiroPendente(0, fim);
        if (pendente >= 0) {
            lidos_.clear();   // a block read before the write may hold the old value
            Write_Registro_RS485.modify(pendente, [](WriteSlot &w) { --w.Retry; });
            Scan_Equipamentos_Write_Serial();
            calvetra::sleepFor(0.5);
            Eddress_Show = 255;
        }

        const bool escritaPendente = Write_Registro_RS485.flag(n);
        if (!escritaPendente) {
            // Its request is counted when its reading is settled.
            lerSlot(n);
            if (linhaPerdida()) {
                log_.Set_Atualiza_Tela(Eddress_Show.load());
                return;   // the line is gone: no more time-outs this cycle
            }
        } else if (Retry_write.load() == 0) {
            Write_Registro_RS485.modify(n, [](WriteSlot &w) { w.Flag = false; });
            const ReadSlot r = Read_Registro_RS485.get(n);
            Traco_Slot("\033[1;33m", "Cancel", n, r, Write_Registro_RS485.get(n).Msg, nullptr);
            log_.Stamp_Log_Status(QStringLiteral("Error"), n, stamp);
            log_.Set_Atualiza_Tela(Eddress_Show.load());
        } else {
            --Retry_write;
            return;   // the next cycle starts with a write pass
        }

        if (!ativo_())
            return;
    }
    identidade_.decide();
    ++ciclos;
    medida.termina();
    if (aoFimDoCiclo)
        aoFimDoCiclo(calvetra::now() - inicio);
}

bool Scan_Serial::lerSlot(int n)
{
    const ReadSlot r = Read_Registro_RS485.get(n);
    if (r.Address != Eddress_Show.load()) {
        bus_.config_Address_Read(r.Address, r.InterDevice);
        Eddress_Show = r.Address;
    }
    double stamp = 0.0;
    std::optional<int> lido;
    if (std::optional<std::optional<int>> doBloco = leDoBloco(n, r, stamp)) {
        lido = *doBloco;
    } else {
        calvetra::sleepFor(r.Sleep);
        int valor = 0;
        const bool ok = bus_.readHoldingRegistersSingle(r.Registry, valor);
        if (ok)
            lido = valor;
        // Stamped when the relay answered, not when the cycle began: a cycle
        // with time-outs lasts long.
        stamp = calvetra::now();
        aposPedido(ok);
    }
    // Stored, logged and counted once the relay's identity is settled; a
    // record that cannot be stored is announced by the log (once per change)
    // and never costs the bus a failure pause.
    identidade_.guarda({n, lido, Eddress_Show.load(), stamp});
    return lido.has_value();
}

void Scan_Serial::aposPedido(bool ok)
{
    if (ok) {
        falhasSeguidas_ = 0;
        if (religacao_)
            religacao_->respondeu();
    } else if (!verificaLigacao()) {
        // The line is still there: drain it before the next request (a line
        // that is gone is reopened instead, without pause or clean-up read).
        calvetra::sleepFor(1.0);
        bus_.Limpa_Buffer();
    }
}

std::optional<std::optional<int>> Scan_Serial::leDoBloco(int n, const ReadSlot &r, double &quando)
{
    if (!leituraEmBloco || umPorVez_.count(r.Address))
        return std::nullopt;
    if (enderecoBlocos_ != r.Address) {
        lidos_.clear();
        enderecoBlocos_ = r.Address;
    }
    auto achado = lidos_.find(r.Registry);
    if (achado == lidos_.end()) {
        // The blocks of every register this relay's slots read.
        std::vector<int> registros;
        const Rele *rele = releDoSlot(n);
        for (int k = rele ? rele->base : n; k < (rele ? rele->fim() : n + 1); ++k) {
            if (!Slot_Habilitado(k) || !Registro_Da_Leitura(k))
                continue;
            const ReadSlot s = Read_Registro_RS485.get(k);
            if (s.Address == r.Address)
                registros.push_back(s.Registry);
        }
        registros.push_back(r.Registry);
        Bloco_Leitura bloco{r.Registry, 1};
        for (const Bloco_Leitura &b : Agrupa_Blocos(registros))
            if (b.contem(r.Registry))
                bloco = b;

        calvetra::sleepFor(r.Sleep);
        int excecao = 0;
        const std::optional<std::vector<int>> valores =
            bus_.readHoldingRegistersBlock(bloco.primeiro, bloco.quantidade, excecao);
        const double agora = calvetra::now();
        if (!valores && excecao >= 1 && excecao <= 3) {
            // The relay does not take this block (function, address range or
            // quantity): from now on it is read a register at a time.
            umPorVez_.insert(r.Address);
            lidos_.clear();
            const Rele *rele = releDoSlot(n);
            log_.avisa(QStringLiteral("%1 (endereço %2) recusou a leitura em bloco (exceção %3): lido um registro por vez")
                           .arg(rele ? rele->nome : QStringLiteral("?"))
                           .arg(r.Address)
                           .arg(excecao));
            return std::nullopt;
        }
        const bool ok = valores && static_cast<int>(valores->size()) == bloco.quantidade;
        for (int i = 0; i < bloco.quantidade; ++i) {
            Lido l;
            l.quando = agora;
            // 65535 is no reading, as in a read of one register.
            const int v = ok ? (*valores)[static_cast<std::size_t>(i)] : 65535;
            if (v >= 0 && v < 65535)
                l.valor = v;
            lidos_[bloco.primeiro + i] = l;
        }
        aposPedido(ok);
        achado = lidos_.find(r.Registry);
    }
    quando = achado->second.quando;
    return achado->second.valor;
}

void Scan_Serial::Scan_Equipamentos_Write_Serial()
{
    const double stamp = calvetra::now();
    const int fim = Fim_Slots_Site();
    for (int n = 0; n < fim; ++n) {
        WriteSlot w = Write_Registro_RS485.get(n);
        if (w.Flag) {
            Eddress_Show = w.Address;
            bus_.config_Address_Write(w.Address);
            // The request may have been dropped meanwhile; take the latest value.
            w = Write_Registro_RS485.get(n);
            if (w.Flag) {
                const bool ok = bus_.WriteSingleRegister(w.Registry, w.Value);
                Registra_Escrita(log_, n, w, ok, stamp);
                if (!ok) {
                    if (verificaLigacao())
                        return;   // the write stays pending for the reopened line
                    calvetra::sleepFor(1.0);
                }
            }
        }
        if (!ativo_())
            return;
    }
}
