// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tela_Dispositivo.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

const QString ESTILO_ON_LINE = QStringLiteral("color: rgb(255, 255, 255);\nbackground-color: rgb(0,0,0)");
const QString ESTILO_OFF_LINE = QStringLiteral("color: rgb(255, 255, 255);\nbackground-color: rgb(255, 0, 0)");

Tela_Dispositivo::Tela_Dispositivo(const ModelInfo &model, QWidget *parent) : QMainWindow(parent), model_(model)
{
    const QString code = QString::fromLatin1(model.code);
    setObjectName(QStringLiteral("Tela_Show_") + code);
    setWindowTitle(QStringLiteral("Relé de Proteção Térmica - ") + code);
    resize(1090, 524);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    if (model.device == EQ_RVC) {
        botaoStart_ = new QPushButton(QStringLiteral("Start"), central);
        botaoStart_->setObjectName(QStringLiteral("pushButtonStart_RVC"));
        layout->addWidget(botaoStart_);
    } else {
        auto *bar = addToolBar(QStringLiteral("Scan"));
        actionPlay_ = bar->addAction(QStringLiteral("Play"));
        actionPlay_->setObjectName(QStringLiteral("action_Play_") + code);
        actionPlay_->setCheckable(true);
    }
    layout->addStretch();
    setCentralWidget(central);

    statusBar()->addWidget(new QLabel(QStringLiteral("NetWork: "), this));
    campoRede_ = new QLineEdit(this);
    campoRede_->setObjectName(model.device == EQ_RVC ? QStringLiteral("lineEdit_Online_RVC")
                                                     : QStringLiteral("lineEdit_St_NetWork_") + code);
    campoRede_->setReadOnly(true);
    campoRede_->setAlignment(Qt::AlignCenter);
    QFont f = campoRede_->font();
    f.setPointSize(10);
    f.setBold(true);
    campoRede_->setFont(f);
    statusBar()->addWidget(campoRede_);
    Mostra_Rede(false);
}

void Tela_Dispositivo::Mostra_Rede(bool online)
{
    campoRede_->setText(online ? QStringLiteral("On Line") : QStringLiteral("Off Line"));
    campoRede_->setStyleSheet(online ? ESTILO_ON_LINE : ESTILO_OFF_LINE);
}
