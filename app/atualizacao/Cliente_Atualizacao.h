// SPDX-License-Identifier: GPL-3.0-or-later
// Cliente_Atualizacao: finds, fetches and installs a newer version of one of
// the programs. The server keeps, per program, a folder with one manifest per
// channel ("<folder>/<channel>/manifest.json", see Manifesto_Atualizacao) and
// the archives it names. Only HTTPS with certificate checks is spoken; an
// archive is installed only when its Ed25519 signature verifies against the
// configured public key, only inside the program's own folder, and only once
// it has been written there completely (the old files are put back if moving
// the new ones in fails half way).
//
// Nothing here touches a widget or asks a question: the entry programs do
// that. Every failure leaves the installed version as it was and is one
// Falha_Atualizacao with a detail for the user's one line.
#pragma once

#include "Falha_Atualizacao.h"
#include "Manifesto_Atualizacao.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct ClientConfig {
    QString PUBLIC_KEY;              // 43 characters of base64 without padding; empty: never install
    QString APP_NAME;
    QString COMPANY_NAME = QStringLiteral("Vellomar");
    int HTTP_TIMEOUT = 30;           // seconds, whole download
    int MAX_DOWNLOAD_RETRIES = 3;    // download attempts in all
    QStringList UPDATE_URLS;         // the program's folders on the server, tried in order

    // Looking for an update must not hold up start-up for long when the
    // network is away: connecting and the whole manifest have short limits.
    double CONNECT_TIMEOUT = 4.0;    // seconds
    double CHECK_TIMEOUT = 8.0;      // seconds, whole manifest request
    double RETRY_PAUSE = 1.0;        // seconds between download attempts (through the clock seam)
    QString CA_FILE;                 // extra trusted certificates (PEM); empty: the system's
    QString INSTALL_DIR;             // the program's own folder
    QString PROGRAM;                 // the executable restarted into, relative to INSTALL_DIR
    QStringList ARGUMENTS;           // its arguments after the restart
    // Starts the installed program (by default: replaces this process with it).
    // Returns only on failure.
    std::function<bool(const QString &programa, const QStringList &argumentos)> RESTART;
};

struct Atualizacao_Disponivel {
    QString versaoAtual;
    QString versaoNova;
    Manifesto_Atualizacao manifesto;
    QString enderecoPacote;
    QByteArray pacote;               // filled by download, signature verified
};

class Cliente_Atualizacao {
public:
    explicit Cliente_Atualizacao(ClientConfig config);

    // The update of `app` newer than `versao` on `canal`, or nothing (none,
    // or a failure: see falha()). Without a valid key the server is not asked.
    std::optional<Atualizacao_Disponivel> update_check(const QString &app, const QString &versao,
                                                       const QString &canal);
    // Fetches the archive (up to MAX_DOWNLOAD_RETRIES attempts) and verifies
    // its size and signature. True when `u.pacote` holds a verified archive.
    bool download(Atualizacao_Disponivel &u);
    // Installs a downloaded archive into INSTALL_DIR and restarts into it.
    // Returns false when anything fails (the old version is then in place);
    // with the default restart it does not return on success.
    bool extract_restart(const Atualizacao_Disponivel &u);
    // Its two halves: install without restarting, then restart into PROGRAM.
    bool extract(const Atualizacao_Disponivel &u);
    bool restart();

    // "1.0.3" as shown to the user.
    static QString version_to_string(const QString &versao) { return versao.trimmed(); }

    Falha_Atualizacao falha() const { return falha_; }
    // One line: the failure's text and what it concerns.
    QString descricaoFalha() const;

    const ClientConfig &config() const { return config_; }

private:
    bool falhou(Falha_Atualizacao f, const QString &detalhe = QString());
    bool chaveValida(QByteArray *chave) const;

    ClientConfig config_;
    Falha_Atualizacao falha_ = Falha_Atualizacao::Nenhuma;
    QString detalhe_;
};

// The update settings of the working directory: "Conf/Atualizacao.Conf", lines
// "servidor=https://host" and "chave=<43 characters>" (and, for a private
// certificate authority, "ca=<file>"). A missing file or line keeps the
// values built into the program (by default none: no update is looked for).
struct Ajustes_Atualizacao {
    QString servidor;
    QString chave;
    QString ca;
};
Ajustes_Atualizacao Le_Ajustes_Atualizacao(const QString &arquivo = QStringLiteral("Conf/Atualizacao.Conf"));
