// SPDX-License-Identifier: GPL-3.0-or-later
#include "Warning_Close.h"

#include <QCloseEvent>
#include <QMessageBox>

Janela_Confirma_Fechar::Janela_Confirma_Fechar(const QString &titulo, const QString &pergunta, QWidget *parent)
    : QMainWindow(parent), titulo_(titulo), pergunta_(pergunta)
{
}

void Janela_Confirma_Fechar::closeEvent(QCloseEvent *event)
{
    // `exec` blocks until the operator answers, with the window as the box's parent.
    QMessageBox box(QMessageBox::Question, titulo_, pergunta_, QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("Pergunta_Fechar"));
    // Enter answers No. Any answer other than Yes ignores the event and keeps the window open.
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() == QMessageBox::Yes)
        event->accept();
    else
        event->ignore();
}

// A fixed title and question for the main window.
Warning_Close::Warning_Close(QWidget *parent)
    : Janela_Confirma_Fechar(QStringLiteral("Warning..."), QStringLiteral("Fechar software Calvetra?"), parent)
{
}
