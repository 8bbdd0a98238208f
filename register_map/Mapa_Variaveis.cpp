// SPDX-License-Identifier: GPL-3.0-or-later
#include "Mapa_Variaveis.h"

#include "Formularios_Modelo.h"
#include "Mapa_RS485.h"
#include "Nome_Rele.h"
#include "Rele.h"

#include "ui_Mapa_Device.h"
#include "ui_Mapa_RVA.h"
#include "ui_Mapa_RVB.h"
#include "ui_Mapa_RVC.h"

#include <QAction>
#include <QCheckBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Replaces "%1" with the sensor number. For example, sensor 2 fills "%1" with 2. A text without
// "%1" is returned unchanged rather than passed to arg.
QString textoSensor(const char *modelo, int sensor)
{
    const QString t = QString::fromUtf8(modelo);
    return t.contains(QLatin1String("%1")) ? t.arg(sensor) : t;
}

// The rows of a table: all of the model's own, or those of its general tab.
std::vector<const Linha_Mapa *> linhasDe(const Modelo_Rele &m, bool geral)
{
    std::vector<const Linha_Mapa *> linhas;
    // For the general tab, the first nMapaGeralComum of the model's rows (at most nLinhasMapa),
    // followed by the general-only rows. For example, 10 rows, 4 common and 3 general give 7 rows.
    const std::size_t comuns = geral ? std::min(m.nMapaGeralComum, m.nLinhasMapa) : m.nLinhasMapa;
    for (std::size_t i = 0; i < comuns; ++i)
        linhas.push_back(&m.linhasMapa[i]);
    if (geral)
        for (std::size_t i = 0; i < m.nLinhasMapaGeral; ++i)
            linhas.push_back(&m.linhasMapaGeral[i]);
    return linhas;
}

// Closed, shown, raised and activated in that order, so the window ends up visible, in front and
// focused whether it was open or not.
void mostraNaFrente(QWidget *w)
{
    w->close();
    w->show();
    w->raise();
    w->activateWindow();
}

// The same object names stand in a model's own window and in its tab of the
// general one.
QTreeWidget *arvoreEm(QWidget *onde, const Modelo_Rele &m)
{
    // findChild searches every level below the widget. For code "RVA" the name is
    // "treeWidget_RVA_Mapa".
    return onde->findChild<QTreeWidget *>(QStringLiteral("treeWidget_%1_Mapa").arg(QLatin1String(m.code)));
}

QCheckBox *caixaEm(QWidget *onde, const Modelo_Rele &m)
{
    return onde->findChild<QCheckBox *>(QStringLiteral("checkBox_%1_Enable").arg(QLatin1String(m.code)));
}

// The standard models' map forms.
bool registraMapasPadrao()
{
    // Each standard model's form is registered under its code and built by the matching generated
    // Ui class.
    Registra_Formulario("RVA", Tipo_Formulario::Mapa, [](QMainWindow *w) { Ui::Mapa_RVA().setupUi(w); });
    Registra_Formulario("RVB", Tipo_Formulario::Mapa, [](QMainWindow *w) { Ui::Mapa_RVB().setupUi(w); });
    Registra_Formulario("RVC", Tipo_Formulario::Mapa, [](QMainWindow *w) { Ui::Mapa_RVC().setupUi(w); });
    return true;
}

// The window a map form gives, for a model without one of its own: the
// live-values switch, the table and "Fechar".
void montaMapaSimples(const Modelo_Rele &m, QMainWindow *janela)
{
    const QString code = QString::fromLatin1(m.code);
    janela->resize(660, 700);
    janela->setWindowTitle(QStringLiteral("Mapa ") + code);
    auto *central = new QWidget(janela);
    auto *layout = new QVBoxLayout(central);
    auto *caixa = new QCheckBox(QStringLiteral("Enable"), central);
    // These object names are the ones caixaEm and arvoreEm look up, so the built window passes the
    // checks in criaJanela.
    caixa->setObjectName(QStringLiteral("checkBox_%1_Enable").arg(code));
    layout->addWidget(caixa);
    auto *arvore = new QTreeWidget(central);
    arvore->setObjectName(QStringLiteral("treeWidget_%1_Mapa").arg(code));
    arvore->setAlternatingRowColors(true);
    arvore->setHeaderLabels({QStringLiteral("Endereço"), QStringLiteral("Descrição"), QStringLiteral("Valor")});
    layout->addWidget(arvore);
    janela->setCentralWidget(central);
    // The action's text "Fechar" is what criaJanela matches to connect it to close.
    QAction *fechar = janela->menuBar()->addMenu(QStringLiteral("Arquivo"))->addAction(QStringLiteral("Fechar"));
    fechar->setObjectName(QStringLiteral("action_Fechar"));
    janela->setStatusBar(new QStatusBar(janela));
}

} // namespace

QString True_Or_Faise(int Valor, int Bit)
{
    // Bit is a mask, not a bit index. For example, Valor 5 with Bit 4 gives "On", and with Bit 2
    // gives "Off".
    return (Valor & Bit) != 0 ? QStringLiteral("On") : QStringLiteral("Off");
}

// For example, Decimo shows 235 as "23.5". Temperatura with an offset of 400 shows 650 as "25.0".
// Fixo gives an empty text, because the fixed cell is set when the table is built.
QString Texto_Valor_Mapa(Formato_Mapa formato, int valor, int tempOffset)
{
    switch (formato) {
    case Formato_Mapa::Decimo:
        return QString::number(valor / 10.0, 'f', 1);
    case Formato_Mapa::Temperatura:
        return QString::number((valor - tempOffset) / 10.0, 'f', 1);
    case Formato_Mapa::Bruto:
        return QString::number(valor);
    case Formato_Mapa::Bit0:
        return True_Or_Faise(valor, 1);
    case Formato_Mapa::Fixo:
        break;
    }
    return {};
}

// ---------------------------------------------------------------- one table

Tabela_Mapa::Tabela_Mapa(QTreeWidget *arvore, const Rele &rele, bool geral)
    : arvore_(arvore), rele_(rele), m_(*rele.modelo)
{
    // Cleared first, so building a table again over the same tree does not duplicate rows.
    arvore_->clear();
    for (const Linha_Mapa *l : linhasDe(m_, geral)) {
        // A row marked porSensor repeats once per sensor with consecutive registers. For example,
        // register 7 with 3 sensors gives "07", "08" and "09" (zero-padded to two digits).
        const int repeticoes = l->porSensor ? m_.sensors : 1;
        for (int k = 0; k < repeticoes; ++k) {
            auto *item = new QTreeWidgetItem(arvore_);
            item->setText(0, QStringLiteral("%1").arg(l->registro + k, 2, 10, QLatin1Char('0')));
            item->setText(1, textoSensor(l->descricao, k + 1));
            // A served row is blank until its slot is read: a "0" would read
            // as a value.
            const QString inicial = l->formato == Formato_Mapa::Fixo ? QString::fromUtf8(l->fixo ? l->fixo : "0")
                                    : l->leitura >= 0                 ? QString()
                                    : l->formato == Formato_Mapa::Bit0 ? QStringLiteral("Off")
                                                                       : QStringLiteral("0");
            item->setText(2, inicial);
            // The same rule for the bit rows: fixed bit text if given, blank if the row is read,
            // otherwise "Off".
            const QString textoBit = l->fixoBits     ? QString::fromUtf8(l->fixoBits)
                                     : l->leitura >= 0 ? QString()
                                                       : QStringLiteral("Off");

            std::vector<Bit> bits;
            // Each bit row keeps its mask 1 << bit, so Atualiza can show On or Off from the slot's
            // value.
            const auto bitRow = [&](int bit, const QString &descricao) {
                auto *filho = new QTreeWidgetItem(item);
                filho->setText(0, QStringLiteral("Bit %1").arg(bit));
                filho->setText(1, descricao);
                filho->setText(2, textoBit);
                filho->setTextAlignment(2, Qt::AlignCenter);
                bits.push_back({filho, 1 << bit});
            };
            // One bit per sensor: bit s belongs to sensor s + 1.
            if (l->bitSensor)
                for (int s = 0; s < m_.sensors; ++s)
                    bitRow(s, textoSensor(l->bitSensor, s + 1));
            // Entries with a negative bit add no row.
            for (const Bit_Mapa &b : l->bits)
                if (b.bit >= 0)
                    bitRow(b.bit, QString::fromUtf8(b.descricao));
            // Only rows that have a read slot are kept for refreshing; each sensor repetition
            // reads the slot leitura + k. Other rows keep their initial text.
            if (l->leitura >= 0)
                linhas_.push_back({item, l->leitura + k, l->formato, std::move(bits)});
        }
    }
    // The bits are what the window is read for: shown open.
    arvore_->expandAll();
}

void Tabela_Mapa::Ajusta_Colunas(bool centraRegistro)
{
    // The longer descriptions (the RVC's cooling groups, the trip countdown
    // bits) do not fit in 380 pixels: the column grows to its widest text.
    arvore_->setColumnWidth(0, 80);
    arvore_->resizeColumnToContents(1);
    // The description column grows to its contents but never falls below 380 pixels.
    arvore_->setColumnWidth(1, std::max(380, arvore_->columnWidth(1)));
    arvore_->setColumnWidth(2, 80);
    for (int i = 0; i < arvore_->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = arvore_->topLevelItem(i);
        item->setTextAlignment(2, Qt::AlignCenter);
        if (centraRegistro)
            item->setTextAlignment(0, Qt::AlignCenter);
    }
}

void Tabela_Mapa::Atualiza(bool numeroRegistro, bool valores, const std::function<Idade_Valor(int)> &idade)
{
    // One locked pass over the relay's slots, then the cells.
    struct Leitura {
        int registro = 0;
        int valor = 0;
    };
    const int base = rele_.base;
    // One entry per slot of the relay, from rele_.base to rele_.fim(); the size is 0 if fim() is
    // below base.
    std::vector<Leitura> lidas(static_cast<std::size_t>(std::max(rele_.fim() - base, 0)));
    Read_Registro_RS485.readRange(base, rele_.fim(), [&](int i, const ReadSlot &s) {
        lidas[static_cast<std::size_t>(i - base)] = {s.Registry, s.Value};
    });
    // The model's change notices are held for the pass and the view is
    // repainted once: per cell, the tree view looks the item up among its
    // rows, which made a tick of all the tables several times slower.
    bool mudou = false;
    const auto escreve = [&mudou](QTreeWidgetItem *item, int coluna, const QString &texto) {
        if (item->text(coluna) != texto) {
            item->setText(coluna, texto);
            mudou = true;
        }
    };
    const QSignalBlocker bloqueio(arvore_->model());
    for (const Linha &l : linhas_) {
        // Rows hold slots in the model's numbering, and their offset from m_.base indexes the
        // relay's snapshot. A slot below m_.base wraps to a huge size_t, and the check below skips
        // it like any slot past the end.
        const std::size_t i = static_cast<std::size_t>(l.slot - m_.base);
        if (i >= lidas.size())
            continue;
        // The relay's own slot number is shown when registry numbers are off, and it is what idade
        // is asked about.
        const int slot = rele_.slot(l.slot);
        escreve(l.item, 0, QString::number(numeroRegistro ? lidas[i].registro : slot));
        if (!valores)
            continue;
        // Without an idade callback every value counts as current.
        const Idade_Valor a = idade ? idade(slot) : Idade_Valor::Atual;
        // A slot never read or unavailable shows blanks, so no "0" or "Off" passes for a reading.
        // Any other age still shows its value.
        const bool lido = a != Idade_Valor::Nunca_Lido && a != Idade_Valor::Indisponivel;
        const int v = lidas[i].valor;
        escreve(l.item, 2, lido ? Texto_Valor_Mapa(l.formato, v, m_.tempOffset) : QString());
        for (const Bit &b : l.bits)
            escreve(b.item, 2, lido ? True_Or_Faise(v, b.peso) : QString());
    }
    // A single repaint, and only when at least one cell changed.
    if (mudou)
        arvore_->viewport()->update();
}

// ---------------------------------------------------------------- printing

QString Documento_Mapa(const QTreeWidget &arvore, const QString &titulo)
{
    // Every text is HTML-escaped, so markup characters in descriptions or titles print literally.
    QString html = QStringLiteral("<h3>%1</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">")
                       .arg(titulo.toHtmlEscaped());
    html += QStringLiteral("<tr>");
    for (int c = 0; c < 3; ++c)
        html += QStringLiteral("<th>%1</th>").arg(arvore.headerItem()->text(c).toHtmlEscaped());
    html += QStringLiteral("</tr>");
    // Child rows (the bits) are indented with four non-breaking spaces.
    const auto linha = [&html](const QTreeWidgetItem *item, bool filho) {
        html += QStringLiteral("<tr><td>%1</td><td>%2%3</td><td align=\"center\">%4</td></tr>")
                    .arg(item->text(0).toHtmlEscaped(),
                         filho ? QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;") : QString(),
                         item->text(1).toHtmlEscaped(), item->text(2).toHtmlEscaped());
    };
    // Only two levels are printed: each top row, then its direct children.
    for (int i = 0; i < arvore.topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = arvore.topLevelItem(i);
        linha(item, false);
        for (int k = 0; k < item->childCount(); ++k)
            linha(item->child(k), true);
    }
    return html + QStringLiteral("</table>");
}

void Imprime_Mapa(const QTreeWidget &arvore, const QString &titulo, QPrinter &printer)
{
    // The HTML table is laid out as a text document and printed on the given printer.
    QTextDocument doc;
    doc.setHtml(Documento_Mapa(arvore, titulo));
    doc.print(&printer);
}

// ---------------------------------------------------------------- the windows

Mapas_Registro::Mapas_Registro(std::function<bool()> numeroRegistro, QObject *parent)
    : QObject(parent), numeroRegistro_(std::move(numeroRegistro))
{
    // A function-local static, so the standard forms are registered once per process, however many
    // Mapas_Registro are built.
    static const bool padrao = registraMapasPadrao();
    Q_UNUSED(padrao);
    geral_ = new QMainWindow;
    uiGeral_ = std::make_unique<Ui::Mapa_Device>();
    uiGeral_->setupUi(geral_);

    // One window per registered model, for its standard relay (a model the
    // site leaves out keeps its place, so each window stays at its position),
    // and its tab of the general window where the general form has one.
    for (const Modelo_Rele *m : todosModelos()) {
        // A model whose standard relay is of another model gets no window or tab.
        Rele &padrao = Rele_Padrao(m->device);
        if (padrao.modelo != m)
            continue;   // a model registered after the site was built
        QMainWindow *propria = criaJanela(padrao);
        janelas_.push_back(propria);
        modelos_.push_back(m->device);
        // janelas_, modelos_, proprias_ and gerais_ grow together, so index k refers to the same
        // model in each; posicao relies on this.
        proprias_.push_back(std::make_unique<Tabela_Mapa>(arvoreEm(propria, *m), padrao, false));
        QTreeWidget *aba = arvoreEm(geral_, *m);
        // A null entry when the general form has no tree for the model, which keeps gerais_
        // aligned with the other vectors.
        gerais_.push_back(aba ? std::make_unique<Tabela_Mapa>(aba, padrao, true) : nullptr);
        if (QCheckBox *caixa = aba ? caixaEm(geral_, *m) : nullptr) {
            const int device = m->device;
            connect(caixa, &QCheckBox::stateChanged, this, [this, device] { Habilita_Mapa(geral_, device); });
        }
    }
    // Every further relay of the site has a window of its own.
    for (Rele *r : Site_Reles()) {
        // Standard relays already have their window from the loop above.
        if (r == &Rele_Padrao(r->modelo->device))
            continue;
        QMainWindow *janela = criaJanela(*r);
        extras_.push_back({r, janela, std::make_unique<Tabela_Mapa>(arvoreEm(janela, *r->modelo), *r, false)});
    }
    montaAbasDoSite();
    connect(uiGeral_->actionExit, &QAction::triggered, geral_, &QWidget::close);
}

QMainWindow *Mapas_Registro::criaJanela(const Rele &rele)
{
    const Modelo_Rele &m = *rele.modelo;
    auto *janela = new QMainWindow;
    // A form without the table or the switch the windows use is not taken.
    if (!Monta_Formulario_Modelo(m, Tipo_Formulario::Mapa, janela) || !arvoreEm(janela, m) || !caixaEm(janela, m)) {
        delete janela;
        janela = new QMainWindow;
        montaMapaSimples(m, janela);
    }
    const int device = rele.id;
    // Non-null in both branches, because the check above or montaMapaSimples guarantees the box.
    connect(caixaEm(janela, m), &QCheckBox::stateChanged, this, [this, janela, device] { Habilita_Mapa(janela, device); });
    for (QAction *a : janela->findChildren<QAction *>()) {
        // The close action is found by its text "Fechar" and the print action by its object name.
        if (a->text() == QLatin1String("Fechar"))
            connect(a, &QAction::triggered, janela, &QWidget::close);
        else if (a->objectName() == QLatin1String("action_Imprimir"))
            connect(a, &QAction::triggered, this, [this, janela] { imprime(janela); });
    }
    return janela;
}

Mapas_Registro::~Mapas_Registro() = default;

void Mapas_Registro::montaAbasDoSite()
{
    // The first tab widget in the general form. Without one, abas_ stays empty and the site tabs
    // are not built.
    abasGeral_ = geral_->findChild<QTabWidget *>();
    if (!abasGeral_)
        return;
    for (Rele *r : Site_Reles()) {
        const std::size_t k = posicao(r->modelo->device);
        // posicao answers 0 for an unknown model, so modelos_[k] is compared again before the
        // index is trusted.
        if (k >= modelos_.size() || modelos_[k] != r->modelo->device || !gerais_[k])
            continue;   // a model without a tab in the general window
        Tabela_Mapa &doModelo = *gerais_[k];
        QTreeWidget *arvoreModelo = doModelo.arvore();
        // The standard relay reuses the form's own page and table, so no table is owned (nullptr).
        if (r == &Rele_Padrao(r->modelo->device)) {
            abas_.push_back({r, arvoreModelo->parentWidget(), &doModelo, nullptr});
            continue;
        }
        // The new page's box carries the model's object name, so caixaEm finds it on this page.
        // The tree copies the name and a clone of the header.
        const QString nomeCaixa = QStringLiteral("checkBox_%1_Enable").arg(QLatin1String(r->modelo->code));
        const QCheckBox *caixaModelo = geral_->findChild<QCheckBox *>(nomeCaixa);
        auto *pagina = new QWidget;
        auto *layout = new QVBoxLayout(pagina);
        auto *caixa = new QCheckBox(caixaModelo ? caixaModelo->text() : QStringLiteral("Enable"), pagina);
        caixa->setObjectName(nomeCaixa);
        auto *arvore = new QTreeWidget(pagina);
        arvore->setObjectName(arvoreModelo->objectName());
        arvore->setHeaderItem(arvoreModelo->headerItem()->clone());
        layout->addWidget(caixa);
        layout->addWidget(arvore);
        auto tabela = std::make_unique<Tabela_Mapa>(arvore, *r, true);
        abas_.push_back({r, pagina, tabela.get(), std::move(tabela)});
        const int device = r->id;
        connect(caixa, &QCheckBox::stateChanged, this, [this, pagina, device] { Habilita_Mapa(pagina, device); });
    }
    // clear removes the tabs but not their pages. Tabs are then added in site order with empty
    // titles, which tituloAbas fills in.
    abasGeral_->clear();   // the form's pages stay, the tabs follow the site
    for (const Aba &a : abas_)
        abasGeral_->addTab(a.pagina, QString());
    tituloAbas();
}

const Mapas_Registro::Aba *Mapas_Registro::aba(int device) const
{
    for (const Aba &a : abas_)
        if (a.rele->id == device)
            return &a;
    return nullptr;
}

void Mapas_Registro::tituloAbas()
{
    if (!abasGeral_)
        return;
    for (std::size_t i = 0; i < abas_.size(); ++i) {
        const Rele &r = *abas_[i].rele;
        // The title is built from the relay and the Address of its first read slot. setTabText is
        // called only when the text changes.
        const QString titulo = Nome_Rele_Janela(r, Read_Registro_RS485.get(r.base).Address);
        if (abasGeral_->tabText(static_cast<int>(i)) != titulo)
            abasGeral_->setTabText(static_cast<int>(i), titulo);
    }
}

std::size_t Mapas_Registro::posicao(int device) const
{
    // A device is mapped to its model's device id. If no model matches, index 0 is returned, so
    // such a device lands on the first model.
    const int id = modeloRele(device).device;
    for (std::size_t i = 0; i < modelos_.size(); ++i)
        if (modelos_[i] == id)
            return i;
    return 0;
}

const Mapas_Registro::Extra *Mapas_Registro::extra(int device) const
{
    for (const Extra &e : extras_)
        if (e.rele->id == device)
            return &e;
    return nullptr;
}

QMainWindow *Mapas_Registro::janela(int device) const
{
    // Non-standard relays are looked up first; any other device falls back to its model's window.
    if (const Extra *e = extra(device))
        return e->janela;
    return janelas_[posicao(device)];
}

Tabela_Mapa &Mapas_Registro::tabela(int device)
{
    if (const Extra *e = extra(device))
        return *e->tabela;
    return *proprias_[posicao(device)];
}

Tabela_Mapa *Mapas_Registro::tabelaGeral(int device)
{
    if (const Aba *a = aba(device))
        return a->tabela;
    // Site tabs come first; otherwise the model's general table, which may be null.
    return gerais_[posicao(device)].get();
}

void Mapas_Registro::abre(QMainWindow *janela, const std::vector<Tabela_Mapa *> &tabelas)
{
    mostraNaFrente(janela);
    for (Tabela_Mapa *t : tabelas)
        t->Ajusta_Colunas(t == proprias_[0].get());   // the RVA window centres its register column too
    Atualiza_Mapa_Variaveis();
}

void Mapas_Registro::Show_Mapa(int device)
{
    abre(janela(device), {&tabela(device)});
}

void Mapas_Registro::Show_Mapa_Device()
{
    std::vector<Tabela_Mapa *> tabelas;
    // Every model's general table, plus the tables of the extra tabs. Standard tabs point into
    // gerais_ and hold no propria, so nothing is refreshed twice.
    for (auto &t : gerais_)
        if (t)
            tabelas.push_back(t.get());
    for (const Aba &a : abas_)
        if (a.propria)
            tabelas.push_back(a.propria.get());
    abre(geral_, tabelas);
}

void Mapas_Registro::Habilita_Desabilita_Mapa_Variaveis(int Device)
{
    // Devices from 10 upward map to the model windows by position. For example, Device 11 uses
    // janelas_[1] with modelos_[1]. Anything else is looked up in the general window.
    if (Device >= 10 && Device < 10 + static_cast<int>(janelas_.size()))
        Habilita_Mapa(janelas_[static_cast<std::size_t>(Device - 10)], modelos_[static_cast<std::size_t>(Device - 10)]);
    else
        Habilita_Mapa(geral_, Device);
}

void Mapas_Registro::Habilita_Mapa(QWidget *onde, int device)
{
    Rele *r = releOuNada(device);
    if (!r)
        return;
    // In the general window, the box on the relay's own tab (several tabs
    // may be of one model).
    if (const Aba *a = onde == geral_ ? aba(device) : nullptr)
        onde = a->pagina;
    const QCheckBox *caixa = caixaEm(onde, *r->modelo);
    // False unless the box is found and checked. Atualiza_Mapa_Variaveis reads this flag to decide
    // whether values are shown.
    r->setMapa = caixa && caixa->isChecked();
}

void Mapas_Registro::Atualiza_Mapa_Variaveis()
{
    // Without a callback, registry numbers are shown.
    const bool numero = !numeroRegistro_ || numeroRegistro_();
    for (std::size_t k = 0; k < modelos_.size(); ++k) {
        // The standard relay's flag drives both the model's own table and its general tab.
        const bool valores = Rele_Padrao(modelos_[k]).setMapa.load();
        proprias_[k]->Atualiza(numero, valores, idade);
        if (gerais_[k])
            gerais_[k]->Atualiza(numero, valores, idade);
    }
    for (const Extra &e : extras_)
        e.tabela->Atualiza(numero, e.rele->setMapa.load(), idade);
    for (const Aba &a : abas_)
        if (a.propria)
            a.propria->Atualiza(numero, a.rele->setMapa.load(), idade);
    tituloAbas();
}

void Mapas_Registro::Imprimir()
{
    // The first model's window.
    imprime(janelas_[0]);
}

void Mapas_Registro::imprime(QMainWindow *janela)
{
    const Tabela_Mapa *tabela = nullptr;
    // The general window matches neither list, so nothing is printed for it.
    for (std::size_t k = 0; k < janelas_.size(); ++k)
        if (janelas_[k] == janela)
            tabela = proprias_[k].get();
    for (const Extra &e : extras_)
        if (e.janela == janela)
            tabela = e.tabela.get();
    if (!tabela)
        return;
    QPrinter printer;
    bool escolhida = false;
    // When set, escolheImpressora replaces the print dialog; printing goes ahead only on a true
    // answer.
    if (escolheImpressora) {
        escolhida = escolheImpressora(printer);
    } else {
        QPrintDialog dialogo(&printer, janela);
        escolhida = dialogo.exec() == QDialog::Accepted;
    }
    if (escolhida)
        Imprime_Mapa(*tabela->arvore(), janela->windowTitle(), printer);
}
