// SPDX-License-Identifier: GPL-3.0-or-later
// Arquivo_Site: the site file Conf/Reles.Conf, the relays the program
// supervises. UTF-8 text, one relay per line as MODELO;ENDERECO;NOME
// ("RVB;2;Trafo 2"); blank lines and lines starting with '#' are skipped.
// The model is a code of the model registry (Modelo_Rele), the address a bus
// address 1..247, the name any text without ';' or a line break (an empty
// name is refused: every relay is shown and logged by its name).
//
// Reading never fails as a whole: each bad line is named with its number and
// why, and left out; the other relays are kept. A file that gives no relay at
// all (empty, binary, every line bad) leaves the standard site in place. The
// file is written whole (temporary file, then rename) and never by a load.
// Used by the program and by relay-sim, so both read a site alike.
#pragma once

#include "Modelo_Rele.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

extern const QString ARQUIVO_SITE;   // "Reles.Conf", beside Config.Conf

constexpr int ENDERECO_MINIMO_SITE = 1;
constexpr int ENDERECO_MAXIMO_SITE = 247;
// One relay per address: a site holds at most this many.
constexpr int MAXIMO_RELES_SITE = ENDERECO_MAXIMO_SITE - ENDERECO_MINIMO_SITE + 1;

// One relay of the site.
struct Rele_Site {
    const Modelo_Rele *modelo = nullptr;
    int endereco = 0;
    QString nome;

    bool operator==(const Rele_Site &o) const
    {
        return modelo == o.modelo && endereco == o.endereco && nome == o.nome;
    }
};

// Why a line (or the whole file) was left out.
enum class Defeito_Site {
    Campos,                // not three fields
    Modelo_Desconhecido,   // no model has this code
    Endereco_Invalido,     // not a whole number within 1..247
    Endereco_Repetido,     // an earlier relay has the address
    Nome_Vazio,
    Nome_Invalido,         // ';', a line break or another control character
    Texto_Invalido,        // the line is not UTF-8
    Arquivo_Vazio,         // no relay line at all
    Arquivo_Binario,       // NUL bytes
    Arquivo_Ilegivel,      // not a regular file, too large, or unreadable
};

// One bad line: its number (from 1; 0 for the whole file), the defect and
// the value at fault (the text shown after the defect's own words).
struct Linha_Ruim {
    int linha = 0;
    Defeito_Site defeito = Defeito_Site::Campos;
    QString detalhe;

    bool operator==(const Linha_Ruim &o) const
    {
        return linha == o.linha && defeito == o.defeito && detalhe == o.detalhe;
    }
};

// The defect in words ("endereço fora de 1..247").
QString Texto_Defeito(Defeito_Site defeito);
// "linha 4: modelo desconhecido: RVX"; "arquivo: ..." for line 0.
QString Texto_Linha_Ruim(const Linha_Ruim &ruim);

// The relays of a site file's bytes, and its bad lines in line order.
struct Site_Lido {
    QList<Rele_Site> reles;
    QList<Linha_Ruim> ruins;
};
Site_Lido Le_Site(const QByteArray &bytes);

// The model whose code is `codigo` (any case), or nullptr.
const Modelo_Rele *Modelo_Do_Codigo(const QString &codigo);
// Why a name cannot be a relay's name, or nothing when it can.
std::optional<Defeito_Site> Defeito_Nome(const QString &nome);
// The same checks a file's lines get, on a list being edited: its bad
// entries, numbered from 1 in list order.
QList<Linha_Ruim> Confere_Site(const QList<Rele_Site> &reles);

// The standard site: one relay of each model, in registry order, named by its
// code, at the address `endereco` gives it (the communication settings').
QList<Rele_Site> Site_Padrao(const std::function<int(const Modelo_Rele &)> &endereco);

// The site of a file: `padrao` when there is no file or when it gives no relay.
struct Site_Carregado {
    QList<Rele_Site> reles;
    QList<Linha_Ruim> ruins;
    bool doArquivo = false;   // the relays came from the file
};
Site_Carregado Carrega_Site(const QString &arquivo, const QList<Rele_Site> &padrao);

// The file's text for these relays (a comment line first).
QByteArray Texto_Site(const QList<Rele_Site> &reles);
// Replaces the file with these relays. A list with bad entries is not
// written. False, and why in `erro`, when nothing was written.
bool Grava_Site(const QString &arquivo, const QList<Rele_Site> &reles, QString *erro = nullptr);
