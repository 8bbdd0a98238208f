// SPDX-License-Identifier: GPL-3.0-or-later
#include "Log_Comunicacao.h"

#include "Arquivo_Texto.h"
#include "Clock.h"
#include "Config_Gateway.h"
#include "Defaut_Setup.h"
#include "Evento_Diario.h"
#include "Modelo_Rele.h"
#include "Registro_Slot.h"
#include "Registro_Temperatura.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>

namespace {

// Adapts the POSIX write call to the EscreveFn signature so it can serve as the default writer
// held in g_escreve.
long escreveSistema(int fd, const void *data, unsigned long size) { return ::write(fd, data, size); }

// Atomic because setEscreve may replace the writer while acrescentaRegistro loads it again on
// every write attempt.
std::atomic<Log_Comunicacao::EscreveFn> g_escreve{escreveSistema};

} // namespace

Log_Comunicacao::Log_Comunicacao(const Config_Comunicacao &config, Endereco_Modelo enderecoDe, QObject *parent)
    : QObject(parent), config_(config), enderecoDe_(std::move(enderecoDe)), nSlots_(static_cast<std::size_t>(Fim_Slots_Site())),
      leituraSlot_(new std::atomic<double>[nSlots_])
{
    // Every slot starts at 0, which ultimaLeituraSlot and idadeValor read as never read, until
    // marcaLeituraSlot stores a time.
    for (std::size_t i = 0; i < nSlots_; ++i)
        leituraSlot_[i] = 0.0;
}

std::atomic<std::uint64_t> *Log_Comunicacao::counterMsgTx(int device)
{
    Rele *r = releOuNada(device);
    // Null both for a device with no relay and for a relay whose model keeps no numbering of its
    // own.
    return r && r->modelo->numeracaoPropria ? &r->txNaResposta : nullptr;
}

QString Log_Comunicacao::arquivoTemperatura(int device, int address)
{
    return QDir::current().absoluteFilePath(QStringLiteral("../Log/LogAddress_%1.%2")
                                                .arg(address)
                                                .arg(QString::fromLatin1(modeloRele(device).code)));
}

QString Log_Comunicacao::linhaLog(const QString &kind, int index, double timestamp, std::optional<int> valor)
{
    const ReadSlot s = Read_Registro_RS485.get(index);
    const bool erro = kind == QStringLiteral("Error");
    // The timestamp is in seconds and is scaled to milliseconds for QDateTime.
    const QString quando =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(timestamp * 1000.0)).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // An Error line pads the description to 50 columns and puts four blanks where a value would
    // go. Read and Write lines show the description as is, then the value padded to 4 columns.
    const QString descricao = erro ? s.MsgLog.leftJustified(50, QLatin1Char(' ')) : s.MsgLog;
    const QString texto = erro ? QStringLiteral("    ")
                               : QString::number(valor.value_or(s.Value)).leftJustified(4, QLatin1Char(' '));
    // Address and registry are zero-padded to three digits, so address 7 prints as "007".
    return quando.leftJustified(20, QLatin1Char(' ')) + QStringLiteral(" - Address: ") +
           QStringLiteral("%1").arg(s.Address, 3, 10, QLatin1Char('0')) + QStringLiteral(" - Registry: ") +
           QStringLiteral("%1").arg(s.Registry, 3, 10, QLatin1Char('0')) + QStringLiteral(" - ") + descricao +
           QStringLiteral("\t\t ") + texto;
}

void Log_Comunicacao::Stamp_Log_Status(const QString &kind, int index, double timestamp, std::optional<int> valor)
{
    // Any other kind is dropped without a trace.
    if (kind != QStringLiteral("Read") && kind != QStringLiteral("Write") && kind != QStringLiteral("Error"))
        return;
    const Rele *r = releDoSlot(index);
    // A slot outside every relay, or one whose model has no communication log view, emits nothing.
    if (!r || !r->modelo->logComunicacao)
        return;
    emit linha(r->id, kind, linhaLog(kind, index, timestamp, valor));
}

bool Log_Comunicacao::GravaLogDados(int index, int address, int registry, int value, double timestamp)
{
    // An index past every relay counts as the last one's.
    const std::vector<Rele *> &reles = Site_Reles();
    const Rele *r = releDoSlot(index);
    // An index that lies in no relay and is below the first relay's base goes to the first relay.
    // Any other such index goes to the last relay.
    if (!r)
        r = index < reles.front()->base ? reles.front() : reles.back();
    const Modelo_Rele *m = r->modelo;
    // Temperatures by their slot: every road reads them into the same slots,
    // whatever number the register has on the road.
    const int temp1 = r->slot(m->campos.tempS1);
    // Only the model's sensor slots are written. For example, temp1 = 40 with 3 sensors stores
    // slots 40 to 42. Any other slot returns true because there is nothing to store.
    if (index < temp1 || index >= temp1 + m->sensors)
        return true;

    const QString nome = arquivoTemperatura(r->id, address);
    QString porque;
    const bool ok = acrescentaRegistro(nome, Registro_Temperatura(address, registry, value, timestamp) + FIM_DE_LINHA, &porque);
    // Announce only a change: a full disk must not flood the operator.
    QString texto;
    std::optional<bool> falhou;   // a change between storing and not storing
    {
        std::lock_guard<std::mutex> g(falhasMutex_);
        const auto it = falhas_.find(nome);
        // A new failure, or a failure whose reason has changed, is told again. Only the first
        // failure sets falhou, so a changed reason reaches the operator but not the journal a
        // second time.
        if (!ok && (it == falhas_.end() || it.value() != porque)) {
            if (it == falhas_.end())
                falhou = true;
            falhas_.insert(nome, porque);
            texto = QStringLiteral("Registro de temperatura NÃO gravado em %1: %2").arg(QDir::cleanPath(nome), porque);
        } else if (ok && it != falhas_.end()) {
            falhas_.erase(it);
            falhou = false;
            texto = QStringLiteral("Registro de temperatura gravado de novo em %1").arg(QDir::cleanPath(nome));
        }
    }
    // Announced after the mutex is released, so the emit does not run while the lock is held.
    if (!texto.isEmpty())
        avisa(texto);
    if (falhou && eventos)
        eventos->registro(m->device, address, *falhou, texto, timestamp);
    return ok;
}

void Log_Comunicacao::setEscreve(EscreveFn fn) { g_escreve = fn ? fn : escreveSistema; }

bool Log_Comunicacao::acrescentaRegistro(const QString &path, const QByteArray &record, QString *why)
{
    // Reads errno at call time, so each failing path sets or restores errno before calling it.
    auto falha = [why](const QString &oque) {
        if (why)
            *why = QStringLiteral("%1 (%2)").arg(oque, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    };
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir)) {
        // mkpath leaves errno unspecified. An existing path that is not a directory is reported as
        // ENOTDIR, anything else as EACCES.
        errno = QFileInfo(dir).exists() ? ENOTDIR : EACCES;
        return falha(QStringLiteral("o diretório %1 não pode ser criado").arg(QDir::cleanPath(dir)));
    }
    const QByteArray nativo = QFile::encodeName(path);
    // O_APPEND sends every write to the end of the file. O_RDWR is needed because the last byte is
    // read back with pread.
    const int fd = ::open(nativo.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return falha(QStringLiteral("não abre"));
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        // close may change errno, so the fstat error is saved and put back.
        const int e = errno;
        ::close(fd);
        errno = e;
        return falha(QStringLiteral("não abre"));
    }
    off_t antes = st.st_size;
    // A torn record at the end (a crash or an older program mid-write) is cut
    // back to the last line end, so the new record starts a line of its own.
    if (antes > 0) {
        char ultimo = '\n';
        // Trimming starts only when the file does not already end in a newline.
        if (::pread(fd, &ultimo, 1, antes - 1) == 1 && ultimo != '\n') {
            off_t fim = antes - 1;
            char buf[512];
            // Scans backward in chunks of 512 bytes. Example: size 1000 with the last newline at
            // offset 700 gives fim 999, then reads bytes 487 to 998, finds offset 700, and sets
            // fim to 701. With no newline anywhere, fim reaches 0 and the whole file is cut.
            while (fim > 0) {
                const off_t de = fim > static_cast<off_t>(sizeof buf) ? fim - static_cast<off_t>(sizeof buf) : 0;
                const ssize_t n = ::pread(fd, buf, static_cast<size_t>(fim - de), de);
                if (n <= 0)
                    break;
                const void *nl = ::memrchr(buf, '\n', static_cast<size_t>(n));
                if (nl) {
                    fim = de + (static_cast<const char *>(nl) - buf) + 1;
                    break;
                }
                fim = de;
            }
            // antes moves only if the cut succeeded, so a later rollback goes back to the size the
            // file really has.
            if (::ftruncate(fd, fim) == 0)
                antes = fim;
        }
    }
    const char *p = record.constData();
    std::size_t falta = static_cast<std::size_t>(record.size());
    while (falta > 0) {
        // Repeats until every byte is written, because a write may be partial. A write interrupted
        // by a signal is retried.
        const long n = g_escreve.load()(fd, p, falta);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 would never finish, so it is reported as a full disk.
            const int e = n == 0 ? ENOSPC : errno;
            // Roll back to the size before the record: no half record stays.
            [[maybe_unused]] const int t = ::ftruncate(fd, antes);
            ::close(fd);
            errno = e;
            return falha(QStringLiteral("falha de escrita"));
        }
        p += n;
        falta -= static_cast<std::size_t>(n);
    }
    // A failing close is reported as a failure even though every byte was already handed to write.
    if (::close(fd) != 0)
        return falha(QStringLiteral("falha ao fechar"));
    return true;
}

void Log_Comunicacao::avisa(const QString &text)
{
    // Flushed at once so the console shows the message even if the program stops soon after.
    std::fprintf(stderr, "Calvetra: %s\n", qPrintable(text));
    std::fflush(stderr);
    emit aviso(text);
}

double Log_Comunicacao::ultimaLeituraBoa(int device) const
{
    std::lock_guard<std::mutex> g(leiturasMutex_);
    // An unknown device reads as 0.
    return ultimaLeitura_.value(device, 0.0);
}

void Log_Comunicacao::marcaInicio(int device)
{
    std::lock_guard<std::mutex> g(leiturasMutex_);
    // Only the start time is set. ultimaResposta_ is left alone, so semRespostaRecente stays true
    // until the first reply.
    ultimaLeitura_.insert(device, calvetra::now());
}

double Log_Comunicacao::ultimaResposta(int device) const
{
    std::lock_guard<std::mutex> g(leiturasMutex_);
    return ultimaResposta_.value(device, 0.0);
}

// A 2 s period gives max(6, 10) = 10 s. A 5 s period gives 15 s.
double Log_Comunicacao::limiteValoresVelhos(double periodoSegundos) { return std::max(3.0 * periodoSegundos, 10.0); }

double Log_Comunicacao::limiteVelho(int device) const
{
    const double base = limiteValoresVelhos(config_.Periodo_Leitura());
    double ciclo = 0.0;
    {
        std::lock_guard<std::mutex> g(leiturasMutex_);
        // Uses the relay's own cycle, falling back to the site's. If neither is known yet, the
        // time of the running cycle counts. Example: a base of 10 s and a measured cycle of 8 s
        // give 24 s.
        ciclo = cicloRele_.value(device, cicloSite_);
        if (ciclo <= 0.0 && inicioCiclo_ > 0.0)
            ciclo = calvetra::now() - inicioCiclo_;
    }
    return std::max(base, CICLOS_ATE_VELHO * ciclo);
}

void Log_Comunicacao::cicloComeca()
{
    std::lock_guard<std::mutex> g(leiturasMutex_);
    inicioCiclo_ = calvetra::now();
}

void Log_Comunicacao::cicloTermina(bool completo)
{
    std::lock_guard<std::mutex> g(leiturasMutex_);
    const double inicio = inicioCiclo_;
    inicioCiclo_ = 0.0;
    // inicioCiclo_ is cleared in every case. A cut-short cycle, or an end with no matching start,
    // changes no measure.
    if (!completo || inicio <= 0.0)
        return;
    const double duracao = calvetra::now() - inicio;
    cicloSite_ = duracao;
    // Only relays whose last reply came during this cycle take its duration. A silent relay keeps
    // its older measure.
    for (auto it = ultimaResposta_.cbegin(); it != ultimaResposta_.cend(); ++it)
        if (it.value() >= inicio)
            cicloRele_.insert(it.key(), duracao);
}

void Log_Comunicacao::esqueceCiclos()
{
    std::lock_guard<std::mutex> g(leiturasMutex_);
    inicioCiclo_ = 0.0;
    cicloSite_ = 0.0;
    cicloRele_.clear();
}

bool Log_Comunicacao::passouDoLimite(double ultima, int device) const
{
    return calvetra::now() - ultima > limiteVelho(device);
}

bool Log_Comunicacao::valoresVelhos(int device) const
{
    const double ultima = ultimaLeituraBoa(device);
    // A model that was never started or read (0) is not stale.
    return ultima > 0.0 && passouDoLimite(ultima, device);
}

bool Log_Comunicacao::semRespostaRecente(int device) const
{
    const double resposta = ultimaResposta(device);
    // Unlike valoresVelhos, having no reply at all counts as no recent reply.
    return resposta <= 0.0 || passouDoLimite(resposta, device);
}

void Log_Comunicacao::marcaLeituraSlot(int n, double quando)
{
    // An index out of range is ignored.
    if (n >= 0 && static_cast<std::size_t>(n) < nSlots_)
        leituraSlot_[static_cast<std::size_t>(n)].store(quando);
}

double Log_Comunicacao::ultimaLeituraSlot(int n) const
{
    return n >= 0 && static_cast<std::size_t>(n) < nSlots_ ? leituraSlot_[static_cast<std::size_t>(n)].load() : 0.0;
}

Idade_Valor Log_Comunicacao::idadeValor(int n) const
{
    // A slot the road in use cannot read is unavailable, whatever its times say.
    if (!Slot_Lido_Pela_Via(n, Via_Leitura(config_)))
        return Idade_Valor::Indisponivel;
    const double ultima = ultimaLeituraSlot(n);
    if (ultima <= 0.0)
        return Idade_Valor::Nunca_Lido;
    const Rele *r = releDoSlot(n);
    // A slot with no relay is judged with device -1, which falls back to the site cycle.
    return passouDoLimite(ultima, r ? r->id : -1) ? Idade_Valor::Velho : Idade_Valor::Atual;
}

void Log_Comunicacao::Atualiza_Msg_RX_Error(int address, int kind)
{
    for (Rele *r : Site_Reles()) {
        // Every relay whose configured address matches is counted. Without an address function,
        // nothing is counted.
        if (!enderecoDe_ || enderecoDe_(r->id) != address)
            continue;
        if (kind == 0) {
            {
                std::lock_guard<std::mutex> g(leiturasMutex_);
                const double agora = calvetra::now();
                // A reply stamps the last good read and the last reply with the same instant.
                ultimaLeitura_.insert(r->id, agora);
                ultimaResposta_.insert(r->id, agora);
            }
            ++r->rx;
            // Records the transmit count as of this reply, but only for models that keep their own
            // numbering.
            if (auto *c = counterMsgTx(r->id))
                *c = r->tx.load();
        } else {
            ++r->err;
        }
    }
}

void Log_Comunicacao::Set_Atualiza_Tela(int address)
{
    for (Rele *r : Site_Reles()) {
        if (!enderecoDe_ || enderecoDe_(r->id) != address)
            continue;
        // Each relay at the address is marked for a screen refresh and counts one more transmitted
        // message.
        r->atualiza = true;
        ++r->tx;
    }
}
