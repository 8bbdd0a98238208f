// SPDX-License-Identifier: GPL-3.0-or-later
#include "Firebase_Rest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace calvetra {

namespace {

struct FechaCurl {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};

thread_local long long t_requisicoes = 0;
thread_local long long t_recebidos = 0;
thread_local long long t_enviados = 0;

// This thread's handle: kept between requests so the connection (and its TLS
// session) is reused. Pool threads outlive a run, so the run frees it.
thread_local std::unique_ptr<CURL, FechaCurl> t_handle;

CURL *handleDaThread()
{
    static std::once_flag global;
    std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (!t_handle)
        t_handle.reset(curl_easy_init());
    return t_handle.get();
}

size_t recebe(char *dados, size_t tamanho, size_t n, void *destino)
{
    static_cast<QByteArray *>(destino)->append(dados, static_cast<int>(tamanho * n));
    return tamanho * n;
}

QString segmento(const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

} // namespace

void Libera_Conexao_Firebase() { t_handle.reset(); }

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
    CURL *h = handleDaThread();
    if (!h) {
        r.erro = QStringLiteral("no HTTP handle");
        return r;
    }
    curl_easy_reset(h);   // options only: the connection cache stays
    const QByteArray endereco = url(path, consulta).toUtf8();
    char erroCurl[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, endereco.constData());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(config_.limiteConexao * 1000));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(config_.limiteTotal * 1000));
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
    const CURLcode c = curl_easy_perform(h);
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
        r.erro = QStringLiteral("%1 %2: %3")
                     .arg(QString::fromLatin1(metodo), path,
                          QString::fromUtf8(erroCurl[0] ? erroCurl : curl_easy_strerror(c)));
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
