// SPDX-License-Identifier: GPL-3.0-or-later
#include "Label_divers_RV.h"

#include "Estilo_Conexao.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolBar>

#include <vector>

namespace {

const char *const Textos_Rotulos[Label_divers_RV::Total_Rotulos] = {
    "NetWork: ", "Gateway: ", "Equipamento: ", "Alarme: ", "Cont. Desligamento: ",
    "Desligamento: ", "Falha: ", "TAR Gr1: ", "TAR Gr2: ",
};

const char *const Itens_Estatistica[] = {"Msg. Tx", "Msg. Rx", "Msg Erro", "% Rx", "% Erro"};

// Widths that hold "Off Line" in the bold font, a status word decoded ("S1-9") and
// a statistic such as "100.0%" or a large message count.
constexpr int Largura_Conexao = 80;
constexpr int Largura_Palavra = 56;
constexpr int Largura_Estatistica = 76;

// A connection field shows the link state in 10 pt bold; a word field shows
// one status word of the relay.
enum class Tipo_Campo { Conexao, Palavra };

struct Campo_Status {
    Label_divers_RV::Rotulo rotulo;
    QString nome;
    Tipo_Campo tipo;
};

// What differs between the models' status bars.
struct Descricao_Barra {
    QString barra;
    std::vector<Campo_Status> campos;
    QString seletor;
    QString estatistica;
};

// RVA and RVB: network, gateway and relay connection fields.
Descricao_Barra Descricao_RV(const QString &modelo)
{
    return {QStringLiteral("statusBar_") + modelo,
            {{Label_divers_RV::NetWork, QStringLiteral("lineEdit_St_NetWork_") + modelo, Tipo_Campo::Conexao},
             {Label_divers_RV::Gateway, QStringLiteral("lineEdit_St_Gateway_") + modelo, Tipo_Campo::Conexao},
             {Label_divers_RV::Equipamento, QStringLiteral("lineEdit_St_Equipamento_") + modelo,
              Tipo_Campo::Conexao}},
            QStringLiteral("comboBox_StatSuper") + modelo,
            QStringLiteral("lineEdit_Status_") + modelo};
}

// RVC: one connection field and the six status words.
Descricao_Barra Descricao_RVC()
{
    const auto palavra = [](Label_divers_RV::Rotulo rotulo, const char *sufixo) {
        return Campo_Status{rotulo, QStringLiteral("lineEdit_RVC_Status_") + QLatin1String(sufixo),
                            Tipo_Campo::Palavra};
    };
    return {QStringLiteral("statusBar_RVC"),
            {{Label_divers_RV::NetWork, QStringLiteral("lineEdit_Online_RVC"), Tipo_Campo::Conexao},
             palavra(Label_divers_RV::Alarme, "ATA"),
             palavra(Label_divers_RV::Cont_Desligamento, "Pre_DTA"),
             palavra(Label_divers_RV::Desligamento, "DTA"),
             palavra(Label_divers_RV::Falha, "Falha"),
             palavra(Label_divers_RV::TAR_Gr1, "TAR1"),
             palavra(Label_divers_RV::TAR_Gr2, "TAR2")},
            QStringLiteral("comboBox_StatSuperRVC"),
            QStringLiteral("lineEdit_Status_RVC")};
}

QLineEdit *Novo_Campo(QWidget *pai, const QString &nome, int largura)
{
    auto *campo = new QLineEdit(pai);
    campo->setObjectName(nome);
    campo->setReadOnly(true);
    campo->setFocusPolicy(Qt::NoFocus);
    campo->setAlignment(Qt::AlignCenter);
    campo->setFixedWidth(largura);
    return campo;
}

QLineEdit *Novo_Campo_Conexao(QWidget *pai, const QString &nome)
{
    QLineEdit *campo = Novo_Campo(pai, nome, Largura_Conexao);
    QFont fonte = campo->font();
    fonte.setPointSize(10);
    fonte.setWeight(QFont::Bold);
    campo->setFont(fonte);
    campo->setText(TEXTO_OFF_LINE);
    campo->setStyleSheet(ESTILO_OFF_LINE);
    return campo;
}

QStatusBar *Monta_Barra_Status(QMainWindow *janela, const Descricao_Barra &descricao)
{
    Label_divers_RV rotulos;
    QStatusBar *barra = janela->statusBar();
    if (barra->objectName().isEmpty())
        barra->setObjectName(descricao.barra);

    // The fields have a row of their own just above the status bar: beside
    // them a message (a refused value, values gone stale, a link notice) had
    // the little room they leave and was cut; neither may hide the other.
    auto *campos = new QToolBar(janela);
    campos->setObjectName(descricao.barra + QStringLiteral("_Campos"));
    campos->setMovable(false);
    campos->setFloatable(false);
    campos->toggleViewAction()->setEnabled(false);   // the row cannot be hidden
    janela->addToolBar(Qt::BottomToolBarArea, campos);
    auto *linha = new QWidget(campos);
    auto *disposicao = new QHBoxLayout(linha);
    disposicao->setContentsMargins(2, 0, 2, 0);
    disposicao->addStretch(1);
    campos->addWidget(linha);
    const auto poe = [disposicao](QWidget *w) { disposicao->addWidget(w); };

    // Each caption sits close to its field.
    for (const Campo_Status &c : descricao.campos) {
        auto *par = new QWidget(linha);
        par->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        auto *layout = new QHBoxLayout(par);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        layout->addWidget(rotulos.label(c.rotulo));
        layout->addWidget(c.tipo == Tipo_Campo::Conexao ? Novo_Campo_Conexao(par, c.nome)
                                                        : Novo_Campo(par, c.nome, Largura_Palavra));
        poe(par);
    }

    auto *seletor = new QComboBox(linha);
    seletor->setObjectName(descricao.seletor);
    for (const char *item : Itens_Estatistica)
        seletor->addItem(QString::fromUtf8(item));
    seletor->setCurrentIndex(0);
    poe(seletor);
    poe(Novo_Campo(linha, descricao.estatistica, Largura_Estatistica));
    // A message longer than the window is wide is whole on the bar's tooltip.
    QObject::connect(barra, &QStatusBar::messageChanged, barra, [barra](const QString &m) { barra->setToolTip(m); });
    return barra;
}

} // namespace

Label_divers_RV::Label_divers_RV()
{
    for (int i = 0; i < Total_Rotulos; ++i)
        labels_[i] = new QLabel(texto(static_cast<Rotulo>(i)));
}

Label_divers_RV::~Label_divers_RV()
{
    for (const QPointer<QLabel> &l : labels_) {
        if (l && !l->parent())
            delete l.data();
    }
}

QLabel *Label_divers_RV::label(Rotulo rotulo) const
{
    return labels_.at(rotulo);
}

QString Label_divers_RV::texto(Rotulo rotulo)
{
    return QString::fromUtf8(Textos_Rotulos[rotulo]);
}

QStatusBar *Monta_Barra_Status_RVA(QMainWindow *janela)
{
    return Monta_Barra_Status(janela, Descricao_RV(QStringLiteral("RVA")));
}

QStatusBar *Monta_Barra_Status_RVB(QMainWindow *janela)
{
    return Monta_Barra_Status(janela, Descricao_RV(QStringLiteral("RVB")));
}

QStatusBar *Monta_Barra_Status_RVC(QMainWindow *janela)
{
    return Monta_Barra_Status(janela, Descricao_RVC());
}
