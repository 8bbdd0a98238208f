// SPDX-License-Identifier: GPL-3.0-or-later
#include "Evento_Diario.h"

#include "Arquivo_Texto.h"
#include "Mapa_RS485.h"
#include "Texto_CSV.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Each row ties a kind of event to its code in the journal file and to the window's texts for its
// start and its end.
struct Texto_Tipo {
    Tipo_Evento tipo;
    const char *codigo;
    const char *inicio;   // what the window says when it starts
    const char *fim;      // and when it ends
};

const Texto_Tipo kTipos[] = {
    {Tipo_Evento::Alarme, "ALARME", "Alarme", "Fim do alarme"},
    {Tipo_Evento::Contagem_Desligamento, "CONTAGEM_DESLIGAMENTO", "Contagem para desligamento",
     "Fim da contagem para desligamento"},
    {Tipo_Evento::Desligamento, "DESLIGAMENTO", "Desligamento", "Fim do desligamento"},
    {Tipo_Evento::Ventilacao_GR1, "VENTILACAO_GR1", "Ventilação GR1 ligada", "Ventilação GR1 desligada"},
    {Tipo_Evento::Ventilacao_GR2, "VENTILACAO_GR2", "Ventilação GR2 ligada", "Ventilação GR2 desligada"},
    {Tipo_Evento::Ventilacao_Forcada, "VENTILACAO_FORCADA", "Ventilação forçada ligada",
     "Ventilação forçada desligada"},
    {Tipo_Evento::Falha_Sensor, "FALHA_SENSOR", "Falha de sensor", "Fim da falha de sensor"},
    {Tipo_Evento::Fora_De_Linha, "FORA_DE_LINHA", "Relé fora de linha", "Relé em linha"},
    {Tipo_Evento::Porta_Perdida, "PORTA_PERDIDA", "Ligação perdida", "Ligação restabelecida"},
    {Tipo_Evento::Registro_Nao_Gravado, "REGISTRO_NAO_GRAVADO", "Registro de temperatura não gravado",
     "Registro de temperatura gravado de novo"},
    {Tipo_Evento::Dispositivo_Nao_Reconhecido, "DISPOSITIVO_NAO_RECONHECIDO", "Dispositivo não reconhecido",
     "Dispositivo reconhecido"},
    {Tipo_Evento::Reconhecimento, "RECONHECIMENTO", "Reconhecido", "Reconhecido"},
    {Tipo_Evento::Mensagens_Descartadas, "MENSAGENS_DESCARTADAS", "Mensagens MQTT descartadas da fila",
     "Mensagens MQTT descartadas da fila"},
};

// Linear scan of kTipos; Codigo_Evento and Descricao_Evento both go through here.
const Texto_Tipo &textoDe(Tipo_Evento t)
{
    for (const Texto_Tipo &x : kTipos)
        if (x.tipo == t)
            return x;
    // A kind with no row in kTipos is coded and described as the first row, ALARME.
    return kTipos[0];
}

// Local time with its offset from UTC (ISO 8601), so the hour that repeats
// when the clocks go back is told apart: "2026-10-25T02:30:00.000+01:00".
const QString kFormatoLocal = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
// Journals written before the offset: local time alone, read as local time.
const QString kFormatoAntigo = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
// The number of fields in Cabecalho_Eventos and Linha_Evento; Le_Linha_Evento rejects any line
// with another count, so a new column has to be added in all three places.
constexpr int kColunas = 10;

// Zero is written as an empty field, and Le_Linha_Evento leaves an empty field at the struct's
// default of 0, so zero survives the round trip.
QString numeroOuVazio(qint64 v) { return v ? QString::number(v) : QString(); }

// The name of the relay of model `m` polled at `endereco`, when the operator
// gave it one (not just the model's code); empty otherwise.
QString nomeDoRele(const Modelo_Rele &m, int endereco)
{
    // The first relay of this model whose base slot is polled at `endereco` gives the name. A name
    // equal to the model's code counts as no name.
    for (const Rele *r : Site_Reles())
        if (r->modelo == &m && Read_Registro_RS485.get(r->base).Address == endereco)
            return r->nome == QLatin1String(m.code) ? QString() : r->nome;
    return QString();
}

} // namespace

QString Cabecalho_Eventos()
{
    // The column order here must match both the fields built in Linha_Evento and the indexes
    // c[0]..c[9] that Le_Linha_Evento reads.
    return Junta_CSV({QStringLiteral("Id"), QStringLiteral("Data e hora"), QStringLiteral("Modelo"),
                      QStringLiteral("Endereço"), QStringLiteral("Sensor"), QStringLiteral("Evento"),
                      QStringLiteral("Estado"), QStringLiteral("Temperatura (ºC)"), QStringLiteral("Reconhece"),
                      QStringLiteral("Detalhe")});
}

QString Codigo_Evento(Tipo_Evento tipo) { return QString::fromLatin1(textoDe(tipo).codigo); }

std::optional<Tipo_Evento> Tipo_Do_Codigo(const QString &codigo)
{
    for (const Texto_Tipo &x : kTipos)
        if (codigo == QLatin1String(x.codigo))
            return x.tipo;
    return std::nullopt;
}

QString Descricao_Evento(const Evento &e)
{
    const Texto_Tipo &t = textoDe(e.tipo);
    return QString::fromUtf8(e.ativo ? t.inicio : t.fim);
}

bool Evento_Critico(Tipo_Evento tipo)
{
    return tipo == Tipo_Evento::Alarme || tipo == Tipo_Evento::Contagem_Desligamento ||
           tipo == Tipo_Evento::Desligamento;
}

QString Texto_Data_Hora(double quando)
{
    // Rounded to whole milliseconds. The offset is the machine's local offset at that instant:
    // -10800 s gives 180 minutes, written "-03:00".
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(quando * 1000.0)));
    const int offset = t.offsetFromUtc();
    const int minutos = std::abs(offset) / 60;
    return t.toString(kFormatoLocal) + QLatin1Char(offset < 0 ? '-' : '+') +
           QStringLiteral("%1:%2").arg(minutos / 60, 2, 10, QLatin1Char('0')).arg(minutos % 60, 2, 10, QLatin1Char('0'));
}

std::optional<double> Le_Data_Hora(const QString &texto)
{
    // Group 1 is the wall-clock time, and groups 2 to 4 are the sign, hours and minutes of the
    // offset. A trailing "Z" leaves them empty, so the offset stays 0.
    static const QRegularExpression comOffset(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3})(?:Z|([+-])(\\d{2}):(\\d{2}))$"));
    const QRegularExpressionMatch m = comOffset.match(texto);
    if (m.hasMatch()) {
        // The wall-clock time read as if it were UTC, then moved by the offset.
        QDateTime t = QDateTime::fromString(m.captured(1), kFormatoLocal);
        if (!t.isValid())
            return std::nullopt;
        // The time is taken as UTC so that no local-time rule moves it before the file's own
        // offset is applied.
        t.setTimeSpec(Qt::UTC);
        qint64 offset = 0;
        if (!m.captured(2).isEmpty()) {
            const int h = m.captured(3).toInt(), min = m.captured(4).toInt();
            // The pattern only checks for two digits, so an offset hour above 23 or minute above
            // 59 is rejected here.
            if (h > 23 || min > 59)
                return std::nullopt;
            offset = (h * 60 + min) * 60 * (m.captured(2) == QLatin1String("-") ? -1 : 1);
        }
        // For "02:30:00.000+01:00", 02:30 is read as UTC, the offset is 3600 s, and the result is
        // 01:30 UTC in seconds.
        return (t.toMSecsSinceEpoch() - offset * 1000) / 1000.0;
    }
    // Reached only when the offset form does not match. The older form is parsed as this machine's
    // local time.
    const QDateTime antigo = QDateTime::fromString(texto, kFormatoAntigo);
    if (!antigo.isValid())
        return std::nullopt;
    return antigo.toMSecsSinceEpoch() / 1000.0;
}

QString Texto_Console_Evento(const Evento &e)
{
    QStringList partes{QStringLiteral("EVENTO"), Texto_Data_Hora(e.quando)};
    // For device 0 (the port) modeloOuNada gives nothing, so the console line has no model,
    // address or name.
    if (const Modelo_Rele *m = modeloOuNada(e.device)) {
        partes << QString::fromLatin1(m->code) << QString::number(e.endereco);
        const QString nome = nomeDoRele(*m, e.endereco);
        if (!nome.isEmpty())
            partes << QStringLiteral("\"%1\"").arg(nome);
    }
    if (e.sensor > 0)
        partes << QStringLiteral("S%1").arg(e.sensor);
    // An acknowledgement shows the id it acknowledges instead of a start or end text.
    if (e.tipo == Tipo_Evento::Reconhecimento)
        partes << QStringLiteral("Reconhecido evento %1").arg(e.reconhece);
    else
        partes << Descricao_Evento(e);
    if (e.temperatura)
        partes << QStringLiteral("%1 ºC").arg(*e.temperatura, 0, 'f', 1);
    if (!e.detalhe.isEmpty())
        partes << QStringLiteral("(%1)").arg(e.detalhe);
    return partes.join(QLatin1Char(' '));
}

QString Linha_Evento(const Evento &e)
{
    const Modelo_Rele *m = modeloOuNada(e.device);
    const bool reconhecimento = e.tipo == Tipo_Evento::Reconhecimento;
    // The Estado field stays empty for RECONHECIMENTO, and a non-zero reconhece is the only thing
    // that fills the Reconhece field; Le_Linha_Evento checks both rules.
    return Junta_CSV({QString::number(e.id), Texto_Data_Hora(e.quando),
                      m ? QString::fromLatin1(m->code) : QString(), m ? QString::number(e.endereco) : QString(),
                      numeroOuVazio(e.sensor), Codigo_Evento(e.tipo),
                      reconhecimento ? QString() : QString::number(e.ativo ? 1 : 0),
                      e.temperatura ? QString::number(*e.temperatura, 'f', 1) : QString(),
                      numeroOuVazio(e.reconhece), e.detalhe});
}

std::optional<Evento> Le_Linha_Evento(const QString &linha)
{
    const std::optional<QStringList> campos = Separa_CSV(linha);
    // A line that does not split, or that has the wrong field count, is not an event.
    if (!campos || campos->size() != kColunas)
        return std::nullopt;
    const QStringList &c = *campos;
    Evento e;
    bool ok = false;
    e.id = c[0].toLongLong(&ok);
    // The header line stops here, since "Id" does not convert to a number.
    if (!ok || e.id <= 0)
        return std::nullopt;
    const std::optional<double> quando = Le_Data_Hora(c[1]);
    if (!quando)
        return std::nullopt;
    e.quando = *quando;
    if (!c[2].isEmpty()) {
        const Modelo_Rele *m = nullptr;
        // Model codes are matched against every known model; an unknown code, or a model without a
        // valid address, rejects the line.
        for (const Modelo_Rele *x : todosModelos())
            if (c[2] == QLatin1String(x->code))
                m = x;
        const std::optional<int> endereco = Converte_Inteiro(c[3]);
        if (!m || !endereco)
            return std::nullopt;
        e.device = m->device;
        e.endereco = *endereco;
    } else if (!c[3].isEmpty()) {
        return std::nullopt;
    }
    if (!c[4].isEmpty()) {
        const std::optional<int> sensor = Converte_Inteiro(c[4]);
        // The sensor field must be 1 to 16 when it is present.
        if (!sensor || *sensor < 1 || *sensor > 16)
            return std::nullopt;
        e.sensor = *sensor;
    }
    const std::optional<Tipo_Evento> tipo = Tipo_Do_Codigo(c[5]);
    if (!tipo)
        return std::nullopt;
    e.tipo = *tipo;
    // An acknowledgement needs a positive id to acknowledge and an empty Estado. Any other kind
    // needs Estado exactly "0" or "1" and an empty Reconhece.
    if (e.tipo == Tipo_Evento::Reconhecimento) {
        e.reconhece = c[8].toLongLong(&ok);
        if (!ok || e.reconhece <= 0 || !c[6].isEmpty())
            return std::nullopt;
    } else {
        if (c[6] != QLatin1String("0") && c[6] != QLatin1String("1"))
            return std::nullopt;
        e.ativo = c[6] == QLatin1String("1");
        if (!c[8].isEmpty())
            return std::nullopt;
    }
    if (!c[7].isEmpty()) {
        const std::optional<double> t = Converte_Real(c[7]);
        if (!t)
            return std::nullopt;
        e.temperatura = *t;
    }
    // Detalhe is taken as it stands, with no check.
    e.detalhe = c[9];
    return e;
}

QString Nome_Arquivo_Eventos(const QDate &dia)
{
    return QStringLiteral("Eventos_%1.csv").arg(dia.toString(QStringLiteral("yyyy-MM-dd")));
}

std::optional<QDate> Dia_Do_Arquivo(const QString &nome)
{
    // Only the exact name form matches. Files with other names in the folder give nothing.
    static const QRegularExpression re(QStringLiteral("^Eventos_(\\d{4}-\\d{2}-\\d{2})\\.csv$"));
    const QRegularExpressionMatch m = re.match(nome);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d = QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd"));
    // The pattern accepts impossible days such as month 13; QDate rejects them here.
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// ---------------------------------------------------------------- detector
void Detector_Eventos::leitura(int index, int valor, double quando)
{
    // Slots that belong to no relay carry no events.
    const Rele *r = releDoSlot(index);
    if (!r)
        return;
    const Modelo_Rele *m = r->modelo;
    // Only the status words carry events: the bits this word means, if any
    // (the description numbers the relay's slots from the model's base).
    const int slotDoModelo = index - r->base + m->base;
    std::vector<Sinal_Status> sinais = Sinais_Status(*m);
    sinais.erase(std::remove_if(sinais.begin(), sinais.end(),
                                [slotDoModelo](const Sinal_Status &s) { return s.slot != slotDoModelo; }),
                 sinais.end());
    if (sinais.empty())
        return;
    const Campos_Modelo &c = m->campos;
    std::vector<Evento> eventos;
    {
        std::lock_guard<std::mutex> g(m_);
        const auto it = palavras_.find(index);
        // First reading: only what is on is news; nothing can have ended.
        const int antes = it == palavras_.end() ? 0 : it->second;
        // The new word is stored before the comparison, under m_, so concurrent readings of the
        // same slot each see the previous value once.
        palavras_[index] = valor;
        const int endereco = Read_Registro_RS485.get(index).Address;
        for (const Sinal_Status &s : sinais) {
            // Previous 0b0101 and now 0b0110 give two events: bit 0 ended (ativo false) and bit 1
            // started.
            const bool era = (antes >> s.bit) & 1, e = (valor >> s.bit) & 1;
            if (era == e)
                continue;
            Evento ev;
            ev.quando = quando;
            ev.device = r->id;
            ev.endereco = endereco;
            ev.sensor = s.sensor;
            ev.tipo = s.tipo;
            ev.ativo = e;
            // The temperature of sensor s is read from the slot after the S1 temperature slot,
            // offset by s-1, minus the model's offset, in tenths. A raw 1473 with offset 50 gives
            // 142.3.
            if (s.sensor > 0 && c.tempS1 >= 0)
                ev.temperatura = (Read_Registro_RS485.value(r->slot(c.tempS1) + s.sensor - 1) - m->tempOffset) / 10.0;
            eventos.push_back(ev);
        }
    }
    // The events are handed on only after m_ is released, so the output callback never runs with
    // the detector's lock held.
    for (Evento &e : eventos)
        saida_(std::move(e));
}

void Detector_Eventos::ligacao(int device, bool emLinha, double quando, const QString &detalhe)
{
    const Modelo_Rele *m = modeloOuNada(device);
    if (!m)
        return;
    {
        std::lock_guard<std::mutex> g(m_);
        const auto it = emLinha_.find(device);
        // Only a change of link state per device makes an event. The first report of a device
        // always makes one, including "Relé em linha".
        if (it != emLinha_.end() && it->second == emLinha)
            return;
        emLinha_[device] = emLinha;
    }
    Evento e;
    e.quando = quando;
    e.device = device;
    const Rele *r = releOuNada(device);
    // The address comes from the relay's base slot, or from the model's base slot when no relay
    // has that device.
    e.endereco = Read_Registro_RS485.get(r ? r->base : m->base).Address;
    e.tipo = Tipo_Evento::Fora_De_Linha;
    // The event is the relay being off line, so it starts when the link is lost.
    e.ativo = !emLinha;
    e.detalhe = detalhe;
    saida_(std::move(e));
}

// Passed on as given: no stored state is compared, so repeated calls make repeated events.
void Detector_Eventos::conta(Tipo_Evento tipo, int device, int endereco, bool ativo, const QString &texto,
                             double quando)
{
    Evento e;
    e.quando = quando;
    e.device = device;
    e.endereco = endereco;
    e.tipo = tipo;
    e.ativo = ativo;
    e.detalhe = texto;
    saida_(std::move(e));
}

void Detector_Eventos::porta(bool perdida, const QString &texto, double quando)
{
    // Port events have device 0 and address 0, which the journal line writes as an empty model and
    // address.
    conta(Tipo_Evento::Porta_Perdida, 0, 0, perdida, texto, quando);
}

void Detector_Eventos::registro(int device, int endereco, bool falhou, const QString &texto, double quando)
{
    conta(Tipo_Evento::Registro_Nao_Gravado, device, endereco, falhou, texto, quando);
}

void Detector_Eventos::identidade(int device, int endereco, bool estranho, const QString &texto, double quando)
{
    conta(Tipo_Evento::Dispositivo_Nao_Reconhecido, device, endereco, estranho, texto, quando);
}
