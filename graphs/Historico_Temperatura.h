// SPDX-License-Identifier: GPL-3.0-or-later
// Historico_Temperatura: the series of a history plot and the file they came
// from. A load reads the file in large blocks (never line by line), a large
// file in parts on as many threads as the machine has cores; a reload of
// the same file reads only what was appended since the last good load, since
// the temperature logs only grow. A file that shrank, was replaced or whose
// last read bytes changed is read whole again. A load that meets a malformed
// sample leaves the series as they were.
#pragma once

#include "Leitor_Historico.h"

#include <qcustomplot.h>

#include <QByteArray>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <atomic>
#include <vector>

// A plot's data container whose points the loader fills in place, so a series
// of millions of points reaches the plot without a copy.
class Serie_Historico : public QCPGraphDataContainer {
public:
    QVector<QCPGraphData> &pontos() { return mData; }
};

class Historico_Temperatura {
public:
    // Which file a load reads and from where. Made on the GUI thread by pedido().
    struct Pedido {
        QString caminho;
        Formato_Historico formato;
        qint64 inicio = 0;       // bytes already loaded (0: the whole file)
        quint64 dispositivo = 0, inode = 0;
        QByteArray cauda;        // the last bytes already loaded, to tell a rewritten file
        int partes = 0;          // a whole load in this many parts, a thread each (0: as the machine suits)
    };

    // Sem_Memoria: the series would not fit in memory (a log of years, a small machine).
    enum class Estado { Ok, Sem_Arquivo, Malformado, Sem_Memoria };

    // What a load read; made on any thread, applied on the GUI thread.
    struct Leitura {
        Estado estado = Estado::Sem_Arquivo;
        QString caminho;
        bool inteira = true;          // replaces the series (else: appended to them)
        std::vector<QVector<QCPGraphData>> pontos;
        qint64 fim = 0;               // bytes of whole lines loaded, from the file's start
        quint64 dispositivo = 0, inode = 0;
        QByteArray cauda;
        long linhaMalformada = 0;     // counted in the bytes this load read
        qint64 bytesLidos = 0;
    };

    explicit Historico_Temperatura(const Formato_Historico &formato);

    Pedido pedido(const QString &caminho) const;
    // Reads the file as the request says. `progresso` (may be null) gets the
    // bytes read so far.
    static Leitura le(const Pedido &pedido, std::atomic<qint64> *progresso = nullptr);
    // Takes a load's result: a good one replaces or extends the series, any
    // other leaves them as they were. Returns the load's state, or Sem_Memoria
    // where extending the series found no memory (they stay as they were).
    Estado aplica(Leitura &&leitura);
    // A load of the whole file, at once (tests, the benchmark and small files).
    Estado carrega(const QString &caminho) { return aplica(le(pedido(caminho))); }

    int sensores() const { return formato_.sensores; }
    const QSharedPointer<Serie_Historico> &serie(int sensor) const { return series_[static_cast<std::size_t>(sensor)]; }
    const Formato_Historico &formato() const { return formato_; }
    // Forgets the file so the next load reads it whole (the series stay).
    void esquece() { caminho_.clear(); fim_ = 0; }

private:
    Formato_Historico formato_;
    std::vector<QSharedPointer<Serie_Historico>> series_;
    QString caminho_;
    qint64 fim_ = 0;
    quint64 dispositivo_ = 0, inode_ = 0;
    QByteArray cauda_;
};
