// SPDX-License-Identifier: GPL-3.0-or-later
#include "Firebase_Gateway.h"

#include "Clock.h"
#include "Firebase_Login.h"
#include "Firebase_Rest.h"
#include "Rele.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>

using calvetra::Cliente_Firebase;
using calvetra::Leitura_Firebase;

namespace {

// Prints the text framed by terminal escape codes; the text goes through "%s", so a '%' inside it
// is printed as it is and not read as a format directive.
void traco(const QString &texto)
{
    std::printf("\033[1;33mFirebase: %s\033[0m\n", qPrintable(texto));
}

// How long the gateway has to answer a write request, from its posting.
constexpr double kPrazoEscrita = 5.0;
// A remaining time below this is no time for one more request.
constexpr double kMenorPedido = 0.01;

} // namespace

// Only a reference to the settings is kept, so the settings must outlive the gateway.
Gateway_Firebase::Gateway_Firebase(const Config_Comunicacao &config) : config_(config) {}

Cliente_Firebase Gateway_Firebase::Init_Firebase() const
{
    calvetra::Config_Firebase c;
    c.apiKey = config_.FirebaseApiKey();
    c.projectId = config_.FirebaseProjectId();
    c.macId = config_.FirebaseMac_ID();
    c.limiteTotal = Limite_Firebase.load();
    // The limit per connection is the total limit capped at 5 s: with Limite_Firebase at 10 it is
    // 5, and with 3 both limits are 3.
    c.limiteConexao = std::min(5.0, c.limiteTotal);
    // Signed in when an account is configured; the file is read per client,
    // so an account set in the settings window applies to the next request.
    if (const std::optional<calvetra::Conta_Firebase> conta = calvetra::Le_Conta_Firebase(
            QFileInfo(config_.Arquivo_Config()).absoluteDir().absoluteFilePath(QStringLiteral("..")))) {
        // The account directory is the one above the settings file's directory: settings at
        // /x/Conf/a.conf give /x/Conf/.., and Le_Conta_Firebase reads Conf/Firebase_Login.Conf
        // under it.
        c.email = conta->email;
        c.senha = conta->senha;
    }
    return Cliente_Firebase(c);
}

bool Gateway_Firebase::Delta_TimeStamp_Firebase(int which, double timestamp)
{
    // Works on a local copy that carimboNovo may change, and then stores it back. The load and the
    // store are separate atomic steps.
    std::atomic<double> &ultimo = which == 0 ? TimeStamp_Firebase_Device : TimeStamp_Firebase_ESP;
    double u = ultimo.load();
    const bool novo = carimboNovo(u, timestamp, which == 0 ? QStringLiteral("dos dados") : QStringLiteral("do sinal de vida"));
    ultimo = u;
    return novo;
}

bool Gateway_Firebase::carimboDoEndereco(int endereco, double timestamp)
{
    if (endereco == config_.FirebaseAddress())
        return Delta_TimeStamp_Firebase(0, timestamp);
    const auto it = carimbos_.find(endereco);
    // An address seen for the first time starts from NaN, which never compares equal, so its first
    // stamp counts as new.
    double ultimo = it == carimbos_.end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
    const bool novo = carimboNovo(ultimo, timestamp, QStringLiteral("dos dados do endereço %1").arg(endereco));
    // Stored even when nothing changed, so an address first met with a stamp far ahead gets an
    // entry that stays NaN.
    carimbos_[endereco] = ultimo;
    return novo;
}

bool Gateway_Firebase::carimboNovo(double &ultimo, double timestamp, const QString &oque)
{
    const double agora = calvetra::now();
    // Worked cases: with ultimo 1000, a stamp of 1000 is Repetido and gives false, and 1001 is
    // Novo and is kept. A stamp more than kFuturoAceito s ahead of now is Futuro: the stored value
    // is not changed and the warning below is set.
    switch (calvetra::Compara_Carimbo(ultimo, timestamp, agora)) {
    case calvetra::Carimbo::Novo:
        ultimo = timestamp;
        return true;
    case calvetra::Carimbo::Repetido:
        return false;
    case calvetra::Carimbo::Futuro:
        break;
    }
    // The stamp names the condition, so it is told once while it stays.
    Aviso_Firebase = QStringLiteral("Firebase: carimbo de tempo %1 %2 está mais de %3 h à frente do relógio deste "
                                    "computador; dados não aceitos até chegar um carimbo válido (acerte o relógio "
                                    "do gateway)")
                         .arg(oque)
                         .arg(timestamp, 0, 'f', 0)
                         .arg(calvetra::kFuturoAceito / 3600, 0, 'f', 0);
    // Each stamp far ahead overwrites the warning. It is cleared only when
    // Read_Holding_Firebase(list) starts.
    traco(Aviso_Firebase);
    return false;
}

std::vector<Registro_Firebase> Gateway_Firebase::Read_Holding_Firebase()
{
    // The list holds only the configured address, so this reads that address alone.
    return Read_Holding_Firebase({config_.FirebaseAddress()});
}

std::vector<Registro_Firebase> Gateway_Firebase::Read_Holding_Firebase(const std::vector<int> &enderecos)
{
    std::vector<Registro_Firebase> buffer;
    Aviso_Firebase.clear();
    // One client serves the heartbeat and every status read of this cycle.
    Cliente_Firebase c = Init_Firebase();
    const Leitura_Firebase beat = c.get(QStringLiteral("TimestampEsp"));
    if (!beat.ok) {
        traco(beat.erro);   // not read: the gateway state stays as it was
        return buffer;
    }
    const std::optional<double> carimboBeat = calvetra::Carimbo_Firebase(beat.valor);
    // A heartbeat that is not a number, or that is unchanged or far ahead, counts as a failure.
    // With Get_Retries_Comunicacao at 3, the fourth such read in a row sets Error_Gateway. No
    // status is read then.
    if (!carimboBeat || !Delta_TimeStamp_Firebase(1, *carimboBeat)) {
        if (++Falhas_Gateway > config_.Get_Retries_Comunicacao())
            Error_Gateway = true;
        return buffer;
    }
    // A new heartbeat resets the failure count and clears the error.
    Falhas_Gateway = 0;
    Error_Gateway = false;

    std::vector<int> lidos;
    for (const int endereco : enderecos) {
        // An address given twice is read only once, where it first appears.
        if (std::find(lidos.begin(), lidos.end(), endereco) != lidos.end())
            continue;
        lidos.push_back(endereco);
        // The node key is literally "status/address: N", for example "status/address: 3".
        const Leitura_Firebase status = c.get(QStringLiteral("status/address: %1").arg(endereco));
        const std::optional<calvetra::Status_Firebase> s =
            status.ok ? calvetra::Le_Status_Firebase(status.valor, endereco) : std::nullopt;
        if (!s) {
            traco(status.ok ? QStringLiteral("no status for address %1").arg(endereco) : status.erro);
            continue;   // this device has nothing to give; the others may
        }
        // Each device's stamp is its own: one device the gateway no longer
        // reaches goes stale alone.
        const bool novo = carimboDoEndereco(endereco, s->carimbo);
        // If the stamp of this address has not changed, its registers are left out of this cycle.
        if (novo)
            buffer.insert(buffer.end(), s->registros.begin(), s->registros.end());
    }
    return buffer;
}

std::optional<Leitura_Registro> Gateway_Firebase::Verifica_Firabase_Registers(
    const std::vector<Registro_Firebase> &buffer, int address, int registro, long long limit)
{
    // Only the first entry that matches counts. With the default limit of 65534, a value of 65535
    // (kMarcaFalha) gives the failure marker, and 65534 is returned as it is.
    for (const Registro_Firebase &r : buffer) {
        if (r.Address == address && r.Registry == registro) {
            if (!r.Value || *r.Value > limit)
                return Leitura_Registro{};
            return Leitura_Registro{*r.Value};
        }
    }
    return std::nullopt;
}

bool Gateway_Firebase::WriteSingleRegister_Firebase(int address, int registro, long long value)
{
    Cliente_Firebase c = Init_Firebase();
    const Leitura_Firebase pendente = c.get(QStringLiteral("write/valor"));
    if (!pendente.ok) {
        traco(pendente.erro);
        return false;
    }
    // A non-null write/valor means an earlier request is still posted, so nothing new is sent. The
    // caller gets false after a one-second wait.
    if (!pendente.valor.isNull()) {
        // The gateway has not carried out the last request yet.
        calvetra::Espera_Firebase(1.0);
        return false;
    }
    // Only integers go into the request, so the JSON needs no escaping.
    const QByteArray pedido = QStringLiteral("{\"address\":%1,\"register\":%2,\"res\":\"new\",\"valor\":%3}")
                                  .arg(address)
                                  .arg(registro)
                                  .arg(value)
                                  .toUtf8();
    QString erro;
    if (!c.patch(QStringLiteral("write"), pedido, &erro)) {
        traco(erro);
        std::printf("Error - Write Firebase !!\n");
        return false;
    }
    // The answer is awaited until the deadline and not beyond: each read of
    // it is cut at the deadline, and so is each wait between reads.
    const double prazo = calvetra::now() + kPrazoEscrita;
    // Worked case: if 4.2 s have passed, resta is 0.8, the read is cut to 0.8 s and the wait to
    // about 0.8 s. The loop ends once less than 0.01 s remains.
    for (double resta = kPrazoEscrita; resta >= kMenorPedido; resta = prazo - calvetra::now()) {
        c.limita(resta);
        const Leitura_Firebase res = c.get(QStringLiteral("write/res"));
        // A failed read, or any state other than pass and fail (such as "new"), means waiting for
        // the next try.
        const QString estado = res.ok ? res.valor.toString() : QString();
        if (estado == QStringLiteral("pass"))
            return true;
        if (estado == QStringLiteral("fail")) {
            std::printf("Error - Write Firebase !!\n");
            return false;
        }
        if (!calvetra::Espera_Firebase(std::min(1.0, prazo - calvetra::now())))
            return false;   // stopped
    }
    std::printf("Time Out\n");
    return false;
}

QStringList Gateway_Firebase::Read_Dados_Log_Firebase(QString *motivo)
{
    return Read_Dados_Log_Firebase(config_.FirebaseAddress(), motivo);
}

QStringList Gateway_Firebase::Read_Dados_Log_Firebase(int endereco, QString *motivo)
{
    // Traces the reason, stores it in motivo if one is given, and returns an empty list, so each
    // failure takes a single return.
    auto falha = [motivo](const QString &porque) {
        traco(porque);
        if (motivo)
            *motivo = porque;
        return QStringList();
    };
    Cliente_Firebase c = Init_Firebase();
    const Leitura_Firebase log = c.get(QStringLiteral("datalogger/address: %1").arg(endereco));
    if (!log.ok)
        return falha(QStringLiteral("falha ao ler o banco de dados (%1)").arg(log.erro));
    const std::optional<calvetra::Historico_Firebase> h = calvetra::Le_Datalogger_Firebase(log.valor, endereco);
    if (!h) {
        std::printf("Endereço não implementado\n");
        return falha(QStringLiteral("o gateway não tem registro de dados para o endereço %1").arg(endereco));
    }
    // Refused records are only traced, by their count and the first key. Only an empty set of
    // valid lines counts as a failure.
    if (!h->recusados.isEmpty())
        traco(QStringLiteral("%1 registro(s) do datalogger ignorado(s), o primeiro: %2")
                  .arg(h->recusados.size())
                  .arg(h->recusados.first()));
    if (h->linhas.isEmpty())
        return falha(QStringLiteral("o registro de dados do endereço %1 não tem nenhum valor válido").arg(endereco));
    // Cleared on success, so the caller does not see a reason left over from an earlier failure.
    if (motivo)
        motivo->clear();
    return h->linhas;
}

QString Arquivo_Log_Firebase(int endereco)
{
    // Resolved against the current working directory at the time of the call, with DIR_LOG as the
    // subdirectory.
    return QDir::current().absoluteFilePath(QStringLiteral("%1/LogAddress_%2_Firebase.RV").arg(DIR_LOG).arg(endereco));
}

// The "::" reaches the free function that shares this member's name.
QString Gateway_Firebase::Arquivo_Log_Firebase() const { return ::Arquivo_Log_Firebase(config_.FirebaseAddress()); }

int Endereco_Firebase(const Rele &r, const Config_Comunicacao &config)
{
    // Whether a site is defined decides this: a site file gives each relay the address that config
    // maps to its id.
    return Site_Definido() ? config.Get_Address_Modelo(r.id) : config.FirebaseAddress();
}

std::vector<int> Enderecos_Firebase(const Config_Comunicacao &config)
{
    if (!Site_Definido())
        return {config.FirebaseAddress()};
    std::vector<int> enderecos;
    // Only relays whose scan flag is on are read, so the list is empty when no relay is scanned.
    for (const Rele *r : Site_Reles())
        if (r->scan.load())
            enderecos.push_back(Endereco_Firebase(*r, config));
    return enderecos;   // an address twice is read once
}

// Always writes the file of the configured address, whatever argument is passed.
bool Gateway_Firebase::Write_Log_Firebase(int) { return Write_Log_Firebase_Endereco(config_.FirebaseAddress()); }

bool Gateway_Firebase::Write_Log_Firebase_Endereco(int endereco)
{
    QDir().mkpath(DIR_LOG);
    // Written whole or not at all: the history plot never reads half a file.
    const QString arquivo = ::Arquivo_Log_Firebase(endereco);
    QSaveFile f(arquivo);
    // If opening fails, ok is false: the loop writes nothing and commit is never reached, so the
    // file that is already there stays as it is.
    bool ok = f.open(QIODevice::WriteOnly);
    for (const QString &l : Lista_Log_Firebase) {
        if (!ok)
            break;
        // toLatin1 turns characters outside Latin-1 into '?'.
        const QByteArray linha = l.toLatin1() + '\n';
        // A short write stops the loop, and the file is then not committed.
        ok = f.write(linha) == linha.size();
    }
    ok = ok && f.commit();
    if (!ok)
        traco(QStringLiteral("cannot write %1").arg(arquivo));
    // The list is emptied even when writing fails, so those lines are dropped.
    Lista_Log_Firebase.clear();
    return ok;
}
