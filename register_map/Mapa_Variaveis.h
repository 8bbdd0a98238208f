// SPDX-License-Identifier: GPL-3.0-or-later
// Mapa_Variaveis: the register map windows. Each table lists a relay model's
// registers with their number, description and live value, and the bits of
// each status word as child rows; the rows come from the model's description
// (Modelo_Rele::linhasMapa). Values are read from the read slot table only:
// the windows never talk to a relay. GUI thread only.
#pragma once

#include "Idade_Valor.h"
#include "Modelo_Rele.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QMainWindow;
struct Rele;
class QPrinter;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class Mapa_Device;
}

// "On" when Valor AND Bit is not zero, else "Off".
QString True_Or_Faise(int Valor, int Bit);
// A served row's value text in its format (Fixo rows have none: empty).
QString Texto_Valor_Mapa(Formato_Mapa formato, int valor, int tempOffset);

// One map table: its rows built from the model's rows, and the refresh.
class Tabela_Mapa {
public:
    // geral: the model's tab of the general window (its rows may be fewer).
    // The table of `rele`'s slots.
    Tabela_Mapa(QTreeWidget *arvore, const Rele &rele, bool geral);

    // Column widths 80, 380, 80 and the value column of top-level rows
    // centred (and the register column, with centraRegistro); each opening.
    void Ajusta_Colunas(bool centraRegistro);
    // The register column of served rows: the slot's register number
    // (numeroRegistro, RS-485) or its slot index; with valores, also their
    // value column and bit rows, blank for a slot never read or that the road
    // never reads (`idade`; null: every slot read). Served rows start blank.
    void Atualiza(bool numeroRegistro, bool valores, const std::function<Idade_Valor(int)> &idade = {});

    QTreeWidget *arvore() const { return arvore_; }
    const Modelo_Rele &modelo() const { return m_; }

private:
    struct Bit {
        QTreeWidgetItem *item;
        int peso;
    };
    struct Linha {
        QTreeWidgetItem *item;
        int slot;
        Formato_Mapa formato;
        std::vector<Bit> bits;
    };
    QTreeWidget *arvore_;
    const Rele &rele_;
    const Modelo_Rele &m_;   // its model; the rows' slots are numbered as the model numbers them
    std::vector<Linha> linhas_;   // the rows the refresh serves
};

// The map table as an HTML document, bit rows indented under their register
// (what "Imprimir" prints).
QString Documento_Mapa(const QTreeWidget &arvore, const QString &titulo);
// Prints the table on `printer` (one or more pages).
void Imprime_Mapa(const QTreeWidget &arvore, const QString &titulo, QPrinter &printer);

// The register map windows, built once: one per relay of the site (and per
// registered model, for its standard relay), each from its model's map form
// (Formularios_Modelo) or, for a model without one, a plain window with the
// same table; and the general one.
class Mapas_Registro : public QObject {
    Q_OBJECT
public:
    // `numeroRegistro`: the running or last scan is over RS-485, so the
    // register column shows register numbers (otherwise slot indexes).
    explicit Mapas_Registro(std::function<bool()> numeroRegistro, QObject *parent = nullptr);
    ~Mapas_Registro() override;

    // The windows; the application deletes them.
    QMainWindow *janela(int device) const;
    QMainWindow *janelaGeral() const { return geral_; }
    Tabela_Mapa &tabela(int device);
    // Its tab of the general window (a relay's own tab on a site; null: the
    // general form has none for its model).
    Tabela_Mapa *tabelaGeral(int device);

    // Show_Mapa_RVA / _RVB / _RVC: open in front, columns, refresh at once.
    void Show_Mapa(int device);
    // Show_Mapa_Device: the general window the same way, then a refresh.
    void Show_Mapa_Device();
    // Device: EQ_RVA, EQ_RVB, EQ_RVC (the general window's boxes) or 10, 11,
    // 12 (the RVA, RVB, RVC windows' own box): the model's live-values flag
    // follows that box.
    void Habilita_Desabilita_Mapa_Variaveis(int Device);
    // The refresh of every table (presentation timer and each opening).
    void Atualiza_Mapa_Variaveis();

    // "&Imprimir" of the RVA window (of any window whose form has it): the
    // system's print dialog, then the table. Tests replace the dialog with a
    // printer of their own.
    void Imprimir();
    std::function<bool(QPrinter &)> escolheImpressora;
    // What each read slot's value may be shown as (null: every one is read).
    std::function<Idade_Valor(int slot)> idade;

private:
    void abre(QMainWindow *janela, const std::vector<Tabela_Mapa *> &tabelas);
    std::function<bool()> numeroRegistro_;
    std::unique_ptr<Ui::Mapa_Device> uiGeral_;
    // The relay's window from its model's form, wired: switch, "Fechar", "&Imprimir".
    QMainWindow *criaJanela(const Rele &rele);
    void imprime(QMainWindow *janela);
    // Its register map switch from the box in `onde` (a relay's own window or the general one).
    void Habilita_Mapa(QWidget *onde, int device);
    // Position of the model's windows and tables (an unknown model: the first).
    std::size_t posicao(int device) const;
    // The models' standard relays' windows, in the registry's order.
    std::vector<QMainWindow *> janelas_;
    QMainWindow *geral_ = nullptr;
    std::vector<int> modelos_;                              // the model of each, in that order
    std::vector<std::unique_ptr<Tabela_Mapa>> proprias_;
    std::vector<std::unique_ptr<Tabela_Mapa>> gerais_;      // null: no tab in the general window
    // The windows of the site's further relays (a model's first relay has the form's own).
    struct Extra {
        Rele *rele;
        QMainWindow *janela;
        std::unique_ptr<Tabela_Mapa> tabela;
    };
    std::vector<Extra> extras_;
    const Extra *extra(int device) const;
    // The general window's tabs: one per relay of the site, in site order. A
    // model's first relay has the form's own tab; every other relay a tab
    // built like it. A model the site leaves out has none.
    struct Aba {
        Rele *rele;
        QWidget *pagina;
        Tabela_Mapa *tabela;
        std::unique_ptr<Tabela_Mapa> propria;   // the table of a built tab
    };
    std::vector<Aba> abas_;
    QTabWidget *abasGeral_ = nullptr;
    void montaAbasDoSite();
    const Aba *aba(int device) const;
    // Each tab names its relay with the address its slots hold now.
    void tituloAbas();
};
