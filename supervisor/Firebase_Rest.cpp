// SPDX-License-Identifier: GPL-3.0-or-later
#include "Firebase_Rest.h"

#include "Clock.h"
#include "Firebase_Login.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace calvetra {

namespace {

// Deleter that lets `t_handle` run `curl_easy_cleanup` when it is reset or when its thread ends.
struct FechaCurl {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
// Deleter for `t_multi`, run by `Libera_Conexao_Firebase` or at thread end.
struct FechaMulti {
    void operator()(CURLM *m) const { curl_multi_cleanup(m); }
};

// How often a request in progress looks at the stop condition, milliseconds.
constexpr int kPassoMs = 100;

// Per-thread totals read by `requisicoes`, `bytesRecebidos` and `bytesEnviados`;
// `Libera_Conexao_Firebase` does not reset them, so they keep growing across runs on a pool
// thread.
thread_local long long t_requisicoes = 0;
thread_local long long t_recebidos = 0;
thread_local long long t_enviados = 0;

// This thread's handle: kept between requests so the connection (and its TLS
// session) is reused. Pool threads outlive a run, so the run frees it.
// The multi handle drives it in short steps, so a stop is seen while the
// database is silent; it also holds the connection cache.
thread_local std::unique_ptr<CURLM, FechaMulti> t_multi;
// Reused by every request on this thread; `transfere` calls `curl_easy_reset` on it, which clears
// options but keeps the cached connection.
thread_local std::unique_ptr<CURL, FechaCurl> t_handle;
// The stop predicate installed by `Parada_Firebase`; when it is empty, `Firebase_Parado` is always
// false.
thread_local std::function<bool()> t_parar;

// This thread's sign-in: kept across clients, so one sign-in serves a run.
struct Sessao_Firebase {
    // Holds `apiKey`, e-mail and password joined by newlines; `garanteToken` discards the whole
    // session when any of the three differs.
    QString conta;              // key, e-mail and password it was made with
    QString idToken, refreshToken;
    double validade = 0;        // seconds an ID token lives
    // Compared with `calvetra::now()`; it is set only after a successful `entra` or `renova`.
    double expira = 0;          // clock time its ID token ends
    // Until this clock time, `garanteToken` makes no request and returns the stored `erro`.
    double proximaTentativa = 0;
    double espera = 0;          // back-off after a refused sign-in, seconds
    QString erro;               // why the last sign-in failed
};
// One session per thread, shared by every `Cliente_Firebase` used on that thread.
thread_local Sessao_Firebase t_sessao;
// Set by `pede` on a sign-in failure or an HTTP 401, and cleared by any other reply that has a
// status.
thread_local QString t_aviso;
// Back-off after refused sign-ins: 15, 30, 60, 120, 240 and 480 s, then held at 600 s.
constexpr double kEsperaMinima = 15.0;
constexpr double kEsperaMaxima = 600.0;

// Creates this thread's handles on first use, after the global libcurl set-up; returns null when
// either handle could not be made.
CURL *handleDaThread()
{
    Prepara_Curl();
    if (!t_multi)
        t_multi.reset(curl_multi_init());
    if (!t_handle)
        t_handle.reset(curl_easy_init());
    return t_multi ? t_handle.get() : nullptr;
}

// Runs the transfer set up on `h` to its end, or until this thread's work is
// stopped (`parado`, and CURLE_ABORTED_BY_CALLBACK).
CURLcode executa(CURL *h, bool &parado)
{
    // `h` must not already belong to the multi handle; the removal at the end of this function
    // keeps that true for the next call.
    CURLM *m = t_multi.get();
    if (curl_multi_add_handle(m, h) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode resultado = CURLE_OK;
    for (;;) {
        int correndo = 0;
        // Each pass advances the transfer as far as it can go without blocking.
        if (curl_multi_perform(m, &correndo) != CURLM_OK) {
            resultado = CURLE_FAILED_INIT;
            break;
        }
        int restam = 0;
        bool fim = false;
        // Drains every queued message, but only the DONE message for `h` ends the loop and
        // supplies the result.
        while (CURLMsg *msg = curl_multi_info_read(m, &restam)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) {
                resultado = msg->data.result;
                fim = true;
            }
        }
        if (fim)
            break;
        if (correndo == 0) {   // ended without saying how: never seen, but not a hang
            resultado = CURLE_RECV_ERROR;
            break;
        }
        // The stop is checked after each step, so an aborted transfer reports
        // `CURLE_ABORTED_BY_CALLBACK`, and `parado` tells the caller why.
        if (Firebase_Parado()) {
            parado = true;
            resultado = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // Sleeps until there is socket activity or `kPassoMs` has passed, which bounds how late a
        // stop is noticed.
        curl_multi_poll(m, nullptr, 0, kPassoMs, nullptr);
    }
    curl_multi_remove_handle(m, h);   // an unfinished transfer's connection is closed
    return resultado;
}

// libcurl write callback: it appends each chunk to the `QByteArray` given as `CURLOPT_WRITEDATA`,
// and returning the full size tells libcurl that everything was taken.
size_t recebe(char *dados, size_t tamanho, size_t n, void *destino)
{
    static_cast<QByteArray *>(destino)->append(dados, static_cast<int>(tamanho * n));
    return tamanho * n;
}

// Percent-encodes the whole string, '/' included: `"a/b"` becomes `"a%2Fb"`, so each piece stays
// one URL segment.
QString segmento(const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

} // namespace

void Prepara_Curl()
{
    // `call_once` runs `curl_global_init` only on the first call, even when several threads call
    // at once.
    static std::once_flag global;
    std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void Libera_Conexao_Firebase()
{
    // Between requests `executa` has already removed the easy handle from the multi handle.
    // Clearing the session forces a fresh sign-in on this thread's next request.
    t_handle.reset();
    t_multi.reset();
    t_sessao = Sessao_Firebase{};
    t_aviso.clear();
}

// Returns the warning of the calling thread only.
QString Aviso_Login_Firebase() { return t_aviso; }

// Saves the predicate that was active and replaces it; the destructor restores it, so nested stops
// stack and the innermost one applies while it lives.
Parada_Firebase::Parada_Firebase(std::function<bool()> parar) : anterior_(std::move(t_parar))
{
    t_parar = std::move(parar);
}

Parada_Firebase::~Parada_Firebase() { t_parar = std::move(anterior_); }

bool Firebase_Parado() { return t_parar && t_parar(); }

// Example: 0.25 s sleeps 0.1, 0.1, then 0.05. The stop is checked before each step and once more
// at the end.
bool Espera_Firebase(double segundos)
{
    // Counted in the steps slept, not read back from the clock, whose
    // seconds since the epoch are too coarse for exact sums.
    for (double resta = segundos; resta > 1e-9;) {
        if (Firebase_Parado())
            return false;
        const double passo = std::min(resta, kPassoMs / 1000.0);
        calvetra::sleepFor(passo);
        resta -= passo;
    }
    return !Firebase_Parado();
}

// Example: a body of `null` becomes `[null]`, one Null value. An empty body gives `[]`, and `1,2`
// gives two elements; the size check rejects both.
std::optional<QJsonValue> Json_Firebase(const QByteArray &corpo)
{
    // QJsonDocument takes only objects and arrays: wrap the body in an array
    // so that numbers, strings and null parse too.
    QJsonParseError e{};
    const QJsonDocument d = QJsonDocument::fromJson("[" + corpo + "]", &e);
    if (e.error != QJsonParseError::NoError || !d.isArray() || d.array().size() != 1)
        return std::nullopt;
    return d.array().at(0);
}

// The emulator hosts are read once, at construction; when they are empty the real Google hosts are
// used.
Cliente_Firebase::Cliente_Firebase(Config_Firebase config)
    : config_(std::move(config)), emulador_(qEnvironmentVariable("FIREBASE_DATABASE_EMULATOR_HOST").trimmed()),
      emuladorAuth_(qEnvironmentVariable("FIREBASE_AUTH_EMULATOR_HOST").trimmed())
{
}

QString Cliente_Firebase::authDomain() const { return config_.projectId + QStringLiteral(".firebaseapp.com"); }

QString Cliente_Firebase::storageBucket() const { return config_.projectId + QStringLiteral(".appspot.com"); }

// Unlike `url`, nothing here is percent-encoded.
QString Cliente_Firebase::databaseURL() const
{
    return QStringLiteral("https://%1-default-rtdb.firebaseio.com/%2").arg(config_.projectId, config_.macId);
}

QString Cliente_Firebase::url(const QString &path, const QString &consulta) const
{
    QStringList partes{segmento(config_.macId)};
    for (const QString &p : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        partes << segmento(p);
    QStringList query;
    QString base;
    if (emulador_.isEmpty()) {
        base = QStringLiteral("https://%1-default-rtdb.firebaseio.com").arg(segmento(config_.projectId));
    } else {
        base = QStringLiteral("http://") + emulador_;
        query << QStringLiteral("ns=") + segmento(config_.projectId);
    }
    if (!consulta.isEmpty())
        query << consulta;
    QString u = base + QLatin1Char('/') + partes.join(QLatin1Char('/')) + QStringLiteral(".json");
    if (!query.isEmpty())
        u += QLatin1Char('?') + query.join(QLatin1Char('&'));
    return u;
}

// Status 0 in the result means no HTTP reply was obtained; `rotulo` prefixes every error text
// instead of the address, which may carry the key or a token.
Cliente_Firebase::Resposta Cliente_Firebase::transfere(const char *metodo, const QByteArray &endereco,
                                                       const QByteArray &corpo, const char *tipo, const QString &rotulo)
{
    Resposta r;
    // A stopped thread starts no new transfer.
    if (Firebase_Parado()) {
        r.erro = QStringLiteral("%1: interrompido").arg(rotulo);
        return r;
    }
    CURL *h = handleDaThread();
    if (!h) {
        r.erro = QStringLiteral("no HTTP handle");
        return r;
    }
    // Example: `limiteTotal` 10 and `teto_` 2.5 give 2500 ms; `teto_` 0 leaves 10000 ms.
    const double limite = teto_ > 0 ? std::min(config_.limiteTotal, teto_) : config_.limiteTotal;
    // At least 1 ms: 0 would mean no limit at all.
    const long limiteMs = std::max(1L, static_cast<long>(limite * 1000));
    curl_easy_reset(h);   // options only: the connection cache stays
    // libcurl fills this with a readable reason on failure; when it stays empty, the generic text
    // for the code is used.
    char erroCurl[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, endereco.constData());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Plain HTTP is allowed only for the emulator addresses; the other addresses `url` and `base`
    // build start with https.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // The connect limit never exceeds the total: `limiteConexao` 5 with a total of 2.5 s gives
    // 2500 ms.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     std::min(limiteMs, std::max(1L, static_cast<long>(config_.limiteConexao * 1000))));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limiteMs);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erroCurl);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, recebe);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &r.corpo);
    curl_slist *cabecalhos = nullptr;
    // GET sends no body and no content type. Other methods send the method name with `corpo` as
    // the body; libcurl does not copy `CURLOPT_POSTFIELDS`, so `corpo` must live until `executa`
    // returns.
    if (qstrcmp(metodo, "GET") != 0) {
        cabecalhos = curl_slist_append(cabecalhos, tipo);
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, cabecalhos);
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, metodo);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(corpo.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, corpo.constData());
    }
    // Counted even when the transfer later fails.
    ++t_requisicoes;
    bool parado = false;
    const CURLcode c = executa(h, parado);
    curl_off_t baixado = 0, enviado = 0, cabecalho = 0;
    long pedido = 0;
    curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &baixado);
    curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &enviado);
    curl_easy_getinfo(h, CURLINFO_HEADER_SIZE, &cabecalho);
    curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &pedido);
    // Received bytes are body plus headers; sent bytes are body plus the request head.
    t_recebidos += baixado + cabecalho;
    t_enviados += enviado + pedido;
    curl_slist_free_all(cabecalhos);
    // On a transport failure the status stays 0, which `entra` and `renova` use to tell an
    // unreachable service from a refusal.
    if (c != CURLE_OK) {
        const QString porque = parado ? QStringLiteral("interrompido")
                                      : QString::fromUtf8(erroCurl[0] ? erroCurl : curl_easy_strerror(c));
        r.erro = QStringLiteral("%1: %2").arg(rotulo, porque);
        return r;
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.status);
    // A non-2xx status keeps the body, so `Mensagem_Erro_Login` can read the service's error code.
    if (r.status < 200 || r.status > 299)
        r.erro = QStringLiteral("%1: HTTP %2").arg(rotulo).arg(r.status);
    return r;
}

QString Cliente_Firebase::base(const QString &servico) const
{
    return emuladorAuth_.isEmpty() ? QStringLiteral("https://") + servico
                                   : QStringLiteral("http://%1/%2").arg(emuladorAuth_, servico);
}

// Password sign-in that stores both tokens in this thread's session; `expiresIn` arrives as text
// in seconds, so `"3600"` gives `validade` 3600.
bool Cliente_Firebase::entra(QString &erro)
{
    const QByteArray endereco = (base(QStringLiteral("identitytoolkit.googleapis.com")) +
                                 QStringLiteral("/v1/accounts:signInWithPassword?key=") + segmento(config_.apiKey))
                                    .toUtf8();
    const QByteArray corpo = QJsonDocument(QJsonObject{{QStringLiteral("email"), config_.email},
                                                       {QStringLiteral("password"), config_.senha},
                                                       {QStringLiteral("returnSecureToken"), true}})
                                 .toJson(QJsonDocument::Compact);
    const Resposta r = transfere("POST", endereco, corpo, "Content-Type: application/json", QStringLiteral("entrar"));
    const QJsonObject o = QJsonDocument::fromJson(r.corpo).object();
    const QString id = o.value(QStringLiteral("idToken")).toString();
    const QString renovacao = o.value(QStringLiteral("refreshToken")).toString();
    // A transport error, an HTTP error, or a reply missing either token each count as a failure.
    if (!r.erro.isEmpty() || id.isEmpty() || renovacao.isEmpty()) {
        erro = r.status == 0 ? QStringLiteral("Firebase: serviço de autenticação inacessível (%1)").arg(r.erro)
                             : Mensagem_Erro_Login(r.corpo, r.status);
        return false;
    }
    Sessao_Firebase &s = t_sessao;
    s.idToken = id;
    s.refreshToken = renovacao;
    s.validade = o.value(QStringLiteral("expiresIn")).toString().toDouble();
    s.expira = calvetra::now() + s.validade;
    return true;
}

// Returns false without setting `erro` when there is no refresh token, so `garanteToken` goes
// straight to `entra`.
bool Cliente_Firebase::renova(QString &erro)
{
    Sessao_Firebase &s = t_sessao;
    if (s.refreshToken.isEmpty())
        return false;
    const QByteArray endereco =
        (base(QStringLiteral("securetoken.googleapis.com")) + QStringLiteral("/v1/token?key=") + segmento(config_.apiKey))
            .toUtf8();
    // Form-encoded body, with the refresh token percent-encoded.
    const QByteArray corpo = "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(s.refreshToken);
    const Resposta r = transfere("POST", endereco, corpo, "Content-Type: application/x-www-form-urlencoded",
                                 QStringLiteral("renovar"));
    const QJsonObject o = QJsonDocument::fromJson(r.corpo).object();
    const QString id = o.value(QStringLiteral("id_token")).toString();
    if (!r.erro.isEmpty() || id.isEmpty()) {
        erro = r.status == 0 ? QStringLiteral("Firebase: serviço de autenticação inacessível (%1)").arg(r.erro)
                             : Mensagem_Erro_Login(r.corpo, r.status);
        s.refreshToken.clear();   // refused: sign in again with the password
        return false;
    }
    s.idToken = id;
    // Keeps the old refresh token when the reply carries none.
    s.refreshToken = o.value(QStringLiteral("refresh_token")).toString(s.refreshToken);
    s.validade = o.value(QStringLiteral("expires_in")).toString().toDouble();
    s.expira = calvetra::now() + s.validade;
    return true;
}

bool Cliente_Firebase::garanteToken(bool renovar, QString &erro)
{
    Sessao_Firebase &s = t_sessao;
    const QString conta = config_.apiKey + QLatin1Char('\n') + config_.email + QLatin1Char('\n') + config_.senha;
    // Aggregate initialisation sets only `conta`; the tokens, expiry and back-off start again from
    // zero.
    if (s.conta != conta)
        s = Sessao_Firebase{conta};   // another account or key: start over
    const double agora = calvetra::now();
    // Renewed ahead of its end by a tenth of its life, at most 5 min.
    const double antecedencia = std::min(300.0, s.validade / 10);
    // `renovar` forces a new token even when the current one is still valid; `pede` sets it after
    // a 401.
    if (!renovar && !s.idToken.isEmpty() && agora < s.expira - antecedencia)
        return true;
    if (agora < s.proximaTentativa) {   // backing off after a refused sign-in
        erro = s.erro;
        return false;
    }
    // Tries the refresh token first, then the password; when both fail, the error left in `erro`
    // is the one from `entra`.
    if (renova(erro) || entra(erro)) {
        s.espera = 0;
        s.erro.clear();
        return true;
    }
    s.idToken.clear();
    // The first failure waits `kEsperaMinima` (0 doubled is raised to 15), and each further
    // failure doubles the wait up to `kEsperaMaxima`.
    s.espera = std::min(kEsperaMaxima, std::max(kEsperaMinima, s.espera * 2));
    s.proximaTentativa = agora + s.espera;
    s.erro = erro;
    return false;
}

// At most two passes: the second happens only after a 401 on the first pass with an account.
Cliente_Firebase::Resposta Cliente_Firebase::pede(const char *metodo, const QString &path, const QString &consulta,
                                                  const QByteArray &corpo)
{
    const QString rotulo = QStringLiteral("%1 %2").arg(QString::fromLatin1(metodo), path);
    // Whether to sign in depends on the e-mail alone.
    const bool comConta = !config_.email.isEmpty();
    for (int tentativa = 0;; ++tentativa) {
        QString q = consulta;
        if (comConta) {
            QString erro;
            if (!garanteToken(tentativa > 0, erro)) {
                t_aviso = erro;
                Resposta r;
                r.erro = QStringLiteral("%1: %2").arg(rotulo, erro);
                return r;
            }
            // The token comes first: with `consulta` `"shallow=true"` the query becomes
            // `auth=<token>&shallow=true`.
            q = QStringLiteral("auth=") + segmento(t_sessao.idToken) + (q.isEmpty() ? QString() : QLatin1Char('&') + q);
        }
        const Resposta r = transfere(metodo, url(path, q).toUtf8(), corpo, "Content-Type: application/json", rotulo);
        if (r.status == 401 && comConta && tentativa == 0)
            continue;   // the token may have just expired: renewed once, tried again
        // A status-0 failure leaves the earlier warning in place; only a reply with a status other
        // than 401 clears it.
        if (r.status == 401)
            t_aviso = comConta ? QStringLiteral("Firebase: o banco de dados recusou a conta mesmo com a sessão iniciada; "
                                                "confira as regras do banco de dados")
                               : QStringLiteral("Firebase: o banco de dados exige entrar com uma conta; configure o "
                                                "e-mail e a senha nas configurações de comunicação (Firebase)");
        else if (r.status != 0)
            t_aviso.clear();
        return r;
    }
}

// `shallow` asks the database for a node's keys only, not their values.
Leitura_Firebase Cliente_Firebase::get(const QString &path, bool shallow)
{
    Leitura_Firebase l;
    const Resposta r = pede("GET", path, shallow ? QStringLiteral("shallow=true") : QString(), QByteArray());
    if (!r.erro.isEmpty()) {
        l.erro = r.erro;
        return l;
    }
    // An absent node's `null` body still yields `ok` with a Null value.
    const std::optional<QJsonValue> v = Json_Firebase(r.corpo);
    if (!v) {
        l.erro = QStringLiteral("GET %1: the reply is not JSON").arg(path);
        return l;
    }
    l.ok = true;
    l.valor = *v;
    return l;
}

// `erro` receives the text even on success, where it is empty.
bool Cliente_Firebase::patch(const QString &path, const QByteArray &objetoJson, QString *erro)
{
    const Resposta r = pede("PATCH", path, QString(), objetoJson);
    if (erro)
        *erro = r.erro;
    return r.erro.isEmpty();
}

bool Cliente_Firebase::put(const QString &path, const QByteArray &json, QString *erro)
{
    const Resposta r = pede("PUT", path, QString(), json);
    if (erro)
        *erro = r.erro;
    return r.erro.isEmpty();
}

bool Cliente_Firebase::remove(const QString &path, QString *erro)
{
    const Resposta r = pede("DELETE", path, QString(), QByteArray());
    if (erro)
        *erro = r.erro;
    return r.erro.isEmpty();
}

// Static, but they report only the calling thread's counters.
long long Cliente_Firebase::requisicoes() { return t_requisicoes; }
long long Cliente_Firebase::bytesRecebidos() { return t_recebidos; }
long long Cliente_Firebase::bytesEnviados() { return t_enviados; }

} // namespace calvetra
