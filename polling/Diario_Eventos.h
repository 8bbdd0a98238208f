// SPDX-License-Identifier: GPL-3.0-or-later
// Diario_Eventos: the event journal. Keeps the events of the retained days in
// memory for the windows, appends each one to the journal file of its day
// (Log/ beside the temperature logs, format in Evento_Diario.h) on a writer
// thread of its own, so the poll loop never waits for a disk, and records
// acknowledgements as events of their own.
//
// Lines are written whole or not at all (as temperature records are). A line
// that cannot be written stays queued and is tried again with the next event
// and at the end; the failure is announced once. Files of days beyond the
// retained count are removed when a day begins and when the journal opens.
#pragma once

#include "Evento_Diario.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class Diario_Eventos : public QObject {
    Q_OBJECT
public:
    static constexpr int kDiasPadrao = 90;

    explicit Diario_Eventos(QObject *parent = nullptr);
    // Writes what is queued, then ends the writer.
    ~Diario_Eventos() override;

    // The folder of the journal files: Log/ beside the working directory.
    static QString pastaPadrao();
    void setPasta(const QString &pasta);
    QString pasta() const;
    // Days whose files are kept, today included (at least 1).
    void setDiasRetidos(int dias);
    int diasRetidos() const;
    // The retained days from the file "Conf/Eventos.Conf" of the working
    // directory (its first line, a whole number of days), or kDiasPadrao.
    static int Le_Dias_Retidos();

    // Reads the retained days' files into memory (events and acknowledgements)
    // and removes the files of older days. GUI thread, before polling.
    void abre();

    // Where the engine reports readings and link states.
    Detector_Eventos &detector() { return detector_; }

    // Any thread: gives the event its id (and, when it has none, the time),
    // keeps it and queues its line. Emits novoEvento.
    void registra(Evento e);
    // Acknowledges the events `ids` (unknown or already acknowledged ones are
    // passed over): one RECONHECIMENTO line each, with the time and `quem`.
    void reconhece(const std::vector<qint64> &ids, const QString &quem);

    // The events kept, oldest first, acknowledgements left out.
    std::vector<Evento> eventos() const;
    // The acknowledgement of an event, if it has one.
    std::optional<Evento> reconhecimento(qint64 id) const;
    // The trips not yet acknowledged, oldest first.
    std::vector<Evento> desligamentosPendentes() const;

    // Waits until every queued line has been tried (tests, exit).
    void esvazia();

signals:
    // An event kept (acknowledgements included). Emitted on the thread that
    // registered it.
    void novoEvento(const Evento &e);
    // The journal file cannot be written, or can again (one emission per change).
    void aviso(const QString &texto);

private:
    void escritor();
    // Appends the lines of `eventos`, all of day `dia`, as one record.
    bool grava(const QDate &dia, const std::vector<Evento> &eventos, QString *porque);
    void limpa(const QDate &hoje);
    qint64 proximoId(double quando);

    Detector_Eventos detector_;

    mutable std::mutex m_;
    QString pasta_;
    int dias_ = kDiasPadrao;
    std::vector<Evento> eventos_;             // oldest first, acknowledgements left out
    std::map<qint64, Evento> reconhecidos_;   // by the event acknowledged
    qint64 ultimoId_ = 0;
    QDate diaMemoria_;                        // the day of the newest event kept

    std::mutex filaMutex_;
    std::condition_variable filaCv_, vaziaCv_;
    std::deque<Evento> fila_;
    bool fim_ = false;
    bool ocupado_ = false;
    std::thread thread_;
    // Writer thread only.
    QDate diaArquivo_;
    QString falha_;
};
