// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tela_Eventos.h"

#include "Arquivo_Texto.h"
#include "Clock.h"
#include "Tarefa_Arquivo.h"
#include "Texto_CSV.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace {

// Turns a time in seconds since the epoch, fraction included, into a local date and time, rounding
// to the nearest millisecond: 12.3456 s becomes 12345.6 ms, and llround gives 12346 ms.
QDateTime dataHora(double quando)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(quando * 1000.0)));
}

// The local calendar day of a time in seconds. The date filter compares against it, and so does
// the default range of yesterday to today.
QDate diaDe(double quando)
{
    return dataHora(quando).date();
}

// The colour of a kind's rows.
QColor corDe(Tipo_Evento t)
{
    // Kinds not listed here, such as Fora_De_Linha or Reconhecimento, fall to the default grey.
    switch (t) {
    case Tipo_Evento::Desligamento: return QColor(255, 170, 170);
    case Tipo_Evento::Contagem_Desligamento: return QColor(255, 210, 150);
    case Tipo_Evento::Alarme: return QColor(255, 240, 150);
    case Tipo_Evento::Ventilacao_GR1:
    case Tipo_Evento::Ventilacao_GR2:
    case Tipo_Evento::Ventilacao_Forcada: return QColor(200, 228, 255);
    case Tipo_Evento::Falha_Sensor: return QColor(228, 205, 255);
    default: return QColor(225, 225, 225);
    }
}

const Tipo_Evento kTiposFiltro[] = {
    Tipo_Evento::Alarme,         Tipo_Evento::Contagem_Desligamento, Tipo_Evento::Desligamento,
    Tipo_Evento::Ventilacao_GR1, Tipo_Evento::Ventilacao_GR2,        Tipo_Evento::Ventilacao_Forcada,
    Tipo_Evento::Falha_Sensor,   Tipo_Evento::Fora_De_Linha,         Tipo_Evento::Porta_Perdida,
    Tipo_Evento::Registro_Nao_Gravado, Tipo_Evento::Dispositivo_Nao_Reconhecido, Tipo_Evento::Mensagens_Descartadas,
};

// Names a kind by describing an otherwise default Evento of that kind. The filter's labels
// therefore come from the same Descricao_Evento that fills the table's "Evento" column.
QString nomeTipo(Tipo_Evento t)
{
    Evento e;
    e.tipo = t;
    return Descricao_Evento(e);
}

} // namespace

// Builds the relay, kind and date filters, then the table and the buttons, wires every filter
// change to a full refresh, and fills the table once. A `device` with a model locks the relay
// filter to that model.
Tela_Eventos::Tela_Eventos(Diario_Eventos &diario, int device, QWidget *parent)
    : QMainWindow(parent), diario_(diario), device_(device)
{
    // A device without a model gives the plain "Eventos" name and title, and leaves the relay
    // filter free.
    const Modelo_Rele *m = modeloOuNada(device);
    setObjectName(m ? QStringLiteral("Eventos_") + QString::fromLatin1(m->code) : QStringLiteral("Eventos"));
    setWindowTitle(m ? QStringLiteral("Eventos - ") + QString::fromLatin1(m->code) : QStringLiteral("Eventos"));
    resize(980, 560);

    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *layout = new QVBoxLayout(central);
    auto *filtros = new QHBoxLayout;
    layout->addLayout(filtros);

    rele_ = new QComboBox(central);
    rele_->setObjectName(QStringLiteral("comboBox_Eventos_Rele"));
    // The item data 0 is what passaFiltro reads as no relay filter; every other item carries its
    // model's device number.
    rele_->addItem(QStringLiteral("Todos"), 0);
    for (const Modelo_Rele *x : todosModelos())
        rele_->addItem(QString::fromLatin1(x->code), x->device);
    if (m) {
        // Selects the item whose data is this device, then disables the box so the window shows
        // only this relay's events.
        rele_->setCurrentIndex(rele_->findData(device));
        rele_->setEnabled(false);
    }
    tipo_ = new QComboBox(central);
    tipo_->setObjectName(QStringLiteral("comboBox_Eventos_Tipo"));
    // The data -1 means any kind; each other item carries the kind's integer value, which
    // passaFiltro compares to the event's.
    tipo_->addItem(QStringLiteral("Todos"), -1);
    for (Tipo_Evento t : kTiposFiltro)
        tipo_->addItem(nomeTipo(t), static_cast<int>(t));
    usaDatas_ = new QCheckBox(QStringLiteral("De"), central);
    usaDatas_->setObjectName(QStringLiteral("checkBox_Eventos_Datas"));
    // The range starts from yesterday to today, but it filters nothing until the "De" box is
    // ticked.
    const QDate hoje = diaDe(calvetra::now());
    de_ = new QDateEdit(hoje.addDays(-1), central);
    de_->setObjectName(QStringLiteral("dateEdit_Eventos_De"));
    ate_ = new QDateEdit(hoje, central);
    ate_->setObjectName(QStringLiteral("dateEdit_Eventos_Ate"));
    for (QDateEdit *d : {de_, ate_}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    filtros->addWidget(new QLabel(QStringLiteral("Relé"), central));
    filtros->addWidget(rele_);
    filtros->addWidget(new QLabel(QStringLiteral("Evento"), central));
    filtros->addWidget(tipo_);
    filtros->addWidget(usaDatas_);
    filtros->addWidget(de_);
    filtros->addWidget(new QLabel(QStringLiteral("até"), central));
    filtros->addWidget(ate_);
    filtros->addStretch();

    // The header labels below must stay in the same order as the `textos` and `exportados` arrays
    // built in atualiza, since both are indexed by column.
    tabela_ = new QTableWidget(0, Col_Total, central);
    tabela_->setObjectName(QStringLiteral("tableWidget_Eventos"));
    tabela_->setHorizontalHeaderLabels({QStringLiteral("Data e hora"), QStringLiteral("Relé"), QStringLiteral("Sensor"),
                                        QStringLiteral("Evento"), QStringLiteral("Temperatura"),
                                        QStringLiteral("Reconhecido"), QStringLiteral("Detalhe")});
    tabela_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela_->verticalHeader()->setVisible(false);
    tabela_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(tabela_);

    auto *botoes = new QHBoxLayout;
    layout->addLayout(botoes);
    reconhecer_ = new QPushButton(QStringLiteral("Reconhecer"), central);
    reconhecer_->setObjectName(QStringLiteral("pushButton_Eventos_Reconhecer"));
    reconhecerTodos_ = new QPushButton(QStringLiteral("Reconhecer todos"), central);
    reconhecerTodos_->setObjectName(QStringLiteral("pushButton_Eventos_Reconhecer_Todos"));
    exportar_ = new QPushButton(QStringLiteral("Exportar CSV..."), central);
    exportar_->setObjectName(QStringLiteral("pushButton_Eventos_Exportar"));
    botoes->addWidget(reconhecer_);
    botoes->addWidget(reconhecerTodos_);
    botoes->addStretch();
    botoes->addWidget(exportar_);
    barraTarefa_ = new Barra_Tarefa(this);
    statusBar()->addPermanentWidget(barraTarefa_);

    // Debounces new journal events. Each novoEvento restarts the 200 ms single shot, so a burst
    // whose events come less than 200 ms apart causes one refresh, 200 ms after the last event.
    adiamento_.setSingleShot(true);
    adiamento_.setInterval(200);
    connect(&adiamento_, &QTimer::timeout, this, &Tela_Eventos::atualiza);
    // Queued, so the restart runs from this window's event loop and not inside the journal's
    // emission.
    connect(&diario_, &Diario_Eventos::novoEvento, this, [this] { adiamento_.start(); }, Qt::QueuedConnection);
    connect(rele_, qOverload<int>(&QComboBox::currentIndexChanged), this, &Tela_Eventos::atualiza);
    connect(tipo_, qOverload<int>(&QComboBox::currentIndexChanged), this, &Tela_Eventos::atualiza);
    connect(usaDatas_, &QCheckBox::toggled, this, &Tela_Eventos::atualiza);
    connect(de_, &QDateEdit::dateChanged, this, &Tela_Eventos::atualiza);
    connect(ate_, &QDateEdit::dateChanged, this, &Tela_Eventos::atualiza);
    connect(reconhecer_, &QPushButton::clicked, this, &Tela_Eventos::reconheceSelecionados);
    connect(reconhecerTodos_, &QPushButton::clicked, this, &Tela_Eventos::reconheceTodos);
    connect(exportar_, &QPushButton::clicked, this, &Tela_Eventos::exportaComDialogo);
    atualiza();
}

Tela_Eventos::~Tela_Eventos() = default;

// The acknowledger's name is the USER environment variable, or "operador" when it is unset or
// empty.
QString Tela_Eventos::operador()
{
    const QByteArray u = qgetenv("USER");
    return u.isEmpty() ? QStringLiteral("operador") : QString::fromLocal8Bit(u);
}

// An event must pass all three filters. The dates compare whole local days and include both ends:
// with 01/03 to 02/03, an event at 02/03 23:59 passes.
bool Tela_Eventos::passaFiltro(const Evento &e) const
{
    const int rele = rele_->currentData().toInt();
    if (rele != 0 && e.device != rele)
        return false;
    const int tipo = tipo_->currentData().toInt();
    if (tipo >= 0 && static_cast<int>(e.tipo) != tipo)
        return false;
    if (usaDatas_->isChecked()) {
        const QDate d = diaDe(e.quando);
        if (d < de_->date() || d > ate_->date())
            return false;
    }
    return true;
}

namespace {
// Each row carries its event's id, so a selection is the operator's choice of
// events, not of row numbers.
constexpr int kPapelId = Qt::UserRole + 1;
} // namespace

// The selected rows are gathered into a set first, so that each row is counted once, in ascending
// order. The ids then come from each row's column-0 item.
std::vector<qint64> Tela_Eventos::idsSelecionados() const
{
    std::set<int> linhas;
    for (const QModelIndex &i : tabela_->selectionModel()->selectedRows())
        linhas.insert(i.row());
    std::vector<qint64> ids;
    for (int r : linhas)
        if (const QTableWidgetItem *item = tabela_->item(r, 0))
            ids.push_back(item->data(kPapelId).toLongLong());
    return ids;
}

// Rebuilds the table from the whole journal. Pending critical events come first, in bold, and
// everything else follows, each group newest first. The previous selection and current cell are
// then restored by event id.
void Tela_Eventos::atualiza()
{
    // This refresh already covers any events that were waiting on the debounce, so the pending
    // timer is dropped.
    adiamento_.stop();
    // The rows move (an alarm ending, an acknowledgement, a filter): what was
    // selected and current is kept by event, not by row.
    const std::vector<qint64> antes = idsSelecionados();
    const std::set<qint64> selecionados(antes.begin(), antes.end());
    const QTableWidgetItem *itemAtual = tabela_->currentItem();
    // With no current cell, the id is 0, and no row is made current unless an event carries id 0.
    const qint64 idAtual = itemAtual ? tabela_->item(itemAtual->row(), 0)->data(kPapelId).toLongLong() : 0;
    const int colunaAtual = itemAtual ? itemAtual->column() : 0;
    const std::vector<Evento> todos = diario_.eventos();
    // The newest event of each condition (relay, sensor, kind) tells whether it is on.
    std::map<std::tuple<int, int, int, int>, qint64> ultimo;
    for (const Evento &e : todos)
        ultimo[{e.device, e.endereco, e.sensor, static_cast<int>(e.tipo)}] = e.id;
    // Pending means all four: a critical kind, a start (ativo), the latest entry of its condition,
    // and no acknowledgement yet. With the ids 5 and 9 above, event 5 is not pending.
    auto pendente = [&](const Evento &e) {
        return Evento_Critico(e.tipo) && e.ativo &&
               ultimo[{e.device, e.endereco, e.sensor, static_cast<int>(e.tipo)}] == e.id &&
               !diario_.reconhecimento(e.id);
    };
    // The two groups are sorted apart, so a pending event stays above every other row even when it
    // is older.
    std::vector<Evento> topo, resto;
    for (const Evento &e : todos)
        if (passaFiltro(e))
            (pendente(e) ? topo : resto).push_back(e);
    // Newest first by time (a journal edited by hand may hold them out of order).
    const auto maisNovo = [](const Evento &a, const Evento &b) {
        // Equal times fall back to the higher id first, so the order is the same on every refresh.
        return a.quando != b.quando ? a.quando > b.quando : a.id > b.id;
    };
    std::sort(topo.begin(), topo.end(), maisNovo);
    std::sort(resto.begin(), resto.end(), maisNovo);
    mostrados_ = topo;
    mostrados_.insert(mostrados_.end(), resto.begin(), resto.end());

    tabela_->setUpdatesEnabled(false);
    // Existing items are reused. Rows past the new count are dropped, and new rows start with null
    // items, which the loop below creates.
    tabela_->setRowCount(static_cast<int>(mostrados_.size()));
    for (int r = 0; r < static_cast<int>(mostrados_.size()); ++r) {
        const Evento &e = mostrados_[static_cast<std::size_t>(r)];
        const Modelo_Rele *m = modeloOuNada(e.device);
        const std::optional<Evento> ack = diario_.reconhecimento(e.id);
        const QString textos[Col_Total] = {
            dataHora(e.quando).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
            m ? QStringLiteral("%1 (%2)").arg(QString::fromLatin1(m->code)).arg(e.endereco) : QString(),
            e.sensor > 0 ? QString::number(e.sensor) : QString(),
            Descricao_Evento(e),
            e.temperatura ? QStringLiteral("%1 ºC").arg(*e.temperatura, 0, 'f', 1) : QString(),
            ack ? QStringLiteral("%1 (%2)").arg(dataHora(ack->quando).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                                ack->detalhe)
                : QString(),
            e.detalhe,
        };
        // The export follows the graph export: ISO 8601 local time, a bare number with a decimal comma.
        const QString exportados[Col_Total] = {
            dataHora(e.quando).toString(Qt::ISODate),
            {}, {}, {},
            e.temperatura ? QString::number(*e.temperatura, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','))
                          : QString(),
            ack ? QStringLiteral("%1 (%2)").arg(dataHora(ack->quando).toString(Qt::ISODate), ack->detalhe) : QString(),
            {},
        };
        // The first topo.size() rows are the pending events.
        const bool destaque = r < static_cast<int>(topo.size());
        for (int c = 0; c < Col_Total; ++c) {
            QTableWidgetItem *item = tabela_->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                tabela_->setItem(r, c, item);
            }
            item->setText(textos[c]);
            // Qt::UserRole holds the CSV text only where it differs from the shown text. A null
            // string stores an invalid QVariant, and exporta then takes the item's text instead.
            item->setData(Qt::UserRole, exportados[c].isNull() ? QVariant() : QVariant(exportados[c]));
            item->setData(kPapelId, e.id);
            item->setBackground(corDe(e.tipo));
            // An end is history: its colour is the kind's, its text grey.
            item->setForeground(e.ativo || e.tipo == Tipo_Evento::Reconhecimento ? QColor(Qt::black) : QColor(90, 90, 90));
            QFont f = item->font();
            f.setBold(destaque);
            item->setFont(f);
        }
    }
    QItemSelectionModel *selecao = tabela_->selectionModel();
    QItemSelection novaSelecao;
    QModelIndex atual;
    // Maps the remembered ids back to their new rows. If the current event is no longer shown,
    // `atual` stays invalid and no cell is current.
    for (int r = 0; r < static_cast<int>(mostrados_.size()); ++r) {
        const qint64 id = mostrados_[static_cast<std::size_t>(r)].id;
        if (id == idAtual)
            atual = tabela_->model()->index(r, colunaAtual);
        if (selecionados.count(id))
            novaSelecao.select(tabela_->model()->index(r, 0), tabela_->model()->index(r, Col_Total - 1));
    }
    // NoUpdate moves the current cell without touching the selection; the next call then replaces
    // the whole selection with the restored rows.
    selecao->setCurrentIndex(atual, QItemSelectionModel::NoUpdate);
    selecao->select(novaSelecao, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tabela_->setUpdatesEnabled(true);
    // Only a narrow date column (under 140 px, as on the first fill) gets every column sized to
    // its contents. Later refreshes resize just the acknowledgement column, so the other widths
    // are left as they are.
    if (tabela_->columnWidth(Col_Data) < 140)
        tabela_->resizeColumnsToContents();
    else
        tabela_->resizeColumnToContents(Col_Reconhecido);   // filled in by acknowledging
}

// Acknowledges the selected events by id under the operator's name, then refreshes so that
// acknowledged events drop out of the pending group.
void Tela_Eventos::reconheceSelecionados()
{
    diario_.reconhece(idsSelecionados(), operador());
    atualiza();
}

// Covers only the rows the current filters show, not the whole journal.
void Tela_Eventos::reconheceTodos()
{
    // Every start shown that waits for one; an end needs none.
    std::vector<qint64> ids;
    for (const Evento &e : mostrados_)
        if (e.ativo && !diario_.reconhecimento(e.id))
            ids.push_back(e.id);
    diario_.reconhece(ids, operador());
    atualiza();
}

// Snapshots the table's header and rows on the GUI thread and starts the background write. It
// returns false only when an export is already running; true means the task started, not that the
// file was written.
bool Tela_Eventos::exporta(const QString &caminho)
{
    if (exportando())
        return false;
    // The rows as they are shown now; the file is written on the task's thread.
    std::vector<QStringList> linhas;
    QStringList cab;
    for (int c = 0; c < Col_Total; ++c)
        cab << tabela_->horizontalHeaderItem(c)->text();
    linhas.push_back(cab);
    for (int r = 0; r < tabela_->rowCount(); ++r) {
        QStringList campos;
        for (int c = 0; c < Col_Total; ++c) {
            const QTableWidgetItem *item = tabela_->item(r, c);
            const QVariant exportado = item->data(Qt::UserRole);
            campos << (exportado.isValid() ? exportado.toString() : item->text());
        }
        linhas.push_back(campos);
    }
    // The lines are moved into the task, so later refreshes of the table cannot change what is
    // written.
    exportacao_ = std::make_unique<Tarefa_Arquivo>(caminho, [linhas = std::move(linhas)](QIODevice &saida,
                                                                                          Andamento &andamento) {
        // Progress is counted in lines, the header line included.
        andamento.total = static_cast<qint64>(linhas.size());
        QByteArray bloco;
        for (std::size_t i = 0; i < linhas.size(); ++i) {
            // The byte order mark tells spreadsheets the text is UTF-8, as in the journal.
            const QString linha = (i == 0 ? QString(QChar(0xFEFF)) : QString()) + Junta_CSV(linhas[i]) +
                                  QString::fromLatin1(FIM_DE_LINHA);
            bloco += linha.toLocal8Bit();
            // Output is written in blocks: once the buffer passes 1 MiB (1 << 20 bytes), and at
            // the last line. Progress and cancellation are checked only after each block, so a
            // small export makes one write and one check.
            if (bloco.size() > (1 << 20) || i + 1 == linhas.size()) {
                // A short write ends the task by returning false.
                if (saida.write(bloco) != bloco.size())
                    return false;
                bloco.clear();
                andamento.feito = static_cast<qint64>(i + 1);
                // On cancellation, the task stops after the block just written and returns true.
                if (andamento.cancelou())
                    return true;
            }
        }
        return true;
    });
    // The count is taken now, at the start, so the message reports the rows that were snapshotted
    // even if the table has changed by the time the task ends.
    const int n = tabela_->rowCount();
    connect(exportacao_.get(), &Tarefa_Arquivo::terminou, this,
            [this, caminho, n](Tarefa_Arquivo::Fim fim, const QString &erro) {
                statusBar()->showMessage(
                    Texto_Fim_Exportacao(fim, caminho, erro,
                                         QStringLiteral("%1 eventos exportados para %2").arg(n).arg(caminho)),
                    30000);
                // The warning box is not modal and deletes itself on close, so the window stays
                // usable.
                if (fim == Tarefa_Arquivo::Fim::Falhou) {
                    auto *caixa = new QMessageBox(QMessageBox::Warning, QStringLiteral("Exportar eventos"),
                                                  QStringLiteral("Não foi possível gravar %1: %2").arg(caminho, erro),
                                                  QMessageBox::Ok, this);
                    caixa->setAttribute(Qt::WA_DeleteOnClose);
                    caixa->show();
                }
            });
    barraTarefa_->acompanha(exportacao_.get(), QStringLiteral("Exportando"));
    exportacao_->inicia();
    return true;
}

// The finished task object is kept until the next export replaces it, so the object's existence
// alone does not mean an export is running.
bool Tela_Eventos::exportando() const { return exportacao_ && exportacao_->ativa(); }

// A second export is refused with a five-second message. A cancelled dialog gives an empty path
// and does nothing.
void Tela_Eventos::exportaComDialogo()
{
    if (exportando()) {
        statusBar()->showMessage(QStringLiteral("Uma exportação já está em andamento"), 5000);
        return;
    }
    const QString caminho = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar eventos"),
                                                         QStringLiteral("Eventos.csv"),
                                                         QStringLiteral("CSV (*.csv)"));
    if (caminho.isEmpty())
        return;
    exporta(caminho);
}
