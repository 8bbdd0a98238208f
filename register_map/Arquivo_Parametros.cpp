// SPDX-License-Identifier: GPL-3.0-or-later
#include "Arquivo_Parametros.h"

#include "Arquivo_Texto.h"
#include "Defaut_Setup.h"
#include "Modelos.h"
#include "Port_Com_RS485.h"
#include "Rele.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

namespace {

// The setting slots of a relay as they are now, in slot order.
struct Slot_Mapa {
    int slot;
    ReadSlot s;
};

// Copies each slot that has Setup set, from a single readRange pass over the relay's slots from
// rele.base to rele.fim(). The copy is a snapshot, so callers compare and write against the values
// as they stood at that call.
QVector<Slot_Mapa> slotsDeAjuste(const Rele &rele)
{
    QVector<Slot_Mapa> r;
    Read_Registro_RS485.readRange(rele.base, rele.fim(), [&r](int i, const ReadSlot &s) {
        if (s.Setup)
            r.push_back({i, s});
    });
    return r;
}

// Drops only trailing whitespace and keeps leading blanks. For example, "  12 \t" becomes "  12".
QString semBrancosNoFim(const QString &t)
{
    int n = t.size();
    while (n > 0 && t.at(n - 1).isSpace())
        --n;
    return t.left(n);
}

// Builds one file line: the register centred in 5 columns, a tab, the description as given, a tab,
// the value centred in 7 columns, then FIM_DE_LINHA. For example, "Reg" in 5 columns has 2
// missing, so one space goes before it and one after, giving " Reg ".
QString linha(const QString &reg, const QString &descricao, const QString &valor)
{
    return Centraliza(reg, LARGURA_REGISTRO) + QLatin1Char('\t') + descricao + QLatin1Char('\t') +
           Centraliza(valor, LARGURA_VALOR) + QLatin1String(FIM_DE_LINHA);
}

// Emits the header line first, with "Descrição" centred in 50 columns. Then one line per setting
// slot, with MsgLog padded with spaces to 50. A longer description is kept whole, because
// leftJustified does not truncate here.
QStringList linhasDoMapa(const Rele &m)
{
    QStringList linhas;
    linhas << linha(QStringLiteral("Reg"), Centraliza(QStringLiteral("Descrição"), LARGURA_DESCRICAO),
                    QStringLiteral("Valor"));
    for (const Slot_Mapa &a : slotsDeAjuste(m))
        linhas << linha(QString::number(a.s.Registry), a.s.MsgLog.leftJustified(LARGURA_DESCRICAO, QLatin1Char(' ')),
                        QString::number(a.s.Value));
    return linhas;
}

// For example, {3, 7} gives "3, 7", and an empty vector gives an empty text.
QString listaDeLinhas(const QVector<int> &numeros)
{
    QStringList t;
    for (int n : numeros)
        t << QString::number(n);
    return t.join(QStringLiteral(", "));
}

} // namespace

// For example, "12" in 5 columns has 3 missing: 1 space goes before it and 2 after, giving " 12
// ". A text of the width or longer comes back unchanged.
QString Centraliza(const QString &texto, int largura)
{
    const int falta = largura - texto.size();
    if (falta <= 0)
        return texto;
    return QString(falta / 2, QLatin1Char(' ')) + texto + QString(falta - falta / 2, QLatin1Char(' '));
}

// Joined with no separator, because each line already ends with FIM_DE_LINHA.
QString Texto_Mapa_Parametros(const Rele &r) { return linhasDoMapa(r).join(QString()); }
QString Texto_Mapa_Parametros(const Modelo_Rele &m) { return Texto_Mapa_Parametros(Rele_Padrao(m.device)); }

QStringList Linhas_Mapa(const QString &texto)
{
    // Compiled once per process. "\r\n" is tried before "\n" and "\r", so a CR LF pair splits once
    // instead of leaving an empty line between them.
    static const QRegularExpression fim(QStringLiteral("\r\n|\n|\r"));
    QStringList linhas = texto.split(fim);
    // A text ending with a line end leaves one empty entry after split, and only that entry is
    // removed. An empty text gives [""], which is removed too, so the result is no lines.
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();   // the end of the last line, not an empty line
    return linhas;
}

Leitura_Mapa Interpreta_Mapa_Parametros(const QStringList &linhas, const Modelo_Rele &m, QChar separador)
{
    return Interpreta_Mapa_Parametros(linhas, Rele_Padrao(m.device), separador);
}

Leitura_Mapa Interpreta_Mapa_Parametros(const QStringList &linhas, const Rele &m, QChar separador)
{
    Leitura_Mapa r;
    // Taken once, so every line is compared with the same Registry numbers even while polling
    // changes the table.
    const QVector<Slot_Mapa> ajustes = slotsDeAjuste(m);
    for (int n = 0; n < linhas.size(); ++n) {
        // SkipEmptyParts makes a run of separators count as one, and ignores a leading separator.
        // The register is therefore always campos[0] and the value campos[2], whatever padding the
        // file uses.
        const QStringList campos = linhas[n].split(separador, Qt::SkipEmptyParts);
        // A line with no description field is neither applied nor counted as illegible.
        if (campos.size() < 2)
            continue;
        const QString descricao = campos[1].trimmed();
        bool descricaoConhecida = false;
        const Slot_Mapa *alvo = nullptr;
        // Parsed once per line, before the search, because the same number is checked against
        // every slot with a matching description.
        const std::optional<int> registro = Converte_Inteiro(semBrancosNoFim(campos[0]));
        // The loop does not stop at the first match: several slots may share a description, and
        // only the one whose current Registry equals the line's register becomes the target. If
        // two slots share both, the last one wins.
        for (const Slot_Mapa &a : ajustes) {
            if (semBrancosNoFim(a.s.MsgLog).trimmed() != descricao)
                continue;
            descricaoConhecida = true;
            if (registro && *registro == a.s.Registry)
                alvo = &a;
        }
        if (!descricaoConhecida)
            continue;   // the header, or a quantity this model has not
        // The description names a setting of this relay but the register is not a number, so the
        // line is reported by its 1-based number.
        if (!registro) {
            r.ilegiveis << n + 1;
            continue;
        }
        if (!alvo)
            continue;   // another register numbering: not this relay's register
        // A line with no third field counts as an unreadable value, not as a foreign line.
        const std::optional<int> valor =
            campos.size() >= 3 ? Converte_Inteiro(semBrancosNoFim(campos[2])) : std::nullopt;
        // Values outside 0..65535 are refused; for example, -1 or 70000 ends up in ilegiveis.
        if (!valor || *valor < 0 || *valor > 65535) {
            r.ilegiveis << n + 1;
            continue;
        }
        // A file that repeats a line yields the slot twice; aplica then handles both in file
        // order.
        r.valores.push_back({alvo->slot, *valor});
    }
    return r;
}

QStringList Le_Linhas_Mapa(const QString &arquivo, QString *erro)
{
    // Each early exit goes through this: *erro is set only when a pointer was given, and no lines
    // are returned.
    const auto falha = [erro](const QString &motivo) {
        if (erro)
            *erro = motivo;
        return QStringList();
    };
    // Cleared first so the caller can judge success by an empty *erro. An empty but readable file
    // therefore gives no lines and no error.
    if (erro)
        erro->clear();
    const QFileInfo info(arquivo);
    if (!info.exists())
        return falha(QStringLiteral("o arquivo não existe"));
    if (!info.isFile())
        return falha(QStringLiteral("não é um arquivo"));
    // The size is checked from the file's metadata before opening, against the 1 MiB limit.
    if (info.size() > TAMANHO_MAXIMO_MAPA)
        return falha(QStringLiteral("o arquivo tem %1 bytes, grande demais para um arquivo de parâmetros").arg(info.size()));
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return falha(QStringLiteral("não foi possível ler o arquivo (%1)").arg(f.errorString()));
    // Read no further than the limit, should the file grow meanwhile.
    const QByteArray bytes = f.read(TAMANHO_MAXIMO_MAPA + 1);
    if (bytes.size() > TAMANHO_MAXIMO_MAPA)
        return falha(QStringLiteral("o arquivo é grande demais para um arquivo de parâmetros"));
    // The bytes are decoded with the local 8-bit codec before being cut into lines.
    return Linhas_Mapa(QString::fromLocal8Bit(bytes));
}

bool Grava_Mapa_Parametros(const QString &arquivo, const Rele &r)
{
    return Grava_Linhas(arquivo, linhasDoMapa(r));
}

bool Grava_Mapa_Parametros(const QString &arquivo, const Modelo_Rele &m)
{
    return Grava_Mapa_Parametros(arquivo, Rele_Padrao(m.device));
}

QString Pasta_Mapa_Parametros(const Modelo_Rele &m)
{
    // For example, with working directory /opt/app/bin and code "RVA", cleanPath collapses the
    // ".." to give /opt/app/Registro/Rele_RVA.
    return QDir::cleanPath(QDir::currentPath() + QStringLiteral("/../Registro/Rele_") + QLatin1String(m.code));
}

QString Filtro_Mapa_Parametros(const Modelo_Rele &m)
{
    // For example, code "RVA" gives "Files (*.RVA)".
    return QStringLiteral("Files (*.%1)").arg(QLatin1String(m.code));
}

QString Nome_Padrao_Mapa(const Modelo_Rele &m)
{
    return QStringLiteral("Mapa_Registrador.") + QLatin1String(m.code);
}

// ---------------------------------------------------------------- the operations
Arquivo_Parametros::Arquivo_Parametros(ScanControl &scan) : scan_(scan)
{
    // Defaults to parentless Qt dialogs; assigning escolheArquivo replaces the dialogs, for
    // example with a fixed answer.
    escolheArquivo = [](bool salvar, const QString &titulo, const QString &inicio, const QString &filtro) {
        return salvar ? QFileDialog::getSaveFileName(nullptr, titulo, inicio, filtro)
                      : QFileDialog::getOpenFileName(nullptr, titulo, inicio, filtro);
    };
}

void Arquivo_Parametros::diz(int device, const QString &texto, bool alerta)
{
    // Always printed to stdout and flushed, and also handed to informa when one is set.
    std::printf("%s\n", qPrintable(texto));
    std::fflush(stdout);
    if (informa)
        informa(device, texto, alerta);
}

void Arquivo_Parametros::Grava_Mapa_Registrador(int Device)
{
    const Rele *rele = releOuNada(Device);
    const Modelo_Rele *m = rele ? rele->modelo : nullptr;
    // ../Registro is created before the model check, so it exists even when nothing is saved.
    QDir().mkpath(QStringLiteral("../Registro"));
    if (!m || !m->mapaParametros)
        return;
    const QString pasta = Pasta_Mapa_Parametros(*m);
    QDir().mkpath(pasta);
    QString arquivo =
        escolheArquivo(true, QString(), pasta + QLatin1Char('/') + Nome_Padrao_Mapa(*m), Filtro_Mapa_Parametros(*m));
    // Any name shorter than 4 characters, including the empty answer of a cancelled dialog, ends
    // the save.
    if (arquivo.size() < 4)
        return;   // cancelled: the changes stay marked as unsaved
    // A name typed without an extension gets the model's, so the open dialog's filter shows it.
    if (QFileInfo(arquivo).suffix().isEmpty())
        arquivo += QLatin1Char('.') + QLatin1String(m->code);
    // On failure the unsaved-parameters mark stays set and the user gets an alert.
    if (!Grava_Mapa_Parametros(arquivo, *rele)) {
        diz(Device, QStringLiteral("Não foi possível gravar o arquivo de parâmetros %1: nada foi gravado.").arg(arquivo),
            true);
        return;
    }
    // Cleared only after Grava_Mapa_Parametros reports the file written.
    scan_.Set_AlteracaoParametros(Device, false);
    diz(Device, QStringLiteral("Parâmetros do %1 gravados em %2.").arg(rele->nome, arquivo), false);
}

void Arquivo_Parametros::Open_Mapa_Registrador(int Device, int Opcao)
{
    QDir().mkpath(QStringLiteral("../Registro"));
    // Polling goes on while the dialog is open, every relay's: what the file
    // changes is decided once it has been read (Edit_Mapa_Registrador).
    const Rele *rele = releOuNada(Device);
    const Modelo_Rele *m = rele ? rele->modelo : nullptr;
    if (!m || !m->mapaParametros)
        return;
    const QString pasta = Pasta_Mapa_Parametros(*m);
    QDir().mkpath(pasta);
    // The title is the only thing Opcao changes in this method.
    const QString titulo = Opcao == 1 ? QStringLiteral("Grava Parâmetros ...") : QStringLiteral("Abrir arquivo de parâmetros ...");
    const QString arquivo = escolheArquivo(false, titulo, pasta, Filtro_Mapa_Parametros(*m));
    // The same cancel rule as when saving.
    if (arquivo.size() < 4)
        return;
    QString erro;
    const QStringList linhas = Le_Linhas_Mapa(arquivo, &erro);
    // Only a read failure sets erro. An empty file passes with no lines, and aplica then says that
    // no line is a parameter.
    if (!erro.isEmpty()) {
        diz(Device, QStringLiteral("Arquivo de parâmetros %1 não lido: %2.").arg(arquivo, erro), true);
        return;
    }
    // Tab is the separator that linha writes between the fields.
    Edit_Mapa_Registrador(linhas, Device, QLatin1Char('\t'), Opcao);
}

Leitura_Mapa Arquivo_Parametros::Edit_Mapa_Registrador(const QStringList &linhas, int Device, QChar separador, int Opcao)
{
    Rele *rele = releOuNada(Device);
    const Modelo_Rele *m = rele ? rele->modelo : nullptr;
    // No relay for Device, or a model without a parameter map, gives an empty Leitura_Mapa with no
    // message.
    if (!m || !m->mapaParametros)
        return {};
    // The relay is switched on first: its register numbering is then the one
    // the file is compared with.
    if (Opcao == 1 && !scan_.Scan_Modelo(Device).load())
        scan_.Liga_Modelo(Device, true);
    // The file is interpreted before the Opcao 0 refusal, but a refused read returns an empty
    // Leitura_Mapa and applies nothing.
    const Leitura_Mapa l = Interpreta_Mapa_Parametros(linhas, *rele, separador);
    if (Opcao == 0 && emLeitura(Device)) {
        // The window of a relay being read shows what was read from it; a
        // file's values there would pass for the relay's.
        diz(Device,
            QStringLiteral("O %1 está em leitura: os valores do arquivo não são mostrados sobre os lidos do relé. "
                           "Pare o %1 para abrir o arquivo.")
                .arg(rele->nome),
            true);
        return {};
    }
    aplica(*rele, l, Opcao);
    return l;
}

bool Arquivo_Parametros::emLeitura(int device) const
{
    // Both the global scan flag and this model's scan flag must be on.
    return scan_.Set_Scan_Equipamento.load() && scan_.Scan_Modelo(device).load();
}

void Arquivo_Parametros::aplica(Rele &rele, const Leitura_Mapa &l, int Opcao)
{
    // The caller has already checked that rele.modelo is not null.
    const Modelo_Rele &m = *rele.modelo;
    int enviados = 0;
    for (const Valor_Mapa &v : l.valores) {
        // Opening only overwrites the read slots' values: nothing is compared and no write is
        // queued.
        if (Opcao == 0) {
            Read_Registro_RS485.setValue(v.slot, v.valor);
            continue;
        }
        const ReadSlot atual = Read_Registro_RS485.get(v.slot);
        // Only values that differ from the slot's current reading are sent. For example, file 120
        // against a reading of 120 is skipped.
        if (atual.Value == v.valor)
            continue;
        // The model's description numbers the slots from the model's base.
        const RegistroModelo *r = Registro_Da_Leitura(v.slot - rele.base + m.base);
        Write_Registro_RS485.queue(r ? rele.slot(r->escrita) : v.slot, v.valor);
        ++enviados;
        std::printf("%s -> Anterior: %d -> Atual: %d\n", qPrintable(atual.MsgLog), atual.Value, v.valor);
    }
    if (Opcao == 0)
        rele.atualiza = true;

    // For writes the count is of values sent, which excludes those equal to the relay's. For
    // opening it is every value applied, repeats included.
    QString texto = Opcao == 1 ? QStringLiteral("Arquivo de parâmetros do %1: %2 valores diferentes do relé enviados")
                                     .arg(rele.nome)
                                     .arg(enviados)
                               : QStringLiteral("Arquivo de parâmetros do %1: %2 valores abertos")
                                     .arg(rele.nome)
                                     .arg(l.valores.size());
    if (!l.ilegiveis.isEmpty())
        texto += QStringLiteral("; linhas ignoradas por registro ou valor ilegível: %1").arg(listaDeLinhas(l.ilegiveis));
    if (l.valores.isEmpty())
        texto += QStringLiteral("; nenhuma linha do arquivo é um parâmetro do %1").arg(QLatin1String(m.code));
    // The message is an alert when any line was skipped or none applied.
    diz(rele.id, texto + QLatin1Char('.'), !l.ilegiveis.isEmpty() || l.valores.isEmpty());
    // The writes go with the next poll cycle: a scan that runs goes on as it
    // is (the relay is switched on above); a stopped one starts.
    if (Opcao == 1 && !scan_.Set_Scan_Equipamento.load())
        scan_.Set_Scan_Play();
}
