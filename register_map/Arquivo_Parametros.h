// SPDX-License-Identifier: GPL-3.0-or-later
// Arquivo_Parametros: parameter map files, the setting registers of one RVA
// or RVB relay as text (register, description, value; tab-separated, one
// register a line) in Registro/Rele_<code> beside the working directory.
// Saving writes the values last read (or edited off line); opening shows a
// file's values in the device window; opening to write queues the values that
// differ from the relay's and starts the scan.
//
// The text itself is made and read by pure functions; the operations around
// them run on the GUI thread and never end the program on a bad file: they
// say what they skipped.
#pragma once

#include "Modelo_Rele.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

struct Rele;
class ScanControl;

// ---------------------------------------------------------------- the format
// Widths of the three columns.
constexpr int LARGURA_REGISTRO = 5, LARGURA_DESCRICAO = 50, LARGURA_VALOR = 7;
// A parameter file is a few kilobytes; anything far larger is not one.
constexpr qint64 TAMANHO_MAXIMO_MAPA = 1024 * 1024;

// `texto` centred in `largura` characters: half the missing width, rounded
// down, before it and the rest after; a longer text is kept whole.
QString Centraliza(const QString &texto, int largura);

// The whole file for the relay's setting slots as they are now, each line
// ending with the platform's line end.
QString Texto_Mapa_Parametros(const Rele &rele);
// The same of the standard site's relay of the model.
QString Texto_Mapa_Parametros(const Modelo_Rele &m);

// One value a file gives for a setting slot.
struct Valor_Mapa {
    int slot;
    int valor;
};

// What a file gave. The header and lines of other slots are ignored without a
// word; a line of a slot whose register or value does not read is skipped and
// counted, by its line number (1-based).
struct Leitura_Mapa {
    QVector<Valor_Mapa> valores;
    QVector<int> ilegiveis;
    QString erro;   // the file could not be read at all (empty: it was read)
};

// The lines of a text, cut at LF, CR LF or CR.
QStringList Linhas_Mapa(const QString &texto);

// Applies the lines to the relay's setting slots (`separador` between fields).
// A line applies to a slot when its description, without blanks at the ends,
// is the slot's and its register number is the slot's current one.
Leitura_Mapa Interpreta_Mapa_Parametros(const QStringList &linhas, const Rele &rele, QChar separador);
Leitura_Mapa Interpreta_Mapa_Parametros(const QStringList &linhas, const Modelo_Rele &m, QChar separador);

// The lines of a file; a missing, unreadable, oversized file or a directory
// gives no lines and the reason in *erro (empty when read).
QStringList Le_Linhas_Mapa(const QString &arquivo, QString *erro);

// Writes the file whole or not at all. False when it could not be written.
bool Grava_Mapa_Parametros(const QString &arquivo, const Rele &rele);
bool Grava_Mapa_Parametros(const QString &arquivo, const Modelo_Rele &m);

// Registro/Rele_<code> beside the working directory, and the file-dialog filter.
QString Pasta_Mapa_Parametros(const Modelo_Rele &m);
QString Filtro_Mapa_Parametros(const Modelo_Rele &m);
// The name the save dialog proposes: Mapa_Registrador.<code>.
QString Nome_Padrao_Mapa(const Modelo_Rele &m);

// ---------------------------------------------------------------- the operations
class Arquivo_Parametros {
public:
    explicit Arquivo_Parametros(ScanControl &scan);

    // Asks the user for a file (salvar: a file to write; otherwise one to
    // open). An empty text: cancelled. By default the standard file dialogs.
    std::function<QString(bool salvar, const QString &titulo, const QString &inicio, const QString &filtro)>
        escolheArquivo;
    // Tells the user what happened (alerta: something was not done).
    std::function<void(int device, const QString &texto, bool alerta)> informa;

    // Saves the model's setting slots to a file the user chooses. Only the
    // saved model's unsaved-parameters mark is cleared, once the file is written.
    void Grava_Mapa_Registrador(int Device);
    // Reads a file the user chooses, polling going on meanwhile: Opcao 0 shows
    // its values in the read slots of a relay that is not being read (a relay
    // being read shows its readings: the file is refused with a word why);
    // Opcao 1 queues writes of the values that differ from the relay's, with
    // the model switched on, and starts the scan if it is stopped.
    void Open_Mapa_Registrador(int Device, int Opcao);
    // Applies lines already read. Returns what was applied.
    Leitura_Mapa Edit_Mapa_Registrador(const QStringList &linhas, int Device, QChar separador, int Opcao);

private:
    // The relay is being read now (the scan runs with it switched on).
    bool emLeitura(int device) const;
    void aplica(Rele &rele, const Leitura_Mapa &l, int Opcao);
    void diz(int device, const QString &texto, bool alerta);

    ScanControl &scan_;
};
