// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visao_Site.h"

#include "Rele.h"

#include <QHeaderView>
#include <QTableWidget>

namespace {

// The item's sort key (Qt::UserRole) orders the column: temperatures and
// times by value, not by their text.
constexpr int Papel_Ordem = Qt::UserRole;
// Every cell of a row carries its relay's id, so a double-click on any cell, and releDaLinha,
// still find the right relay after sorting has moved the rows.
constexpr int Papel_Rele = Qt::UserRole + 1;

// Two cells that both have a sort key compare as doubles. If either cell lacks a key, they compare
// by text.
class Item : public QTableWidgetItem {
public:
    bool operator<(const QTableWidgetItem &outro) const override
    {
        const QVariant a = data(Papel_Ordem), b = outro.data(Papel_Ordem);
        if (a.isValid() && b.isValid())
            return a.toDouble() < b.toDouble();
        return text() < outro.text();
    }
};

// Each property is set only when it differs, so a refresh rewrites only the changed cells. The
// default `ordem` is an invalid QVariant, so text-only columns sort by text.
void poe(QTableWidgetItem *item, const QString &texto, const Cores_Resumo &cores, const QVariant &ordem = {})
{
    if (item->text() != texto)
        item->setText(texto);
    if (item->foreground().color() != cores.texto)
        item->setForeground(cores.texto);
    if (item->background().color() != cores.fundo)
        item->setBackground(cores.fundo);
    if (item->data(Papel_Ordem) != ordem)
        item->setData(Papel_Ordem, ordem);
}

} // namespace

Visao_Site::Visao_Site(std::function<Entrada_Resumo(const Rele &)> entrada, std::function<void(int id)> abre,
                       QWidget *parent)
    : tabela_(new QTableWidget(parent)), entrada_(std::move(entrada)), abre_(std::move(abre))
{
    tabela_->setObjectName(QStringLiteral("tabela_Visao_Site"));
    tabela_->setColumnCount(NColunas);
    tabela_->setHorizontalHeaderLabels({QStringLiteral("Nome"), QStringLiteral("Modelo"), QStringLiteral("Endereço"),
                                        QStringLiteral("Ligação"), QStringLiteral("Sensor"),
                                        QStringLiteral("Temperatura"), QStringLiteral("Alarmes"),
                                        QStringLiteral("Contagem"), QStringLiteral("Desligamentos"),
                                        QStringLiteral("Última leitura")});
    tabela_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela_->verticalHeader()->hide();
    tabela_->horizontalHeader()->setStretchLastSection(true);
    const auto &site = Site_Reles();
    // Rows are created once, in site order. `linhas_` keeps each row's item pointers, so atualiza
    // reaches a relay's cells directly, whatever row sorting has put them on.
    tabela_->setRowCount(static_cast<int>(site.size()));
    for (std::size_t i = 0; i < site.size(); ++i) {
        Linha l{site[i], {}};
        for (int c = 0; c < NColunas; ++c) {
            l.itens[c] = new Item;
            l.itens[c]->setData(Papel_Rele, site[i]->id);
            tabela_->setItem(static_cast<int>(i), c, l.itens[c]);
        }
        linhas_.push_back(l);
    }
    // Fills the cells before the column widths are measured, so the widths fit the real texts.
    atualiza();
    tabela_->resizeColumnsToContents();
    // Site order until the operator sorts by a column.
    tabela_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    tabela_->setSortingEnabled(true);
    // `item` may be any cell of the row; each one holds Papel_Rele.
    connect(tabela_, &QTableWidget::itemDoubleClicked, this, [this](QTableWidgetItem *item) {
        if (item && abre_)
            abre_(item->data(Papel_Rele).toInt());
    });
}

int Visao_Site::releDaLinha(int linha) const
{
    // `tabela_->item` gives null for a row that doesn't exist, so the result is -1 then.
    const QTableWidgetItem *item = tabela_->item(linha, 0);
    return item ? item->data(Papel_Rele).toInt() : -1;
}

void Visao_Site::atualiza()
{
    // Sorting while cells change would move rows under the loop: once after.
    const bool ordena = tabela_->isSortingEnabled();
    tabela_->setSortingEnabled(false);
    for (Linha &l : linhas_) {
        // Without `entrada_`, a default-constructed Entrada_Resumo is used. The Resumo_Rele built
        // here feeds every cell of the row and picks its colours.
        const Resumo_Rele r = Calcula_Resumo(*l.rele, entrada_ ? entrada_(*l.rele) : Entrada_Resumo{});
        const Cores_Resumo cores = Cores_Da_Linha(r);
        poe(l.itens[Nome], r.nome, cores);
        poe(l.itens[Modelo], r.modelo, cores);
        // The numeric key makes address 10 sort after 9; as text it would sort between 1 and 2.
        poe(l.itens[Endereco], QString::number(r.endereco), cores, r.endereco);
        poe(l.itens[Ligacao], Texto_Estado_Ligacao(r.estado), cores);
        poe(l.itens[Sensor], r.textoSensor, cores);
        // A row without a reading sorts below every temperature.
        poe(l.itens[Temperatura], r.textoTemperatura, cores,
            r.sensorQuente ? QVariant((r.temperatura - r.offset) / 10.0) : QVariant(-1e9));
        poe(l.itens[Alarmes], r.alarmes, cores);
        poe(l.itens[Contagens], r.contagens, cores);
        poe(l.itens[Desligamentos], r.desligamentos, cores);
        // The last reading's value is the key, so this column sorts by time rather than by the
        // shown text.
        poe(l.itens[Ultima], r.textoUltimaLeitura, cores, r.ultimaLeitura);
    }
    // Turning sorting back on re-sorts all rows once, by the column the operator chose.
    tabela_->setSortingEnabled(ordena);
}
