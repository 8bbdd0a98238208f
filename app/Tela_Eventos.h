// SPDX-License-Identifier: GPL-3.0-or-later
// Tela_Eventos: the "Eventos" window over the event journal: newest first,
// with the alarms, trip count-downs and trips that are still on and not
// acknowledged above the rest in bold; coloured by kind; filtered by relay,
// kind and dates; acknowledgement per row and for all; export of the rows
// shown. GUI thread; it reads the journal and never touches the poll engine.
#pragma once

#include "Diario_Eventos.h"

#include <QMainWindow>
#include <QTimer>

#include <memory>
#include <vector>

class Barra_Tarefa;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QTableWidget;
class Tarefa_Arquivo;

class Tela_Eventos : public QMainWindow {
    Q_OBJECT
public:
    // `device` 0: every relay, with the relay filter free; otherwise the
    // window of that relay.
    Tela_Eventos(Diario_Eventos &diario, int device, QWidget *parent = nullptr);
    // An export still running is cancelled (it leaves no file).
    ~Tela_Eventos() override;

    // Columns of the table and of the export.
    enum Coluna { Col_Data, Col_Rele, Col_Sensor, Col_Evento, Col_Temperatura, Col_Reconhecido, Col_Detalhe, Col_Total };

    // The events shown, in the order shown.
    const std::vector<Evento> &mostrados() const { return mostrados_; }
    // Starts writing the rows shown to `caminho` (semicolon-separated, as the
    // journal) on a thread of its own, with a progress bar and "Cancelar" in
    // the status bar; the file appears whole or not at all, and the status bar
    // says how it ended. False while another export runs.
    bool exporta(const QString &caminho);
    bool exportando() const;
    Tarefa_Arquivo *exportacao() const { return exportacao_.get(); }
    Barra_Tarefa *barraTarefa() const { return barraTarefa_; }
    // Who acknowledges: the operator's login name.
    static QString operador();

    // Rebuilds the table from the journal now (a burst of events is drawn
    // once, shortly after its last one).
    void atualiza();

    QTableWidget *tabela() const { return tabela_; }
    QComboBox *filtroRele() const { return rele_; }
    QComboBox *filtroTipo() const { return tipo_; }
    QCheckBox *filtroDatas() const { return usaDatas_; }
    QDateEdit *de() const { return de_; }
    QDateEdit *ate() const { return ate_; }
    QPushButton *botaoReconhecer() const { return reconhecer_; }
    QPushButton *botaoReconhecerTodos() const { return reconhecerTodos_; }
    QPushButton *botaoExportar() const { return exportar_; }

    // The events of the selected rows (by id, whatever rows they are on now).
    std::vector<qint64> idsSelecionados() const;

private:
    void reconheceSelecionados();
    void reconheceTodos();
    void exportaComDialogo();
    bool passaFiltro(const Evento &e) const;

    Diario_Eventos &diario_;
    int device_;
    QTableWidget *tabela_ = nullptr;
    QComboBox *rele_ = nullptr, *tipo_ = nullptr;
    QCheckBox *usaDatas_ = nullptr;
    QDateEdit *de_ = nullptr, *ate_ = nullptr;
    QPushButton *reconhecer_ = nullptr, *reconhecerTodos_ = nullptr, *exportar_ = nullptr;
    QTimer adiamento_;
    std::vector<Evento> mostrados_;
    Barra_Tarefa *barraTarefa_ = nullptr;
    std::unique_ptr<Tarefa_Arquivo> exportacao_;
};
