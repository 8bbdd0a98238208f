// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cliente_Atualizacao.h"

#include "Arquivo_Texto.h"
#include "Clock.h"
#include "Pacote_Tar.h"
#include "Versao_Programa.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <curl/curl.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#ifndef CALVETRA_SERVIDOR_ATUALIZACAO
#define CALVETRA_SERVIDOR_ATUALIZACAO ""
#endif
#ifndef CALVETRA_CHAVE_ATUALIZACAO
#define CALVETRA_CHAVE_ATUALIZACAO ""
#endif

namespace {

// Staging folder inside the install folder, where extract writes the whole new version first; it
// is cleared before use and removed once extract ends, whether it succeeds or fails.
const QString PASTA_NOVA = QStringLiteral(".atualizacao-nova");
// Holding folder for each live file that a new one replaces, kept under the same relative path so
// that a failed move can be undone; it is removed when extract ends.
const QString PASTA_ANTERIOR = QStringLiteral(".atualizacao-anterior");

// Outcome of one transfer: ok means libcurl finished without error, which can still carry a
// non-200 status; grandeDemais marks a body cut off at its size limit.
struct Resposta {
    bool ok = false;
    long status = 0;
    bool grandeDemais = false;
    QByteArray corpo;
    QString erro;
};

// State handed to the write callback: the body being filled, the most bytes it may reach and
// whether that limit was hit.
struct Recepcao {
    QByteArray *corpo;
    qint64 limite;
    bool excedeu = false;
};

// Appends each chunk while the total stays within the limit. Example: limit 100, 90 bytes held, a
// 20-byte chunk arrives; 110 > 100, so excedeu is set and 0 is returned, which libcurl treats as a
// write error.
size_t recebe(char *dados, size_t tamanho, size_t n, void *usuario)
{
    auto *r = static_cast<Recepcao *>(usuario);
    const size_t bytes = tamanho * n;
    if (r->corpo->size() + static_cast<qint64>(bytes) > r->limite) {
        r->excedeu = true;
        return 0;   // ends the transfer
    }
    r->corpo->append(dados, static_cast<int>(bytes));
    return bytes;
}

// One GET over HTTPS only, certificates checked, no redirects followed.
Resposta busca(const QString &endereco, double limiteConexao, double limiteTotal, qint64 limiteBytes,
               const QString &ca)
{
    // libcurl's global setup runs once per process, on the first transfer, whichever thread makes
    // it.
    static std::once_flag global;
    std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    Resposta r;
    CURL *h = curl_easy_init();
    if (!h) {
        r.erro = QStringLiteral("libcurl não iniciou");
        return r;
    }
    const QByteArray url = endereco.toUtf8();
    const QByteArray caArquivo = QFile::encodeName(ca);
    char erroCurl[CURL_ERROR_SIZE] = {0};
    Recepcao rec{&r.corpo, limiteBytes};
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    // Timeouts then do not rely on signals, as transfers outside the main thread need.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Only https is allowed, so an http address fails instead of being fetched in clear text.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // An empty ca keeps libcurl's default certificate store, while a path replaces it.
    if (!ca.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caArquivo.constData());
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Limits arrive in seconds as doubles and are passed in milliseconds: 2.5 becomes 2500.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limiteConexao * 1000));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limiteTotal * 1000));
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erroCurl);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, recebe);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &rec);
    const CURLcode c = curl_easy_perform(h);
    // The status is read even after a failed perform, so it is 0 when no answer arrived.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.status);
    curl_easy_cleanup(h);
    // Set before the error check because a cut-off body also makes perform fail; falhaDaResposta
    // tests it first, so the size cause wins over a plain network error.
    r.grandeDemais = rec.excedeu;
    if (c != CURLE_OK) {
        // libcurl's detailed message is used when it filled the buffer, otherwise the generic text
        // for the code.
        r.erro = QString::fromLocal8Bit(erroCurl[0] ? erroCurl : curl_easy_strerror(c));
        return r;
    }
    r.ok = true;
    return r;
}

// Why a transfer brought nothing usable (`excesso` when it ran past its
// size limit), or nothing when it brought a whole 200 answer.
std::optional<std::pair<Falha_Atualizacao, QString>> falhaDaResposta(const Resposta &r, Falha_Atualizacao excesso,
                                                                     const QString &detalheExcesso)
{
    // The order decides the reported cause: size, then transfer error, then status. Example: a 404
    // received whole gives Resposta_Http with "HTTP 404", and a timeout gives Rede with libcurl's
    // text.
    if (r.grandeDemais)
        return std::make_pair(excesso, detalheExcesso);
    if (!r.ok)
        return std::make_pair(Falha_Atualizacao::Rede, r.erro);
    if (r.status != 200)
        return std::make_pair(Falha_Atualizacao::Resposta_Http, QStringLiteral("HTTP %1").arg(r.status));
    return std::nullopt;
}

// Joins with exactly one slash: "a" + "b" and "a/" + "b" both give "a/b". It builds both file
// paths and server addresses.
QString junta(const QString &pasta, const QString &resto)
{
    return pasta.endsWith(QLatin1Char('/')) ? pasta + resto : pasta + QLatin1Char('/') + resto;
}

// True when no piece of `caminho` under `base` that exists is a symbolic link:
// a link left in the program's folder must not carry a file out of it.
bool semLinks(const QString &base, const QString &caminho)
{
    // Each prefix is checked in turn from base: for "lib/x.so" it checks base/lib, then
    // base/lib/x.so. Pieces that do not exist yet are not links.
    QString atual = base;
    for (const QString &peca : caminho.split(QLatin1Char('/'))) {
        atual = junta(atual, peca);
        if (QFileInfo(atual).isSymLink())
            return false;
    }
    return true;
}

// Creates or truncates the file and writes it whole, then sets owner read/write and read for group
// and others, plus execute for all when the archive marks the entry executable.
bool gravaArquivo(const QString &caminho, const QByteArray &dados, bool executavel, QString *erro)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *erro = QStringLiteral("%1: %2").arg(caminho, f.errorString());
        return false;
    }
    // Written, flushed and synced: a short write (a full disk) is found here, not at the restart.
    if (f.write(dados) != dados.size() || !f.flush() || ::fsync(f.handle()) != 0) {
        *erro = QStringLiteral("%1: %2").arg(caminho, f.errorString());
        f.close();
        return false;
    }
    f.close();
    QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                 | QFileDevice::ReadOther;
    if (executavel)
        p |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    f.setPermissions(p);
    return true;
}

// Replaces the running process with the program, using its path as argv[0]. execv returns only on
// failure, so reaching the return means the restart failed and errno holds the reason.
bool reiniciaProcesso(const QString &programa, const QStringList &argumentos)
{
    // The byte arrays live in this vector until execv, which keeps the pointers in argv valid.
    std::vector<QByteArray> guardados;
    guardados.push_back(QFile::encodeName(programa));
    for (const QString &a : argumentos)
        guardados.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : guardados)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    return false;
}

} // namespace

// Gives the user-facing text for each failure kind; descricaoFalha appends the detail in
// parentheses.
QString Texto_Falha_Atualizacao(Falha_Atualizacao falha)
{
    switch (falha) {
    case Falha_Atualizacao::Nenhuma: return QStringLiteral("sem falha");
    case Falha_Atualizacao::Sem_Servidor: return QStringLiteral("nenhum servidor de atualização configurado");
    case Falha_Atualizacao::Sem_Chave:
        return QStringLiteral("nenhuma chave pública válida configurada: atualizações não são instaladas");
    case Falha_Atualizacao::Rede: return QStringLiteral("servidor de atualização inalcançável");
    case Falha_Atualizacao::Resposta_Http: return QStringLiteral("o servidor de atualização respondeu com erro");
    case Falha_Atualizacao::Manifesto_Invalido: return QStringLiteral("descrição da atualização inválida");
    case Falha_Atualizacao::Outro_Programa: return QStringLiteral("a atualização é de outro programa");
    case Falha_Atualizacao::Muito_Grande: return QStringLiteral("arquivo de atualização grande demais");
    case Falha_Atualizacao::Tamanho_Errado: return QStringLiteral("arquivo de atualização incompleto");
    case Falha_Atualizacao::Assinatura_Invalida:
        return QStringLiteral("assinatura da atualização inválida: nada foi instalado");
    case Falha_Atualizacao::Pacote_Invalido: return QStringLiteral("pacote de atualização recusado");
    case Falha_Atualizacao::Escrita: return QStringLiteral("não foi possível gravar a atualização");
    case Falha_Atualizacao::Reinicio: return QStringLiteral("não foi possível iniciar a nova versão");
    }
    return QStringLiteral("falha desconhecida");
}

// An empty INSTALL_DIR falls back to the running program's folder, and an empty RESTART falls back
// to replacing the process with execv.
Cliente_Atualizacao::Cliente_Atualizacao(ClientConfig config) : config_(std::move(config))
{
    if (config_.INSTALL_DIR.isEmpty())
        config_.INSTALL_DIR = QCoreApplication::applicationDirPath();
    if (!config_.RESTART)
        config_.RESTART = reiniciaProcesso;
}

// Records the kind and detail and returns false, so callers can write return falhou(...). Each
// call overwrites the last, so only the latest failure is reported.
bool Cliente_Atualizacao::falhou(Falha_Atualizacao f, const QString &detalhe)
{
    falha_ = f;
    detalhe_ = detalhe;
    return false;
}

QString Cliente_Atualizacao::descricaoFalha() const
{
    const QString texto = Texto_Falha_Atualizacao(falha_);
    return detalhe_.isEmpty() ? texto : texto + QStringLiteral(" (") + detalhe_ + QLatin1Char(')');
}

// The key must be 43 characters of unpadded standard base64. At 6 bits per character that is 258
// bits, which decodes to exactly the 32 bytes of crypto_sign_PUBLICKEYBYTES.
bool Cliente_Atualizacao::chaveValida(QByteArray *chave) const
{
    const QByteArray texto = config_.PUBLIC_KEY.trimmed().toLatin1();
    if (texto.size() != 43)
        return false;
    if (sodium_init() < 0)
        return false;
    unsigned char bin[crypto_sign_PUBLICKEYBYTES];
    size_t len = 0;
    if (sodium_base642bin(bin, sizeof bin, texto.constData(), static_cast<size_t>(texto.size()), nullptr, &len,
                          nullptr, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)
            != 0
        || len != crypto_sign_PUBLICKEYBYTES)
        return false;
    // A null chave only validates, as update_check uses it.
    if (chave)
        *chave = QByteArray(reinterpret_cast<const char *>(bin), static_cast<int>(len));
    return true;
}

std::optional<Atualizacao_Disponivel> Cliente_Atualizacao::update_check(const QString &app, const QString &versao,
                                                                        const QString &canal)
{
    // The previous outcome is cleared, so a check that finds no newer version reports Nenhuma,
    // telling "up to date" apart from a failure.
    falha_ = Falha_Atualizacao::Nenhuma;
    detalhe_.clear();
    if (config_.UPDATE_URLS.isEmpty()) {
        falhou(Falha_Atualizacao::Sem_Servidor);
        return std::nullopt;
    }
    // An update that could never be installed is not worth a question or a wait.
    if (!chaveValida(nullptr)) {
        falhou(Falha_Atualizacao::Sem_Chave);
        return std::nullopt;
    }
    // Servers are tried in order, and the first that yields a manifest for this app and channel
    // decides. A failing server records its failure and the next is tried, so when all fail only
    // the last failure remains.
    for (const QString &pasta : config_.UPDATE_URLS) {
        // Example: folder u and channel c give u/c/manifest.json, and the package is later sought
        // in that same u/c/ folder.
        const QString canalPasta = junta(pasta, canal + QLatin1Char('/'));
        const QString endereco = canalPasta + QStringLiteral("manifest.json");
        const Resposta r = busca(endereco, config_.CONNECT_TIMEOUT, config_.CHECK_TIMEOUT, TAMANHO_MAXIMO_MANIFESTO,
                                 config_.CA_FILE);
        if (const auto f = falhaDaResposta(r, Falha_Atualizacao::Muito_Grande, endereco)) {
            falhou(f->first, f->second);
            continue;
        }
        auto lido = Le_Manifesto(r.corpo);
        if (auto *f = std::get_if<Falha_Atualizacao>(&lido)) {
            falhou(*f, endereco);
            continue;
        }
        const auto &m = std::get<Manifesto_Atualizacao>(lido);
        // A manifest for another program or channel counts as that server's failure, and the next
        // server is tried.
        if (m.app != app || m.canal != canal) {
            falhou(Falha_Atualizacao::Outro_Programa, m.app + QLatin1Char('/') + m.canal);
            continue;
        }
        // A usable manifest clears failures left by earlier servers.
        falha_ = Falha_Atualizacao::Nenhuma;
        detalhe_.clear();
        if (!Versao_Mais_Nova(m.versao, versao))
            return std::nullopt;   // up to date: an older or equal version is ignored
        Atualizacao_Disponivel u;
        u.versaoAtual = versao;
        u.versaoNova = m.versao;
        u.manifesto = m;
        // The manifest names only the file; its address is relative to the channel folder.
        u.enderecoPacote = canalPasta + m.arquivo;
        return u;
    }
    return std::nullopt;
}

bool Cliente_Atualizacao::download(Atualizacao_Disponivel &u)
{
    // Cleared first, so a failed download leaves no earlier package for extract, which refuses an
    // empty one.
    u.pacote.clear();
    QByteArray chave;
    if (!chaveValida(&chave))
        return falhou(Falha_Atualizacao::Sem_Chave);
    // At least one attempt is made even when the setting is zero or negative, with a pause only
    // between attempts.
    const int tentativas = std::max(1, config_.MAX_DOWNLOAD_RETRIES);
    for (int i = 0; i < tentativas; ++i) {
        if (i > 0)
            calvetra::sleepFor(config_.RETRY_PAUSE);
        const Resposta r = busca(u.enderecoPacote, config_.CONNECT_TIMEOUT, config_.HTTP_TIMEOUT,
                                 u.manifesto.tamanho, config_.CA_FILE);
        if (const auto f = falhaDaResposta(r, Falha_Atualizacao::Tamanho_Errado,
                                           QStringLiteral("mais de %1 bytes").arg(u.manifesto.tamanho))) {
            falhou(f->first, f->second);
            continue;
        }
        if (r.corpo.size() != u.manifesto.tamanho) {
            falhou(Falha_Atualizacao::Tamanho_Errado,
                   QStringLiteral("%1 de %2 bytes").arg(r.corpo.size()).arg(u.manifesto.tamanho));
            continue;
        }
        // A whole archive whose signature fails is not a transfer accident: no retry.
        const QByteArray mensagem =
            Mensagem_Assinada(u.manifesto.app, u.manifesto.canal, u.manifesto.versao, r.corpo);
        // Verified against the decoded public key; a nonzero result means the signature does not
        // match.
        if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(u.manifesto.assinatura.constData()),
                                        reinterpret_cast<const unsigned char *>(mensagem.constData()),
                                        static_cast<unsigned long long>(mensagem.size()),
                                        reinterpret_cast<const unsigned char *>(chave.constData()))
            != 0)
            return falhou(Falha_Atualizacao::Assinatura_Invalida, u.manifesto.arquivo);
        u.pacote = r.corpo;
        falha_ = Falha_Atualizacao::Nenhuma;
        detalhe_.clear();
        return true;
    }
    return false;
}

bool Cliente_Atualizacao::extract(const Atualizacao_Disponivel &u)
{
    falha_ = Falha_Atualizacao::Nenhuma;
    detalhe_.clear();
    // An empty package means download did not succeed or was never called.
    if (u.pacote.isEmpty())
        return falhou(Falha_Atualizacao::Pacote_Invalido, QStringLiteral("nada baixado"));
    const Pacote_Lido lido = Le_Pacote_Tar(u.pacote);
    if (!lido.problema.isEmpty())
        return falhou(Falha_Atualizacao::Pacote_Invalido, lido.problema);

    // An absolute base gives semLinks and the joins below a fixed starting point.
    const QString base = QDir(config_.INSTALL_DIR).absolutePath();
    if (!QFileInfo(base).isDir())
        return falhou(Falha_Atualizacao::Escrita, base + QStringLiteral(" não existe"));

    // The new version must bring the program that is restarted into.
    if (!config_.PROGRAM.isEmpty()) {
        const auto programa = std::find_if(lido.entradas.begin(), lido.entradas.end(), [&](const Entrada_Pacote &e) {
            return !e.pasta && e.caminho == config_.PROGRAM;
        });
        if (programa == lido.entradas.end() || !programa->executavel)
            return falhou(Falha_Atualizacao::Pacote_Invalido,
                          QStringLiteral("o pacote não traz o programa executável %1").arg(config_.PROGRAM));
    }
    for (const Entrada_Pacote &e : lido.entradas) {
        // No entry's first path piece may start with ".atualizacao-", so the archive cannot write
        // into the staging or holding folders.
        if (e.caminho.section(QLatin1Char('/'), 0, 0).startsWith(QLatin1String(".atualizacao-")))
            return falhou(Falha_Atualizacao::Pacote_Invalido, e.caminho);
        // Checked against the live install folder before anything is written.
        if (!semLinks(base, e.caminho))
            return falhou(Falha_Atualizacao::Pacote_Invalido,
                          QStringLiteral("%1 passa por um link da pasta do programa").arg(e.caminho));
    }

    // 1. The whole new version is written beside the old one.
    const QString nova = junta(base, PASTA_NOVA);
    const QString anterior = junta(base, PASTA_ANTERIOR);
    // Leftovers from an interrupted earlier run are cleared.
    QDir(nova).removeRecursively();
    QDir(anterior).removeRecursively();
    QString erro;
    // Writing everything before moving anything means a full disk or a bad entry fails while no
    // live file has been touched; the staging folder is then deleted.
    for (const Entrada_Pacote &e : lido.entradas) {
        const QString destino = junta(nova, e.caminho);
        const bool ok = e.pasta ? QDir().mkpath(destino)
                                : (QDir().mkpath(QFileInfo(destino).absolutePath())
                                   && gravaArquivo(destino, e.dados, e.executavel, &erro));
        if (!ok) {
            QDir(nova).removeRecursively();
            return falhou(Falha_Atualizacao::Escrita, erro.isEmpty() ? destino : erro);
        }
    }

    // 2. Moved into place file by file, each old file kept aside; any failure
    //    puts back what was moved, so the old version stays whole.
    struct Movido {
        QString destino;
        QString guardado;   // empty: there was no old file
    };
    // Every file moved so far, in order; desfaz walks the list backwards.
    std::vector<Movido> movidos;
    // For each moved file, removes the new one and renames the kept old one back; an entry with no
    // old file is only removed. Folders created along the way remain.
    auto desfaz = [&] {
        for (auto it = movidos.rbegin(); it != movidos.rend(); ++it) {
            QFile::remove(it->destino);
            if (!it->guardado.isEmpty())
                QFile::rename(it->guardado, it->destino);
        }
        QDir(nova).removeRecursively();
        QDir(anterior).removeRecursively();
    };
    for (const Entrada_Pacote &e : lido.entradas) {
        const QString destino = junta(base, e.caminho);
        if (e.pasta) {
            if (!QDir().mkpath(destino)) {
                desfaz();
                return falhou(Falha_Atualizacao::Escrita, destino);
            }
            continue;
        }
        Movido m{destino, QString()};
        const QFileInfo info(destino);
        // A file cannot be renamed over a folder, so this entry stops the install before anything
        // is moved for it.
        if (info.exists() && info.isDir()) {
            desfaz();
            return falhou(Falha_Atualizacao::Escrita, destino + QStringLiteral(" é uma pasta"));
        }
        if (!QDir().mkpath(info.absolutePath())) {
            desfaz();
            return falhou(Falha_Atualizacao::Escrita, info.absolutePath());
        }
        // The old file goes to the same relative path in the holding folder: bin/app becomes
        // .atualizacao-anterior/bin/app.
        if (info.exists()) {
            m.guardado = junta(anterior, e.caminho);
            if (!QDir().mkpath(QFileInfo(m.guardado).absolutePath()) || !QFile::rename(destino, m.guardado)) {
                desfaz();
                return falhou(Falha_Atualizacao::Escrita, destino);
            }
        }
        // Recorded before the move, so if the move fails desfaz still returns the old file to its
        // place.
        movidos.push_back(m);
        if (!QFile::rename(junta(nova, e.caminho), destino)) {
            desfaz();
            return falhou(Falha_Atualizacao::Escrita, destino);
        }
    }
    // On success the staging and holding folders are removed, and with them the old files.
    QDir(nova).removeRecursively();
    QDir(anterior).removeRecursively();
    return true;
}

bool Cliente_Atualizacao::extract_restart(const Atualizacao_Disponivel &u)
{
    // restart runs only after extract succeeded; with the default RESTART, success does not
    // return.
    return extract(u) && restart();
}

bool Cliente_Atualizacao::restart()
{
    const QString programa = junta(QDir(config_.INSTALL_DIR).absolutePath(), config_.PROGRAM);
    // An empty PROGRAM also fails as Reinicio. The detail comes from errno, which a failed execv
    // sets.
    if (config_.PROGRAM.isEmpty() || !config_.RESTART(programa, config_.ARGUMENTS))
        return falhou(Falha_Atualizacao::Reinicio, QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

Ajustes_Atualizacao Le_Ajustes_Atualizacao(const QString &arquivo)
{
    Ajustes_Atualizacao a;
    // Build-time defaults, which the file's servidor, chave and ca keys override; other keys are
    // ignored, and a key repeated later wins.
    a.servidor = QStringLiteral(CALVETRA_SERVIDOR_ATUALIZACAO);
    a.chave = QStringLiteral(CALVETRA_CHAVE_ATUALIZACAO);
    for (const auto &[nome, valor] : Chaves_Conf(arquivo)) {
        if (nome == QLatin1String("servidor"))
            a.servidor = valor;
        else if (nome == QLatin1String("chave"))
            a.chave = valor;
        else if (nome == QLatin1String("ca"))
            a.ca = valor;
    }
    return a;
}
