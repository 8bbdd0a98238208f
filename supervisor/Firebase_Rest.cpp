// SPDX-License-Identifier: GPL-3.0-or-later
#include "Firebase_Rest.h"

#include "Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace calvetra {

namespace {

struct FechaCurl {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct FechaMulti {
    void operator()(CURLM *m) const { curl_multi_cleanup(m); }
};

// How often a request in progress looks at the stop condition, milliseconds.
constexpr int kPassoMs = 100;

thread_local long long t_requisicoes = 0;
thread_local long long t_recebidos = 0;
thread_local long long t_enviados = 0;

// This thread's handle: kept between requests so the connection (and its TLS
// session) is reused. Pool threads outlive a run, so the run frees it.
// The multi handle drives it in short steps, so a stop is seen while the
// database is silent; it also holds the connection cache.
thread_local std::unique_ptr<CURLM, FechaMulti> t_multi;
thread_local std::unique_ptr<CURL, FechaCurl> t_handle;
thread_local std::function<bool()> t_parar;

CURL *handleDaThread()
{
    static std::once_flag global;
    std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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
    CURLM *m = t_multi.get();
    if (curl_multi_add_handle(m, h) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode resultado = CURLE_OK;
    for (;;) {
        int correndo = 0;
        if (curl_multi_perform(m, &correndo) != CURLM_OK) {
            resultado = CURLE_FAILED_INIT;
            break;
        }
        int restam = 0;
        bool fim = false;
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
        if (Firebase_Parado()) {
            parado = true;
            resultado = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(m, nullptr, 0, kPassoMs, nullptr);
    }
    curl_multi_remove_handle(m, h);   // an unfinished transfer's connection is closed
    return resultado;
}

size_t recebe(char *dados, size_t tamanho, size_t n, void *destino)
{
    static_cast<QByteArray *>(destino)->append(dados, static_cast<int>(tamanho * n));
    return tamanho * n;
}

QString segmento(const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

} // namespace

void Libera_Conexao_Firebase()
{
    t_handle.reset();
    t_multi.reset();
}

Parada_Firebase::Parada_Firebase(std::function<bool()> parar) : anterior_(std::move(t_parar))
{
    t_parar = std::move(parar);
}

Parada_Firebase::~Parada_Firebase() { t_parar = std::move(anterior_); }

bool Firebase_Parado() { return t_parar && t_parar(); }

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

Cliente_Firebase::Cliente_Firebase(Config_Firebase config)
    : config_(std::move(config)), emulador_(qEnvironmentVariable("FIREBASE_DATABASE_EMULATOR_HOST").trimmed())
{
}

QString Cliente_Firebase::authDomain() const { return config_.projectId + QStringLiteral(".firebaseapp.com"); }

QString Cliente_Firebase::storageBucket() const { return config_.projectId + QStringLiteral(".appspot.com"); }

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

Cliente_Firebase::Resposta Cliente_Firebase::pede(const char *metodo, const QString &path, const QString &consulta,
                                                  const QByteArray &corpo)
{
    Resposta r;
    if (Firebase_Parado()) {
        r.erro = QStringLiteral("%1 %2: interrompido").arg(QString::fromLatin1(metodo), path);
        return r;
    }
    CURL *h = handleDaThread();
    if (!h) {
        r.erro = QStringLiteral("no HTTP handle");
        return r;
    }
    const double limite = teto_ > 0 ? std::min(config_.limiteTotal, teto_) : config_.limiteTotal;
    // At least 1 ms: 0 would mean no limit at all.
    const long limiteMs = std::max(1L, static_cast<long>(limite * 1000));
    curl_easy_reset(h);   // options only: the connection cache stays
    const QByteArray endereco = url(path, consulta).toUtf8();
    char erroCurl[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, endereco.constData());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     std::min(limiteMs, std::max(1L, static_cast<long>(config_.limiteConexao * 1000))));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limiteMs);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erroCurl);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, recebe);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &r.corpo);
    curl_slist *cabecalhos = nullptr;
    if (qstrcmp(metodo, "GET") != 0) {
        cabecalhos = curl_slist_append(cabecalhos, "Content-Type: application/json");
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, cabecalhos);
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, metodo);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(corpo.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, corpo.constData());
    }
    ++t_requisicoes;
    bool parado = false;
    const CURLcode c = executa(h, parado);
    curl_off_t baixado = 0, enviado = 0, cabecalho = 0;
    long pedido = 0;
    curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &baixado);
    curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &enviado);
    curl_easy_getinfo(h, CURLINFO_HEADER_SIZE, &cabecalho);
    curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &pedido);
    t_recebidos += baixado + cabecalho;
    t_enviados += enviado + pedido;
    curl_slist_free_all(cabecalhos);
    if (c != CURLE_OK) {
        const QString porque = parado ? QStringLiteral("interrompido")
                                      : QString::fromUtf8(erroCurl[0] ? erroCurl : curl_easy_strerror(c));
        r.erro = QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(metodo), path, porque);
        return r;
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.status);
    if (r.status < 200 || r.status > 299)
        r.erro = QStringLiteral("%1 %2: HTTP %3").arg(QString::fromLatin1(metodo), path).arg(r.status);
    return r;
}

Leitura_Firebase Cliente_Firebase::get(const QString &path, bool shallow)
{
    Leitura_Firebase l;
    const Resposta r = pede("GET", path, shallow ? QStringLiteral("shallow=true") : QString(), QByteArray());
    if (!r.erro.isEmpty()) {
        l.erro = r.erro;
        return l;
    }
    const std::optional<QJsonValue> v = Json_Firebase(r.corpo);
    if (!v) {
        l.erro = QStringLiteral("GET %1: the reply is not JSON").arg(path);
        return l;
    }
    l.ok = true;
    l.valor = *v;
    return l;
}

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

long long Cliente_Firebase::requisicoes() { return t_requisicoes; }
long long Cliente_Firebase::bytesRecebidos() { return t_recebidos; }
long long Cliente_Firebase::bytesEnviados() { return t_enviados; }

} // namespace calvetra
