// SPDX-License-Identifier: GPL-3.0-or-later
// Pagina_Reles: the "Relés" group of the communication settings window, the
// relays of the site (Conf/Reles.Conf) as a table of model, address and name
// with add and remove. Rows are checked as the site file's lines are, marked
// as the window marks its other fields, and written to the site file on
// "Salvar" only, and only when they changed: without a site file the table
// shows the standard site, and saving it unchanged writes no file. GUI thread.
#pragma once

#include "Arquivo_Site.h"

#include <QObject>
#include <QSet>
#include <QStringList>

class QComboBox;
class QLineEdit;
class Caixa_Inteira;

namespace Ui {
class Configuration;
}

// After a refused "Salvar": brings the window's tab that shows a warning into
// view, unless the tab in view shows one itself.
void Mostra_Aba_Com_Aviso(Ui::Configuration &ui);

class Pagina_Reles : public QObject {
    Q_OBJECT
public:
    // Fills the table from the site file `arquivo`; without one, or when it
    // gives no relay, from `padrao`. The file's bad lines are shown under it.
    Pagina_Reles(Ui::Configuration &ui, QString arquivo, QList<Rele_Site> padrao);

    // The relays the rows hold, in row order.
    QList<Rele_Site> reles() const;
    // A row for a relay of the last row's model at the lowest free address.
    void adiciona();
    // Removes the selected row.
    void remove();
    // Marks the fields of bad rows, with a message under the table; true when
    // the rows can be saved. soDesmarca: only the marks of fields put right go.
    bool valida(bool soDesmarca = false);
    // Writes the site file when the rows changed. False (with the reason
    // under the table) when it cannot be written; `mudou` tells whether it was.
    bool grava(bool *mudou = nullptr);

private:
    struct Linha {
        QComboBox *modelo;
        Caixa_Inteira *endereco;
        QLineEdit *nome;
    };
    Linha linha(int row) const;
    void poeLinha(int row, const Rele_Site &r);
    void mostraAviso(const QStringList &mensagens);
    void atualizaBotoes();

    Ui::Configuration &ui_;
    QString arquivo_;
    QList<Rele_Site> guardados_;    // what "Salvar" compares with
    QStringList avisoArquivo_;      // the file's bad lines, until it is rewritten
    QSet<const QWidget *> marcados_;
};
