// SPDX-License-Identifier: GPL-3.0-or-later
// Visao_Site: the site overview of the main window, one row per relay of the
// site (Resumo_Rele), coloured as the device windows colour the same states,
// sortable by column; a double-click opens that relay's device window. A
// refresh rewrites only the cells whose text or colour changed.
#pragma once

#include "Resumo_Rele.h"

#include <QObject>

#include <functional>
#include <vector>

struct Rele;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

class Visao_Site : public QObject {
    Q_OBJECT
public:
    enum Coluna { Nome, Modelo, Endereco, Ligacao, Sensor, Temperatura, Alarmes, Contagens, Desligamentos, Ultima, NColunas };

    // `entrada` gives what a relay's row reads besides the slots; `abre`
    // opens the device window of the relay whose id it is given.
    Visao_Site(std::function<Entrada_Resumo(const Rele &)> entrada, std::function<void(int id)> abre,
               QWidget *parent = nullptr);

    QTableWidget *tabela() const { return tabela_; }
    // Every relay's row computed again; changed cells rewritten.
    void atualiza();
    // The relay id a table row shows (-1: none).
    int releDaLinha(int linha) const;

private:
    struct Linha {
        const Rele *rele;
        QTableWidgetItem *itens[NColunas];
    };
    QTableWidget *tabela_;
    std::vector<Linha> linhas_;
    std::function<Entrada_Resumo(const Rele &)> entrada_;
    std::function<void(int)> abre_;
};
