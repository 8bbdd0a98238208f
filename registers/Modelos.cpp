// SPDX-License-Identifier: GPL-3.0-or-later
#include "Modelos.h"

#include "Arquivo_Texto.h"
#include "Eq_01_RVA.h"
#include "Eq_02_RVB.h"
#include "Eq_03_RVC.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <map>
#include <mutex>

const char *const ANSI_RESET = "\033[0m";

namespace {


// Each group yields `sensores` entries, or one for a single quantity, with slot and register
// numbers stepped by k. For example, a group "ATA_S%1" with sensores 3, leitura 10 and registro 40
// gives ATA_S1, ATA_S2 and ATA_S3 at read slots 10, 11 and 12 and registers 40, 41 and 42.
std::vector<RegistroModelo> expande(const Modelo_Rele &mapa)
{
    std::vector<RegistroModelo> regs;
    for (std::size_t g = 0; g < mapa.nGrupos; ++g) {
        const GrupoRegistros &grupo = mapa.grupos[g];
        const int n = grupo.sensores > 0 ? grupo.sensores : 1;
        for (int k = 0; k < n; ++k) {
            auto texto = [&](const char *modelo) {
                QString t = QString::fromUtf8(modelo);
                // Only per-sensor groups fill "%1"; a single quantity's text is taken exactly as
                // written.
                return grupo.sensores > 0 ? t.arg(k + 1) : t;
            };
            RegistroModelo r;
            r.nome = texto(grupo.nome);
            r.leitura = grupo.leitura + k;
            r.escrita = grupo.escrita + k;
            r.registro = grupo.registro + k;
            r.rotulo = texto(grupo.rotulo);
            r.temDescricao = grupo.descricao != nullptr;
            if (r.temDescricao)
                r.descricao = texto(grupo.descricao).leftJustified(mapa.larguraDescricao, QLatin1Char(' '));
            r.setup = grupo.setup;
            r.valorInicial = grupo.valorInicial;
            r.escrito = grupo.escrito;
            r.textoEscrita = grupo.textoEscrita;
            regs.push_back(r);
        }
    }
    return regs;
}

// Current register numbers of every model, by id, guarded by their own lock
// (never held while the slot tables' lock is taken).
struct Registros {
    std::mutex m;
    std::map<int, std::vector<int>> atuais;
    // Seeds every model registered at the moment of first use with its built-in numbers, in
    // Registros_Modelo order.
    Registros()
    {
        for (const Modelo_Rele *m : todosModelos())
            atuais[m->device] = embutidos(m->device);
    }
    std::vector<int> &de(int device)
    {
        auto it = atuais.find(device);
        // An id without an entry uses the entry of the model that modeloRele gives for it, which
        // is RVA for an unknown id.
        return it != atuais.end() ? it->second : atuais[modeloRele(device).device];
    }
    static std::vector<int> embutidos(int device)
    {
        std::vector<int> v;
        for (const RegistroModelo &r : Registros_Modelo(device))
            v.push_back(r.registro);
        return v;
    }
};

Registros &registros()
{
    static Registros r;
    return r;
}

// Position in Registros_Modelo of the quantity read at slot `leitura` of the model, or -1.
int posicaoDaLeitura(int device, int leitura)
{
    // `leitura` is a slot of the model's own description, not of a particular relay; the first
    // quantity with that read slot is returned.
    const std::vector<RegistroModelo> &regs = Registros_Modelo(device);
    for (std::size_t i = 0; i < regs.size(); ++i)
        if (regs[i].leitura == leitura)
            return static_cast<int>(i);
    return -1;
}

// The relay `device` names: its own, or the standard site's relay of that model.
const Rele &releDe(int device)
{
    const Rele *r = releOuNada(device);
    // An id that is no site relay resolves to the standard relay of its model, which may be one
    // kept outside the site.
    return r ? *r : Rele_Padrao(modeloRele(device).device);
}

template <class F>
void paraCadaLeitura(int device, F &&f)
{
    const Rele &r = releDe(device);
    // Covers the relay's whole slot range [base, fim()), whether or not a slot belongs to a
    // quantity of the map.
    Read_Registro_RS485.modifyRange(r.base, r.fim(), [&f](int, ReadSlot &s) { f(s); });
}

} // namespace

// ---------------------------------------------------------------- map data
const std::vector<RegistroModelo> &Registros_Modelo(int device)
{
    // Built once, from the models registered before the first use.
    static const std::vector<std::pair<int, std::vector<RegistroModelo>>> todos = [] {
        std::vector<std::pair<int, std::vector<RegistroModelo>>> t;
        for (const Modelo_Rele *m : todosModelos())
            t.emplace_back(m->device, expande(*m));
        return t;
    }();
    // Unknown ids resolve to RVA here, and a model registered after the table was built is not in
    // it, so it gets the first model's table.
    const int id = modeloRele(device).device;
    for (const auto &par : todos)
        if (par.first == id)
            return par.second;
    return todos.front().second;
}

const RegistroModelo *Registro_Da_Leitura(int leitura)
{
    const Rele *r = releDoSlot(leitura);
    if (!r)
        return nullptr;
    const int device = r->modelo->device;
    // Converts the relay's slot to the model's own numbering. For example, a relay at base 300 of
    // a model whose base is 100 maps slot 305 to model slot 105.
    const int pos = posicaoDaLeitura(device, leitura - r->base + r->modelo->base);
    return pos < 0 ? nullptr : &Registros_Modelo(device)[static_cast<std::size_t>(pos)];
}

QString Texto_Console(int device, const RegistroModelo &r, bool escrita)
{
    // The colour prefix and the reset are added outside the padding, so the escape sequences do
    // not count toward the 40-character column.
    const QString visivel = QStringLiteral(" %1 %2 - %3")
                                .arg(escrita ? QStringLiteral("Write") : QStringLiteral("Read"),
                                     QString::fromLatin1(modeloRele(device).code), r.rotulo);
    return QString::fromLatin1(modeloRele(device).cor) + visivel.leftJustified(LARGURA_TEXTO_CONSOLE)
           + QString::fromLatin1(ANSI_RESET);
}

// ---------------------------------------------------------------- register numbers
std::vector<int> Registros_Atuais(int device)
{
    Registros &r = registros();
    // The lock is held only while the vector is copied out, so callers never work under it.
    std::lock_guard<std::mutex> g(r.m);
    return r.de(device);
}

void Restaura_Registros(int device)
{
    Registros &r = registros();
    // The built-in numbers are computed before the lock is taken, so the lock covers only the
    // assignment.
    std::vector<int> embutidos = Registros::embutidos(device);
    std::lock_guard<std::mutex> g(r.m);
    r.de(device) = std::move(embutidos);
}

void Aplica_Registros_Modelo(int device, int offset)
{
    const Rele &rele = releDe(device);
    const std::vector<RegistroModelo> &regs = Registros_Modelo(device);
    // Index i of this copy belongs to regs[i], because both follow the Registros_Modelo order.
    const std::vector<int> atuais = Registros_Atuais(device);
    for (std::size_t i = 0; i < regs.size(); ++i) {
        const int numero = atuais[i] + offset;
        // rele.slot shifts the model's slot to this relay's slot, so each relay of a model gets
        // the same numbers in its own range.
        Read_Registro_RS485.modify(rele.slot(regs[i].leitura), [numero](ReadSlot &s) { s.Registry = numero; });
        Write_Registro_RS485.modify(rele.slot(regs[i].escrita), [numero](WriteSlot &s) { s.Registry = numero; });
    }
}

// ---------------------------------------------------------------- slot operations
void Habilita_Leitura_Modelo(int device, bool enable)
{
    paraCadaLeitura(device, [enable](ReadSlot &s) { s.Enable = enable; });
}

void Configura_Endereco_Modelo(int device, int address)
{
    const Rele &r = releDe(device);
    Read_Registro_RS485.modifyRange(r.base, r.fim(), [address](int, ReadSlot &s) { s.Address = address; });
    Write_Registro_RS485.modifyRange(r.base, r.fim(), [address](int, WriteSlot &s) { s.Address = address; });
}

void Configura_Valores_Iniciais_Modelo(int device)
{
    const Rele &rele = releDe(device);
    // Every slot in the range is zeroed first, so any slot that no quantity claims ends at 0.
    paraCadaLeitura(device, [](ReadSlot &s) { s.Value = 0; });
    for (const RegistroModelo &r : Registros_Modelo(device))
        Read_Registro_RS485.setValue(rele.slot(r.leitura), r.valorInicial);
}

void Configura_Sleep_Modelo(int device, double seconds)
{
    paraCadaLeitura(device, [seconds](ReadSlot &s) { s.Sleep = seconds; });
}

void Configura_InterDevice_Modelo(int device, double seconds)
{
    paraCadaLeitura(device, [seconds](ReadSlot &s) { s.InterDevice = seconds; });
}

void Configura_TimeOut_Modelo(int device, double seconds)
{
    paraCadaLeitura(device, [seconds](ReadSlot &s) { s.TimeOut = seconds; });
}

void Configura_Textos_Modelo(int device)
{
    const Rele &rele = releDe(device);
    for (const RegistroModelo &r : Registros_Modelo(device)) {
        const QString leitura = Texto_Console(device, r, false);
        // The lambda runs inside modify, so the captured references are still valid. Without a
        // description, MsgLog and Setup keep whatever the slot had.
        Read_Registro_RS485.modify(rele.slot(r.leitura), [&](ReadSlot &s) {
            s.Msg = leitura;
            if (r.temDescricao) {
                s.MsgLog = r.descricao;
                s.Setup = r.setup;
            }
        });
        if (r.textoEscrita) {
            const QString escrita = Texto_Console(device, r, true);
            Write_Registro_RS485.modify(rele.slot(r.escrita), [&](WriteSlot &s) { s.Msg = escrita; });
        }
    }
}

void Configura_Endereco_Equipamento()
{
    // Each site relay gets its own configured address (r->endereco), applied over its own slot
    // range.
    for (const Rele *r : Site_Reles())
        Configura_Endereco_Modelo(r->id, r->endereco);
}

void Configura_Valores_Iniciais()
{
    for (const Rele *r : Site_Reles())
        Configura_Valores_Iniciais_Modelo(r->id);
}

// ---------------------------------------------------------------- register address files
QString Arquivo_Address(int device)
{
    const Modelo_Rele &mapa = modeloRele(device);
    // An empty path means the model has no address file; every caller tests for emptiness.
    if (!mapa.arquivo)
        return QString();
    return QString::fromLatin1(DIR_ADDRESS_REG) + QLatin1Char('/') + QString::fromLatin1(mapa.arquivo);
}

QStringList List_Setup_Address(int device)
{
    const Modelo_Rele &mapa = modeloRele(device);
    const std::vector<int> atuais = Registros_Atuais(device);
    QStringList linhas;
    for (std::size_t k = 0; k < mapa.nOrdemArquivo; ++k) {
        // Lines follow ordemArquivo; an entry whose slot is no quantity of the map produces no
        // line, so the file can be shorter than nOrdemArquivo.
        const int pos = posicaoDaLeitura(device, mapa.ordemArquivo[k]);
        if (pos >= 0)
            linhas.append(QString::number(atuais[static_cast<std::size_t>(pos)]) + FIM_DE_LINHA);
    }
    return linhas;
}

bool Write_Address_Reg(int device)
{
    const QString arquivo = Arquivo_Address(device);
    if (arquivo.isEmpty())
        return false;
    return Grava_Linhas(arquivo, List_Setup_Address(device));
}

void Configura_Comunicacao_Adrres(int device)
{
    const Modelo_Rele &mapa = modeloRele(device);
    const QString arquivo = Arquivo_Address(device);
    if (arquivo.isEmpty())
        return;
    const QStringList linhas = Read_Conf_Salva(arquivo);
    // The numbers start from the built-in ones, not the current ones, so any quantity the file
    // does not set reverts to its built-in number.
    std::vector<int> atuais = Registros::embutidos(device);
    // Reading stops at the shorter of the file order and the file's lines.
    for (std::size_t k = 0; k < mapa.nOrdemArquivo && k < static_cast<std::size_t>(linhas.size()); ++k) {
        const std::optional<int> numero = Converte_Inteiro(linhas.at(static_cast<int>(k)));
        // A register number outside 0..65535 cannot be sent: keep the built-in one.
        if (!numero || *numero < 0 || *numero > 65535)
            continue;
        const int pos = posicaoDaLeitura(device, mapa.ordemArquivo[k]);
        if (pos >= 0)
            atuais[static_cast<std::size_t>(pos)] = *numero;
    }
    Registros &r = registros();
    std::lock_guard<std::mutex> g(r.m);
    r.de(device) = std::move(atuais);
}

void Init_Dir_Memoria(int device)
{
    const QString arquivo = Arquivo_Address(device);
    if (arquivo.isEmpty())
        return;
    // mkpath also succeeds when the folder already exists; a failure is only printed and the steps
    // below still run.
    if (!QDir().mkpath(QString::fromLatin1(DIR_ADDRESS_REG)))
        std::printf("Address_Reg: diretório não pode ser criado\n");
    if (!QFileInfo::exists(arquivo)) {
        // The built-in numbers are in force; a file that cannot be written leaves them so.
        Restaura_Registros(device);
        if (!Write_Address_Reg(device))
            std::printf("%s: arquivo não pode ser gravado\n", qPrintable(arquivo));
    } else {
        Configura_Comunicacao_Adrres(device);
    }
    // Flushes the printf messages above so they show at once.
    std::fflush(stdout);
}

// ---------------------------------------------------------------- start-up
void Inicializa_Modelo(int device)
{
    // The file's numbers must be in force before Aplica_Registros_Modelo copies them into the
    // slots.
    Init_Dir_Memoria(device);
    // Every model's slots carry their register numbers from the start, without
    // offset; starting a device over RS-485 re-applies them with its offset.
    Aplica_Registros_Modelo(device, 0);
    Configura_Textos_Modelo(device);
}

void Inicializa_Modelos()
{
    // This runs once per site relay, so a model with several relays has its address file handled
    // again for each of them.
    for (const Rele *r : Site_Reles())
        Inicializa_Modelo(r->id);
}
