// SPDX-License-Identifier: GPL-3.0-or-later
// Warning_Exit: a relay model's graph window. The live tab holds the model's
// live plot, the history tab its history plot; the sensor buttons of both tabs
// stay alike; "Atualizar" reloads the history (RS-485: the log file at once;
// Firebase: asks the poll worker for the gateway's log first). The toolbar adds
// a measuring cursor, CSV export of the visible history and a PNG of the plot.
// Closing asks "Fechar o gráfico?" and stops the live sampling.
#pragma once

#include "Modelo_Rele.h"
#include "Rele.h"

#include <QMainWindow>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class Barra_Tarefa;
class Draw_Run_Plot;
class Tarefa_Arquivo;
class QAction;
class QCPItemStraightLine;
struct Rele;
class QLabel;
class QMouseEvent;
class QProgressBar;
class QPushButton;
class QTabWidget;

class Warning_Exit : public QMainWindow {
    Q_OBJECT
public:
    // The graph window of `rele`. Takes `plot` over. `pedidoFirebase`: the
    // relays' pending Firebase history requests.
    Warning_Exit(const Rele &rele, Draw_Run_Plot *plot, Pedidos_Historico &pedidoFirebase,
                 QWidget *parent = nullptr);
    ~Warning_Exit() override;

    Draw_Run_Plot *plot() const { return plot_; }

    // Opening from the device window (the scan runs): live sampling on, the
    // automatic file for `address`, and (where the model says) a reload.
    void Abre_Grafico_RV(int address);
    void Habilita_Sensor(int sensor, int Opcao);
    void Clear_Graphic(int Opcao);
    void Atualizar_Log_RV();
    // The poll worker's answer to "Atualizar" over Firebase: the data log was
    // rewritten (`motivo` empty) and is read, or was kept and the status bar says why.
    void Historico_Firebase_Recebido(const QString &motivo);
    void Select_file();
    void Close_Draw_RV() { close(); }
    // Writes the visible range of the shown sensors to a CSV file on a thread
    // of its own, with a progress bar and "Cancelar" in the status bar.
    void Exporta_CSV_Visivel();
    bool exportando() const;
    Barra_Tarefa *barraTarefa() const { return barraTarefa_; }
    void Salva_PNG();

    // Asked for paths instead of a file dialog (tests); empty: cancelled.
    std::function<QString()> escolheArquivo;
    std::function<QString(const QString &filtro)> escolheSaida;

    QPushButton *botaoOnline(int sensor) const { return online_.value(sensor - 1); }
    QPushButton *botaoLog(int sensor) const { return log_.value(sensor - 1); }
    QLabel *cursor() const { return cursor_; }
    // A click of the measuring cursor at time t (what a click on the plot does).
    void Marca_Cursor(double t);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::vector<int> sensoresVisiveis() const;
    void mostra(const QString &texto, int ms = 0);
    // Where to save a file of `tipo` ("csv", "png"); empty: cancelled.
    QString caminhoSaida(const QString &tipo, const QString &titulo, const QString &nome);

    const Rele &rele_;
    const Modelo_Rele &modelo_;
    Draw_Run_Plot *plot_;
    std::unique_ptr<Draw_Run_Plot> dono_;   // goes before the plot widgets, which its timer draws into
    Pedidos_Historico &pedidoFirebase_;
    std::shared_ptr<void> ui_;   // the model's generated form
    QVector<QPushButton *> online_, log_;
    QTabWidget *abas_ = nullptr;
    QAction *acaoCursor_ = nullptr;
    QProgressBar *progresso_ = nullptr;
    Barra_Tarefa *barraTarefa_ = nullptr;
    std::unique_ptr<Tarefa_Arquivo> exportacao_;
    QLabel *cursor_ = nullptr;
    QCPItemStraightLine *linhas_[2] = {nullptr, nullptr};
    std::optional<double> marca_;
    int cliques_ = 0;
};
