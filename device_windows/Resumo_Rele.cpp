// SPDX-License-Identifier: GPL-3.0-or-later
#include "Resumo_Rele.h"

#include "Atualiza_Tela.h"
#include "Estilo_Conexao.h"
#include "Modelo_Rele.h"
#include "Rele.h"
#include "Sinais_Status.h"

#include <QDateTime>

namespace {

const QString Texto_Sem_Leitura_Recente = QStringLiteral("Sem leitura recente");

} // namespace

// Maps each link state to the text the device windows show. Nunca_Lido breaks out of the switch
// and reaches the final return, so any value the switch does not list also reads as
// Texto_Nunca_Lido.
QString Texto_Estado_Ligacao(Estado_Ligacao e)
{
    switch (e) {
    case Estado_Ligacao::Em_Linha: return TEXTO_ON_LINE;
    case Estado_Ligacao::Fora_De_Linha: return TEXTO_OFF_LINE;
    case Estado_Ligacao::Velho: return Texto_Sem_Leitura_Recente;
    case Estado_Ligacao::Indisponivel: return Texto_Nao_Disponivel;
    case Estado_Ligacao::Nunca_Lido: break;
    }
    return Texto_Nunca_Lido;
}

Resumo_Rele Calcula_Resumo(const Rele &r, const Entrada_Resumo &e)
{
    const Modelo_Rele &m = *r.modelo;
    const Campos_Modelo &c = m.campos;
    // Without an age function every slot counts as current, so a row can be computed with no scan
    // state at all.
    const auto idade = [&e](int slot) { return e.idade ? e.idade(slot) : Idade_Valor::Atual; };
    const auto atual = [&](int slotDoModelo) {
        // A negative model slot means the model has no such field. It is never current, so a word
        // or value tied to it is treated as unread.
        return slotDoModelo >= 0 && idade(r.slot(slotDoModelo)) == Idade_Valor::Atual;
    };
    // Slots are numbered as in the model. Rele::slot turns them into this relay's own slots before
    // the shared read table is consulted.
    const auto valor = [&r](int slotDoModelo) { return Read_Registro_RS485.value(r.slot(slotDoModelo)); };

    Resumo_Rele s;
    s.nome = r.nome;
    s.modelo = QString::fromLatin1(m.code);
    s.endereco = e.endereco;
    s.offset = m.tempOffset;

    // Link state: the device window's rule (polled and too old: off line),
    // and a relay none of whose temperatures was ever read says so.
    bool algumLido = false, servido = false;
    // One pass over the temperature slots. servido becomes true if any sensor's age is other than
    // Indisponivel, and algumLido if any has been read. A model with no temperature field (tempS1
    // < 0) leaves both false.
    for (int n = 0; n < m.sensors && c.tempS1 >= 0; ++n) {
        const Idade_Valor i = idade(r.slot(c.tempS1 + n));
        servido = servido || i != Idade_Valor::Indisponivel;
        algumLido = algumLido || (i != Idade_Valor::Nunca_Lido && i != Idade_Valor::Indisponivel);
    }
    // Order matters: polled and stale is Fora_De_Linha even for a relay the road does not serve.
    // Otherwise a served relay with at least one reading is Em_Linha while polled and Velho when
    // not.
    if (e.emScan && e.velho)
        s.estado = Estado_Ligacao::Fora_De_Linha;
    else if (!servido)
        s.estado = Estado_Ligacao::Indisponivel;
    else if (!algumLido)
        s.estado = Estado_Ligacao::Nunca_Lido;
    else
        s.estado = e.emScan ? Estado_Ligacao::Em_Linha : Estado_Ligacao::Velho;

    // Status words, current ones only: a word not read lately says nothing.
    int alarme = 0, contagem = 0, desligamento = 0;
    bool palavrasAtuais = true;
    for (const Sinal_Status &sinal : Sinais_Status(m)) {
        // Only alarm, trip count-down and trip signals are gathered. Any other kind is skipped and
        // does not affect palavrasAtuais.
        int *destino = sinal.tipo == Tipo_Evento::Alarme                  ? &alarme
                       : sinal.tipo == Tipo_Evento::Contagem_Desligamento ? &contagem
                       : sinal.tipo == Tipo_Evento::Desligamento          ? &desligamento
                                                                          : nullptr;
        if (!destino)
            continue;
        // One word that is not current makes all three texts Texto_Nunca_Lido and all three flags
        // false, so old and current bits are never mixed.
        if (!atual(sinal.slot)) {
            palavrasAtuais = false;
            continue;
        }
        // Sets bit sensor-1 of that group's mask. For example, a set bit of sensor 3 gives 0b100,
        // which Texto_Sensores then renders for m.sensors sensors.
        if ((valor(sinal.slot) >> sinal.bit) & 1)
            *destino |= 1 << (sinal.sensor - 1);
    }
    const auto textoPalavra = [&](int bits) { return palavrasAtuais ? Texto_Sensores(bits, m.sensors) : Texto_Nunca_Lido; };
    s.alarmes = textoPalavra(alarme);
    s.contagens = textoPalavra(contagem);
    s.desligamentos = textoPalavra(desligamento);
    s.alarme = palavrasAtuais && alarme != 0;
    s.contagem = palavrasAtuais && contagem != 0;
    s.desligamento = palavrasAtuais && desligamento != 0;

    // The hottest sensor among those with a current reading, switched on and not failed.
    const bool stSenAtual = atual(c.stSen);
    // When the enable word is not current it reads 0 here, and each sensor's enable state comes
    // from the relay's statusSensor array instead.
    const int stSen = stSenAtual ? valor(c.stSen) : 0;
    // A failure word that is not current counts as no failures.
    const int falha = atual(c.stFalha) ? valor(c.stFalha) : 0;
    for (int n = 0; n < m.sensors && c.tempS1 >= 0; ++n) {
        const bool ligado = stSenAtual ? ((stSen >> n) & 1) != 0 : r.statusSensor[static_cast<std::size_t>(n)].load() != 0;
        if (!ligado || ((falha >> n) & 1) || !atual(c.tempS1 + n))
            continue;
        const int v = valor(c.tempS1 + n);
        // sensorQuente 0 means none chosen yet, so the first eligible sensor is always taken, even
        // with a negative raw value. Ties keep the lower-numbered sensor because only a strictly
        // greater value replaces it.
        if (s.sensorQuente == 0 || v > s.temperatura) {
            s.sensorQuente = n + 1;
            s.temperatura = v;
        }
    }
    // With no eligible sensor, both texts fall back to Texto_Nunca_Lido rather than showing "S0".
    s.textoSensor = s.sensorQuente ? QStringLiteral("S%1").arg(s.sensorQuente) : Texto_Nunca_Lido;
    s.textoTemperatura = s.sensorQuente ? Texto_Temperatura(s.temperatura, m.tempOffset) : Texto_Nunca_Lido;

    s.ultimaLeitura = e.ultimaLeitura;
    // ultimaLeitura is in seconds and is scaled to milliseconds for QDateTime; 1.5 becomes 1500
    // ms. Zero or a negative value means no read.
    s.textoUltimaLeitura = e.ultimaLeitura > 0
                               ? QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(e.ultimaLeitura * 1000.0))
                                     .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                               : Texto_Nunca_Lido;
    return s;
}

Cores_Resumo Cores_Da_Linha(const Resumo_Rele &r)
{
    const Cores_Resumo emLinha{QColor(255, 255, 255), QColor(0, 0, 0)};
    const Cores_Resumo vermelho{QColor(255, 255, 255), QColor(255, 0, 0)};
    const Cores_Resumo cinza{QColor(150, 150, 150), QColor(70, 70, 70)};
    const Cores_Resumo naoAplicavel{QColor(0, 0, 0), QColor(210, 210, 210)};
    // The link state decides first. Only an on-line relay turns red for an alarm or a trip; a trip
    // count-down alone keeps it white on black.
    switch (r.estado) {
    case Estado_Ligacao::Indisponivel: return naoAplicavel;
    case Estado_Ligacao::Fora_De_Linha: return vermelho;
    case Estado_Ligacao::Velho:
    case Estado_Ligacao::Nunca_Lido: return cinza;
    case Estado_Ligacao::Em_Linha: break;
    }
    return r.alarme || r.desligamento ? vermelho : emLinha;
}
