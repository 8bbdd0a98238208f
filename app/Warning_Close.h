// SPDX-License-Identifier: GPL-3.0-or-later
// Main windows that ask before closing.
#pragma once

#include <QMainWindow>
#include <QString>

// Asks a Yes/No question on every close request; the close goes ahead only on Yes.
class Janela_Confirma_Fechar : public QMainWindow {
public:
    Janela_Confirma_Fechar(const QString &titulo, const QString &pergunta, QWidget *parent = nullptr);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString titulo_;
    QString pergunta_;
};

// The main window: "Fechar software Calvetra?"
class Warning_Close : public Janela_Confirma_Fechar {
public:
    explicit Warning_Close(QWidget *parent = nullptr);
};
