// SPDX-License-Identifier: GPL-3.0-or-later
#include "Diario_Eventos.h"

#include "Arquivo_Texto.h"
#include "Clock.h"
#include "Log_Comunicacao.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

QDate diaDe(double quando)
{
    // Seconds since the epoch are rounded to milliseconds and turned into a local date.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(quando * 1000.0))).date();
}

// Every line of a journal file; a torn last line (no line end) is left out.
QStringList linhasDoArquivo(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList linhas;
    while (!f.atEnd()) {
        QByteArray l = f.readLine();
        // A line with no line end, such as one torn by a crash, ends the reading; lines after it
        // are never read.
        if (!l.endsWith('\n'))
            break;
        l.chop(l.endsWith("\r\n") ? 2 : 1);
        linhas << QString::fromUtf8(l);
    }
    return linhas;
}

} // namespace

Diario_Eventos::Diario_Eventos(QObject *parent)
    : QObject(parent), detector_([this](Evento e) { registra(std::move(e)); }), pasta_(pastaPadrao())
{
    // Registered so an Evento can travel in queued signal connections.
    qRegisterMetaType<Evento>();
}

Diario_Eventos::~Diario_Eventos()
{
    {
        // fim_ is set under the queue's lock, so the writer cannot miss the wake-up between its
        // check and its wait. It drains what is queued before it returns.
        std::lock_guard<std::mutex> g(filaMutex_);
        fim_ = true;
    }
    filaCv_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

// The folder is relative to the working directory, not to the program's file.
QString Diario_Eventos::pastaPadrao() { return QDir::current().absoluteFilePath(QStringLiteral("../Log")); }

void Diario_Eventos::setPasta(const QString &pasta)
{
    std::lock_guard<std::mutex> g(m_);
    pasta_ = pasta;
}

QString Diario_Eventos::pasta() const
{
    std::lock_guard<std::mutex> g(m_);
    return pasta_;
}

void Diario_Eventos::setDiasRetidos(int dias)
{
    std::lock_guard<std::mutex> g(m_);
    // A value of 0 or below keeps one day.
    dias_ = std::max(1, dias);
}

int Diario_Eventos::diasRetidos() const
{
    std::lock_guard<std::mutex> g(m_);
    return dias_;
}

int Diario_Eventos::Le_Dias_Retidos()
{
    const QStringList linhas = Read_Conf_Salva(QStringLiteral("Conf/Eventos.Conf"));
    const std::optional<int> dias = linhas.isEmpty() ? std::nullopt : Converte_Inteiro(linhas.first());
    // A missing file, a first line that is not a number, or a number below 1 gives kDiasPadrao.
    return dias && *dias >= 1 ? *dias : kDiasPadrao;
}

void Diario_Eventos::abre()
{
    const QDate hoje = diaDe(calvetra::now());
    // Old files are removed first, so only days still kept are loaded.
    limpa(hoje);
    const QString dir = pasta();
    QStringList arquivos = QDir(dir).entryList({QStringLiteral("Eventos_*.csv")}, QDir::Files, QDir::Name);
    std::vector<Evento> lidos;
    // Acknowledgements are keyed by the event they acknowledge; emplace keeps the first one found
    // for an id.
    std::map<qint64, Evento> acks;
    qint64 ultimo = 0;
    for (const QString &nome : arquivos) {
        if (!Dia_Do_Arquivo(nome))
            continue;
        for (const QString &linha : linhasDoArquivo(QDir(dir).filePath(nome))) {
            // The header and lines that are not events (edited by hand) are passed over.
            std::optional<Evento> e = Le_Linha_Evento(linha);
            if (!e)
                continue;
            ultimo = std::max(ultimo, e->id);
            if (e->tipo == Tipo_Evento::Reconhecimento)
                acks.emplace(e->reconhece, *e);
            else
                lidos.push_back(*e);
        }
    }
    // Files are read in name order, but the ids decide the order in memory; stable_sort keeps
    // equal ids as read.
    std::stable_sort(lidos.begin(), lidos.end(), [](const Evento &a, const Evento &b) { return a.id < b.id; });
    std::lock_guard<std::mutex> g(m_);
    // Loaded events go before any registered earlier in this run, since theirs are older.
    eventos_.insert(eventos_.begin(), lidos.begin(), lidos.end());
    for (auto &a : acks)
        reconhecidos_.insert(a);
    ultimoId_ = std::max(ultimoId_, ultimo);
    diaMemoria_ = hoje;
}

qint64 Diario_Eventos::proximoId(double quando)
{
    // Ids grow with time and never repeat, even across a restart on a clock
    // that went back: the files' highest id is known from abre().
    ultimoId_ = std::max(ultimoId_ + 1, static_cast<qint64>(std::llround(quando * 1000.0)));
    return ultimoId_;
}

void Diario_Eventos::registra(Evento e)
{
    // An event with no time gets the present one.
    if (e.quando <= 0.0)
        e.quando = calvetra::now();
    {
        std::lock_guard<std::mutex> g(m_);
        e.id = proximoId(e.quando);
        const QDate dia = diaDe(e.quando);
        if (dia != diaMemoria_) {
            // A new day: what the files no longer keep leaves memory too.
            diaMemoria_ = dia;
            // With 7 days kept on day 10, the cut is day 4: days 4 to 10 stay, the same span limpa
            // keeps on disk.
            const QDate corte = dia.addDays(1 - dias_);
            eventos_.erase(std::remove_if(eventos_.begin(), eventos_.end(),
                                          [&](const Evento &x) { return diaDe(x.quando) < corte; }),
                           eventos_.end());
            for (auto it = reconhecidos_.begin(); it != reconhecidos_.end();)
                it = diaDe(it->second.quando) < corte ? reconhecidos_.erase(it) : std::next(it);
        }
        // A later acknowledgement of the same event replaces the earlier one in memory; other
        // events are appended.
        if (e.tipo == Tipo_Evento::Reconhecimento)
            reconhecidos_[e.reconhece] = e;
        else
            eventos_.push_back(e);
    }
    {
        std::lock_guard<std::mutex> g(filaMutex_);
        fila_.push_back(e);
        // The writer thread starts with the first event, under the queue's lock, so two callers
        // cannot both start it.
        if (!thread_.joinable())
            thread_ = std::thread([this] { escritor(); });
    }
    filaCv_.notify_all();
    // The signal goes out after both locks are released.
    emit novoEvento(e);
}

void Diario_Eventos::reconhece(const std::vector<qint64> &ids, const QString &quem)
{
    std::vector<Evento> novos;
    {
        std::lock_guard<std::mutex> g(m_);
        std::vector<qint64> vistos;
        for (qint64 id : ids) {
            // Events already acknowledged, ids repeated in this call, and ids not in memory are
            // skipped.
            if (reconhecidos_.count(id) || std::find(vistos.begin(), vistos.end(), id) != vistos.end())
                continue;
            vistos.push_back(id);
            const auto it = std::find_if(eventos_.begin(), eventos_.end(), [id](const Evento &e) { return e.id == id; });
            if (it == eventos_.end())
                continue;
            Evento a;
            a.tipo = Tipo_Evento::Reconhecimento;
            a.device = it->device;
            a.endereco = it->endereco;
            a.sensor = it->sensor;
            a.reconhece = id;
            a.detalhe = quem;
            novos.push_back(a);
        }
    }
    // Every acknowledgement of one call gets the same time, and each goes through registra for its
    // own id.
    const double agora = calvetra::now();
    for (Evento &a : novos) {
        a.quando = agora;
        registra(a);
    }
}

std::vector<Evento> Diario_Eventos::eventos() const
{
    std::lock_guard<std::mutex> g(m_);
    return eventos_;
}

std::optional<Evento> Diario_Eventos::reconhecimento(qint64 id) const
{
    std::lock_guard<std::mutex> g(m_);
    const auto it = reconhecidos_.find(id);
    if (it == reconhecidos_.end())
        return std::nullopt;
    return it->second;
}

std::vector<Evento> Diario_Eventos::desligamentosPendentes() const
{
    std::lock_guard<std::mutex> g(m_);
    std::vector<Evento> r;
    // A shutdown still active and never acknowledged is pending.
    for (const Evento &e : eventos_)
        if (e.tipo == Tipo_Evento::Desligamento && e.ativo && !reconhecidos_.count(e.id))
            r.push_back(e);
    return r;
}

void Diario_Eventos::esvazia()
{
    std::unique_lock<std::mutex> lk(filaMutex_);
    // With no writer ever started there is nothing to wait for. Otherwise this waits until the
    // queue is empty and the writer is idle.
    if (!thread_.joinable())
        return;
    vaziaCv_.wait(lk, [this] { return fila_.empty() && !ocupado_; });
}

void Diario_Eventos::escritor()
{
    std::deque<Evento> pendentes;
    for (;;) {
        bool fim = false;
        {
            std::unique_lock<std::mutex> lk(filaMutex_);
            // Marking the writer idle before it waits lets esvazia return once everything taken
            // has been handled.
            ocupado_ = false;
            vaziaCv_.notify_all();
            filaCv_.wait(lk, [this] { return !fila_.empty() || fim_; });
            while (!fila_.empty()) {
                // The whole queue moves into pendentes, which also keeps events a failed write
                // left behind, so they are tried again first on the next wake.
                pendentes.push_back(std::move(fila_.front()));
                fila_.pop_front();
            }
            fim = fim_;
            ocupado_ = true;
        }
        // In order: a line that fails keeps the ones after it waiting, so the
        // file never has a later event before an earlier one.
        // The lines of one day go as one record: a burst of events costs one
        // append, and is stored whole or not at all.
        QString porque;
        while (!pendentes.empty()) {
            const QDate dia = diaDe(pendentes.front().quando);
            auto fim = pendentes.begin();
            while (fim != pendentes.end() && diaDe(fim->quando) == dia)
                ++fim;
            // Each day's run goes to that day's file. A failure stops here, so no later day is
            // written before it.
            if (!grava(dia, std::vector<Evento>(pendentes.begin(), fim), &porque))
                break;
            pendentes.erase(pendentes.begin(), fim);
        }
        QString texto;
        // A failure is told only when its reason differs from the last one, and a recovery is told
        // once, when the queue empties after a failure.
        if (!pendentes.empty() && porque != falha_)
            texto = QStringLiteral("Diário de eventos NÃO gravado em %1: %2").arg(QDir::cleanPath(pasta()), porque);
        else if (pendentes.empty() && !falha_.isEmpty())
            texto = QStringLiteral("Diário de eventos gravado de novo em %1").arg(QDir::cleanPath(pasta()));
        falha_ = pendentes.empty() ? QString() : porque;
        if (!texto.isEmpty()) {
            std::fprintf(stderr, "Calvetra: %s\n", qPrintable(texto));
            std::fflush(stderr);
            emit aviso(texto);
        }
        // On shutdown, events that still could not be written are counted on standard error, and
        // the writer marks itself idle so esvazia returns.
        if (fim) {
            if (!pendentes.empty())
                std::fprintf(stderr, "Calvetra: %zu eventos não gravados no diário\n", pendentes.size());
            std::lock_guard<std::mutex> g(filaMutex_);
            ocupado_ = false;
            vaziaCv_.notify_all();
            return;
        }
    }
}

bool Diario_Eventos::grava(const QDate &dia, const std::vector<Evento> &eventos, QString *porque)
{
    // The retention cleanup runs on the writer thread whenever the day of the written events
    // changes.
    if (dia != diaArquivo_) {
        diaArquivo_ = dia;
        limpa(dia);
    }
    const QString caminho = QDir(pasta()).filePath(Nome_Arquivo_Eventos(dia));
    QByteArray registro;
    const QFileInfo info(caminho);
    // A missing or empty file gets the header before the day's lines.
    if (!info.exists() || info.size() == 0)
        // A new file starts with its header; the byte order mark tells
        // spreadsheets the text is UTF-8.
        registro = QByteArray("\xEF\xBB\xBF") + Cabecalho_Eventos().toUtf8() + FIM_DE_LINHA;
    for (const Evento &e : eventos)
        registro += Linha_Evento(e).toUtf8() + FIM_DE_LINHA;
    // The day's lines go as one append.
    return Log_Comunicacao::acrescentaRegistro(caminho, registro, porque);
}

void Diario_Eventos::limpa(const QDate &hoje)
{
    int dias;
    {
        std::lock_guard<std::mutex> g(m_);
        dias = dias_;
    }
    // Files dated before the cut are removed; files whose names carry no date stay.
    const QDate corte = hoje.addDays(1 - dias);
    QDir dir(pasta());
    for (const QString &nome : dir.entryList({QStringLiteral("Eventos_*.csv")}, QDir::Files)) {
        const std::optional<QDate> d = Dia_Do_Arquivo(nome);
        if (d && *d < corte)
            dir.remove(nome);
    }
}
