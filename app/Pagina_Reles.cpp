// SPDX-License-Identifier: GPL-3.0-or-later
#include "Pagina_Reles.h"

#include "Caixa_Numerica.h"

#include "ui_Config_Port.h"

#include <QComboBox>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTabBar>
#include <QLineEdit>
#include <QPalette>

#include <algorithm>

namespace {

// The cell columns of the relay table; linha() and colunaDo() depend on this order.
enum Coluna { Col_Modelo = 0, Col_Endereco = 1, Col_Nome = 2 };

// The column whose field a defect is about.
int colunaDo(Defeito_Site d)
{
    // Any defect not about the model or the address is placed on the name field.
    switch (d) {
    case Defeito_Site::Modelo_Desconhecido:
        return Col_Modelo;
    case Defeito_Site::Endereco_Invalido:
    case Defeito_Site::Endereco_Repetido:
        return Col_Endereco;
    default:
        return Col_Nome;
    }
}

// The window's marks: a pink field (and the line edit inside a spin box, which
// draws its text), or the window's own colours.
void marca(QWidget *campo, bool marcado)
{
    // Starting from the window's palette means an unmarked field returns to the window's colours,
    // not to a colour it had before.
    QPalette cores = campo->window()->palette();
    if (marcado)
        cores.setColor(QPalette::Base, QColor(255, 205, 205));
    campo->setPalette(cores);
    for (QLineEdit *texto : campo->findChildren<QLineEdit *>())
        texto->setPalette(cores);
}

// True when a page shows a warning under one of its fields.
bool temAviso(const QWidget *pagina)
{
    // Only labels whose object names begin with label_Aviso_ count, and only when visible with
    // text.
    for (const QLabel *l : pagina->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^label_Aviso_"))))
        if (!l->isHidden() && !l->text().isEmpty())
            return true;
    return false;
}

} // namespace

void Mostra_Aba_Com_Aviso(Ui::Configuration &ui)
{
    QTabWidget *abas = ui.tabWidget_Config;
    // A warning on the tab already in view keeps it in view; otherwise the first tab with one is
    // shown.
    if (temAviso(abas->currentWidget()))
        return;
    for (int i = 0; i < abas->count(); ++i) {
        if (temAviso(abas->widget(i))) {
            abas->setCurrentIndex(i);
            return;
        }
    }
}

Pagina_Reles::Pagina_Reles(Ui::Configuration &ui, QString arquivo, QList<Rele_Site> padrao)
    : ui_(ui), arquivo_(std::move(arquivo))
{
    const Site_Carregado site = Carrega_Site(arquivo_, padrao);
    guardados_ = site.reles;
    for (const Linha_Ruim &r : site.ruins)
        avisoArquivo_ << ARQUIVO_SITE + QStringLiteral(", ") + Texto_Linha_Ruim(r)
                             + (r.linha > 0 ? QStringLiteral(" (deixada de fora)") : QString());
    // When the file gave no relays and had bad lines, the table holds `padrao`, and the warning
    // says so.
    if (!site.doArquivo && !site.ruins.isEmpty())
        avisoArquivo_ << QStringLiteral("%1: mostrados os relés padrão").arg(ARQUIVO_SITE);

    QTableWidget *t = ui_.tableWidget_Reles;
    // The table is emptied first so rows come only from guardados_.
    t->setRowCount(0);
    t->horizontalHeader()->setSectionResizeMode(Col_Modelo, QHeaderView::ResizeToContents);
    t->horizontalHeader()->setSectionResizeMode(Col_Endereco, QHeaderView::ResizeToContents);
    for (const Rele_Site &r : guardados_) {
        t->insertRow(t->rowCount());
        poeLinha(t->rowCount() - 1, r);
    }
    connect(ui_.pushButton_Rele_Adiciona, &QPushButton::clicked, this, &Pagina_Reles::adiciona);
    connect(ui_.pushButton_Rele_Remove, &QPushButton::clicked, this, &Pagina_Reles::remove);
    connect(t, &QTableWidget::itemSelectionChanged, this, &Pagina_Reles::atualizaBotoes);
    atualizaBotoes();
    // Validating at once marks the rows that came from the file with defects.
    valida();
}

Pagina_Reles::Linha Pagina_Reles::linha(int row) const
{
    QTableWidget *t = ui_.tableWidget_Reles;
    return {qobject_cast<QComboBox *>(t->cellWidget(row, Col_Modelo)),
            qobject_cast<Caixa_Inteira *>(t->cellWidget(row, Col_Endereco)),
            qobject_cast<QLineEdit *>(t->cellWidget(row, Col_Nome))};
}

void Pagina_Reles::poeLinha(int row, const Rele_Site &r)
{
    QTableWidget *t = ui_.tableWidget_Reles;
    auto *modelo = new QComboBox;
    for (const Modelo_Rele *m : todosModelos())
        modelo->addItem(QString::fromLatin1(m->code));
    // An unknown or missing model leaves the combo with no selection.
    modelo->setCurrentIndex(r.modelo ? modelo->findText(QString::fromLatin1(r.modelo->code)) : -1);
    auto *endereco = new Caixa_Inteira;
    endereco->setRange(ENDERECO_MINIMO_SITE, ENDERECO_MAXIMO_SITE);
    endereco->setValue(r.endereco);
    auto *nome = new QLineEdit(r.nome);
    t->setCellWidget(row, Col_Modelo, modelo);
    t->setCellWidget(row, Col_Endereco, endereco);
    t->setCellWidget(row, Col_Nome, nome);

    // As the window's other fields: a field is marked when it is left or
    // saved, and its mark goes as soon as it is put right.
    connect(modelo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { valida(); });
    connect(endereco, &Caixa_Inteira::editingFinished, this, [this] { valida(); });
    connect(endereco, &Caixa_Inteira::valorRecusado, this, [this] { valida(); });
    connect(nome, &QLineEdit::editingFinished, this, [this] { valida(); });
    // Typing only takes marks away (valida(true)); the spin box's inner line edit is connected
    // only when it is found.
    for (QLineEdit *e : {nome, endereco->findChild<QLineEdit *>()})
        if (e)
            connect(e, &QLineEdit::textChanged, this, [this] { valida(true); });
}

QList<Rele_Site> Pagina_Reles::reles() const
{
    QList<Rele_Site> r;
    for (int row = 0; row < ui_.tableWidget_Reles->rowCount(); ++row) {
        const Linha l = linha(row);
        r << Rele_Site{Modelo_Do_Codigo(l.modelo->currentText()), l.endereco->value(), l.nome->text().trimmed()};
    }
    return r;
}

void Pagina_Reles::adiciona()
{
    QTableWidget *t = ui_.tableWidget_Reles;
    // The table never grows past MAXIMO_RELES_SITE rows; the add button is disabled at that count
    // too.
    if (t->rowCount() >= MAXIMO_RELES_SITE)
        return;
    const QList<Rele_Site> atuais = reles();
    QSet<int> usados;
    for (const Rele_Site &r : atuais)
        usados << r.endereco;
    // The lowest address no row uses: with the minimum and the next address taken, livre is the
    // minimum plus two. If every address is taken the loop stops at the maximum.
    int livre = ENDERECO_MINIMO_SITE;
    while (usados.contains(livre) && livre < ENDERECO_MAXIMO_SITE)
        ++livre;
    // The new row copies the last row's model, or uses the first model when the table is empty or
    // the last row has none.
    const Modelo_Rele *m = atuais.isEmpty() || !atuais.last().modelo ? todosModelos().front() : atuais.last().modelo;
    const int row = t->rowCount();
    t->insertRow(row);
    // The default name joins the model code and the address, as "RVA 3".
    poeLinha(row, Rele_Site{m, livre, QStringLiteral("%1 %2").arg(QString::fromLatin1(m->code)).arg(livre)});
    t->selectRow(row);
    t->scrollToBottom();
    linha(row).nome->setFocus();
    linha(row).nome->selectAll();
    atualizaBotoes();
    // A new row is judged with soDesmarca, so its fields are not marked before the user leaves
    // them.
    valida(true);
}

void Pagina_Reles::remove()
{
    QTableWidget *t = ui_.tableWidget_Reles;
    const QModelIndexList selecionadas = t->selectionModel()->selectedRows();
    if (selecionadas.isEmpty())
        return;
    // The marks are cleared so the rows below, whose widgets move up, are not judged by stale
    // marks.
    marcados_.clear();   // the row's fields go with it; the others are judged again
    // Only the first selected row is removed.
    t->removeRow(selecionadas.first().row());
    atualizaBotoes();
    valida();
}

void Pagina_Reles::atualizaBotoes()
{
    QTableWidget *t = ui_.tableWidget_Reles;
    ui_.pushButton_Rele_Adiciona->setEnabled(t->rowCount() < MAXIMO_RELES_SITE);
    ui_.pushButton_Rele_Remove->setEnabled(!t->selectionModel()->selectedRows().isEmpty());
}

bool Pagina_Reles::valida(bool soDesmarca)
{
    // Rows are indexed from 0 here, while Linha_Ruim counts lines from 1.
    const QList<Rele_Site> atuais = reles();
    QList<Linha_Ruim> ruins;
    // A number still being typed is judged as typed, not as the box's last value.
    for (int row = 0; row < atuais.size(); ++row) {
        const Linha l = linha(row);
        // A non-empty Recusa() means the box refused the typed text; that text is reported, not
        // the box's last accepted value.
        if (!l.endereco->Recusa().isEmpty())
            ruins << Linha_Ruim{row + 1, Defeito_Site::Endereco_Invalido, l.endereco->text()};
    }
    // Address defects of a row with refused text are skipped, so the typed number gives one
    // message, not a second one about the stale value.
    for (const Linha_Ruim &r : Confere_Site(atuais))
        if (!(colunaDo(r.defeito) == Col_Endereco && !linha(r.linha - 1).endereco->Recusa().isEmpty()))
            ruins << r;
    // Messages follow row order, whichever check found them.
    std::sort(ruins.begin(), ruins.end(), [](const Linha_Ruim &a, const Linha_Ruim &b) { return a.linha < b.linha; });

    QSet<const QWidget *> marcados;
    QStringList mensagens;
    for (const Linha_Ruim &r : ruins) {
        QWidget *campo = ui_.tableWidget_Reles->cellWidget(r.linha - 1, colunaDo(r.defeito));
        // With soDesmarca, only fields already marked can stay marked; new defects wait until the
        // field is left or saved.
        if (soDesmarca && !marcados_.contains(campo))
            continue;
        marcados << campo;
        mensagens << Texto_Linha_Ruim(r);
    }
    // An empty table refuses saving, but its message waits for a full check.
    if (atuais.isEmpty() && !soDesmarca)
        mensagens << QStringLiteral("inclua ao menos um relé");
    for (int row = 0; row < atuais.size(); ++row) {
        const Linha l = linha(row);
        for (QWidget *campo : {static_cast<QWidget *>(l.modelo), static_cast<QWidget *>(l.endereco),
                               static_cast<QWidget *>(l.nome)})
            marca(campo, marcados.contains(campo));
    }
    // The fields marked now become the set that a later soDesmarca check may keep.
    marcados_ = marcados;
    mostraAviso(avisoArquivo_ + mensagens);
    // Saving is allowed only with at least one row and no defect at all, including those hidden
    // while typing.
    return ruins.isEmpty() && !atuais.isEmpty();
}

void Pagina_Reles::mostraAviso(const QStringList &mensagens)
{
    QLabel *aviso = ui_.label_Aviso_Reles;
    QPalette cores = aviso->window()->palette();
    cores.setColor(QPalette::WindowText, QColor(200, 0, 0));
    aviso->setPalette(cores);
    QStringList linhas;
    for (const QString &m : mensagens)
        linhas << (m.startsWith(ARQUIVO_SITE) ? m : QStringLiteral("Relés, ") + m);
    aviso->setText(linhas.join(QLatin1Char('\n')));
    aviso->setVisible(!linhas.isEmpty());
    // The page's tab says so too, since the page may be out of view.
    QTabWidget *abas = ui_.tabWidget_Config;
    // An invalid QColor returns the tab text to its normal colour.
    abas->tabBar()->setTabTextColor(abas->indexOf(ui_.tab_Reles), linhas.isEmpty() ? QColor() : QColor(200, 0, 0));
}

bool Pagina_Reles::grava(bool *mudou)
{
    if (mudou)
        *mudou = false;
    const QList<Rele_Site> atuais = reles();
    // Unchanged rows write nothing, so a table showing the standard site creates no file.
    if (atuais == guardados_)
        return true;
    QString erro;
    if (!Grava_Site(arquivo_, atuais, &erro)) {
        mostraAviso({QStringLiteral("%1 não gravado: %2").arg(ARQUIVO_SITE, erro)});
        return false;
    }
    guardados_ = atuais;
    // Once the file is rewritten from the rows, its old bad lines no longer apply.
    avisoArquivo_.clear();
    if (mudou)
        *mudou = true;
    return true;
}
