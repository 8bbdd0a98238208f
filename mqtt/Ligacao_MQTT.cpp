// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ligacao_MQTT.h"

#include "Clock.h"
#include "Modelo_Rele.h"
#include "Port_Com_RS485.h"
#include "Sinais_Status.h"

#include <QDir>

#include <atomic>

namespace {
// The publisher in force (null: none), for the poll engine's hooks.
std::shared_ptr<Publicador_MQTT> g_destino;
} // namespace

// The path is relative to the process's working directory at the time of the call, so changing
// directory later moves the queue.
QString Ligacao_MQTT::arquivoFilaPadrao() { return QDir::current().filePath(QStringLiteral("Log/Fila_MQTT.dat")); }

Ligacao_MQTT::Ligacao_MQTT(ScanControl &scan, const Config_MQTT &config, const QString &arquivoFila, QObject *parent)
    : QObject(parent), scan_(scan)
{
    // These callbacks hold pointers into `scan`, so `scan` has to outlive every use the publisher
    // makes of them.
    Publicador_MQTT::Avisos avisos;
    Log_Comunicacao *log = &scan.log;
    Diario_Eventos *diario = &scan.diario;
    avisos.aviso = [log](const QString &texto) { log->avisa(texto); };
    // A lost link is recorded as an active Porta_Perdida event, and a restored one as the same
    // kind, inactive, so the journal shows where the outage starts and ends.
    avisos.ligacao = [diario](bool perdida, const QString &texto) {
        Evento e;
        e.quando = calvetra::now();
        e.tipo = Tipo_Evento::Porta_Perdida;
        e.ativo = perdida;
        e.detalhe = texto;
        diario->registra(e);
    };
    // The count is ignored here because the text already carries it.
    avisos.descartadas = [diario](qint64, const QString &texto) {
        Evento e;
        e.quando = calvetra::now();
        e.tipo = Tipo_Evento::Mensagens_Descartadas;
        e.detalhe = texto;
        diario->registra(e);
    };
    publicador_ = std::make_shared<Publicador_MQTT>(config, arquivoFila, std::move(avisos));

    // The poll worker may be reading while the settings change: the hook is
    // installed once and finds the publisher in force through an atomic.
    std::atomic_store(&g_destino, publicador_);
    // The hook is installed only when the log has none yet and is never removed. A later instance
    // reuses it, and after destruction `g_destino` is null, so the hook returns without
    // publishing.
    if (!scan.log.leituraBoa)
        scan.log.leituraBoa = [](int index, int valor, int endereco, double quando) {
            const std::shared_ptr<Publicador_MQTT> p = std::atomic_load(&g_destino);
            const Modelo_Rele *m = modeloDoIndice(index);
            // Only reads of the model's temperature fields pass: `tempS1 < 0` means the model has
            // none, and the valid indexes are tempS1 up to tempS1 + sensors - 1.
            if (!p || !m || m->campos.tempS1 < 0 || index < m->campos.tempS1 || index >= m->campos.tempS1 + m->sensors)
                return;
            // Sensors are numbered from 1. With tempS1 = 10, index 12 gives sensor 3. A raw value
            // of 1235 with a tempOffset of 1000 gives 23.5 °C.
            const int sensor = index - m->campos.tempS1 + 1;
            p->publica(Topico_Temperatura(p->prefixo(), m->device, endereco, sensor),
                       Json_Temperatura(m->device, endereco, sensor, (valor - m->tempOffset) / 10.0, quando));
        };
    // A direct connection runs on whatever thread registered the event, and publica only queues
    // the message under a mutex.
    connect(&scan.diario, &Diario_Eventos::novoEvento, this, [](const Evento &e) {
        if (const std::shared_ptr<Publicador_MQTT> p = std::atomic_load(&g_destino))
            p->publica(Topico_Eventos(p->prefixo()), Json_Evento(e));
    }, Qt::DirectConnection);
    connect(&timer_, &QTimer::timeout, this, &Ligacao_MQTT::verificaEstados);
    timer_.start(500);
    // The publisher starts only after `g_destino` and the hooks are in place.
    publicador_->inicia();
}

Ligacao_MQTT::~Ligacao_MQTT()
{
    // Teardown order matters: stop the state timer, hide the publisher from the hooks, then join
    // its thread.
    timer_.stop();
    std::shared_ptr<Publicador_MQTT> nenhum;
    std::atomic_store(&g_destino, nenhum);
    publicador_->para();
}

Estado_Rele Ligacao_MQTT::estadoAtual(ScanControl &scan, int device)
{
    const Modelo_Rele &m = modeloRele(device);
    Estado_Rele e;
    e.device = device;
    e.endereco = Read_Registro_RS485.get(m.base).Address;
    const double resposta = scan.log.ultimaResposta(device);
    if (resposta > 0)
        e.ultimaLeitura = resposta;
    // A relay that isn't scanned, or has never answered, is reported off line with no signals.
    if (!scan.Scan_Modelo(device) || resposta <= 0) {
        e.ligacao = QStringLiteral("fora_de_linha");
        return e;
    }
    e.ligacao = scan.log.valoresVelhos(device) ? QStringLiteral("velho") : QStringLiteral("em_linha");
    // Each status signal is on when its bit is set in the register slot the model gives for it.
    for (const Sinal_Status &s : Sinais_Status(m))
        if ((Read_Registro_RS485.value(s.slot) >> s.bit) & 1)
            e.sinais.emplace_back(s.tipo, s.sensor);
    return e;
}

void Ligacao_MQTT::verificaEstados()
{
    const double agora = calvetra::now();
    for (const Modelo_Rele *m : todosModelos()) {
        const auto it = ultimos_.find(m->device);
        // A relay never polled in this run has no state to tell.
        if (it == ultimos_.end() && !scan_.Scan_Modelo(m->device))
            continue;
        const Estado_Rele e = estadoAtual(scan_, m->device);
        // An equal state sends nothing and keeps its original `desde` time.
        if (it != ultimos_.end() && it->second.first == e)
            continue;
        // A relay whose address changed keeps its old topic's last state; the new topic starts now.
        ultimos_[m->device] = {e, agora};
        publicador_->publicaEstado(Topico_Estado(publicador_->prefixo(), e.device, e.endereco), Json_Estado(e, agora));
    }
}

std::unique_ptr<Ligacao_MQTT> Inicia_MQTT(ScanControl &scan, QObject *parent)
{
    const Config_MQTT c = Le_Config_MQTT(Arquivo_Config_MQTT());
    // When publishing is off, no publisher is created and the queue file is never opened.
    if (!c.ativo)
        return nullptr;
    return std::make_unique<Ligacao_MQTT>(scan, c, Ligacao_MQTT::arquivoFilaPadrao(), parent);
}
