// SPDX-License-Identifier: GPL-3.0-or-later
// Janelas_Gerais: the owners of the general windows (statistics, poll
// timing, communication errors, About box, unsaved-parameters question) and
// what they need: the maker's addresses from the settings, the check of a
// poll-timing cell, and bringing a window whole onto its screen.
#pragma once

#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The maker's web address, e-mail and home page, from "Conf/Fabricante.Conf"
// ("WebSite=", "email=", "HomePage=" lines); a missing file or line keeps the
// built-in value, and a missing file is written with them so it can be edited.
struct Dados_Fabricante {
    QString webSite = QStringLiteral("https://www.calvetra.example");
    QString email = QStringLiteral("suporte@calvetra.example");
    QString homePage = QStringLiteral("https://www.calvetra.example");
};
Dados_Fabricante Le_Dados_Fabricante();

// A poll-timing cell: milliseconds, 0 to 60000 ("20.7" is 20.7 ms; a comma
// may stand for the point). Otherwise nothing, and `motivo` says why.
std::optional<double> Le_Milissegundos(const QString &texto, QString *motivo);

class QWidget;
// Brings a window whole into `disponivel` (its screen's area without panels):
// smaller if it must, never below its least size, moved in from any edge.
// Without `disponivel`, the available area of the window's screen.
void Cabe_Na_Tela(QWidget *janela, QRect disponivel = QRect());
// Shows a window whole on its screen: one not on view comes up centred in
// the screen's free area (the window manager's own choice may overflow it).
void Mostra_Na_Tela(QWidget *janela);

// ---------------------------------------------------------------- the general windows
// Each general window has one owner: it builds the window from its form,
// wires its controls once and answers the program's requests to show it.
// What it needs of the rest of the program is handed to it.

class Janelas_Rele;
class QDialog;
class QLabel;
class QMainWindow;
class QMessageBox;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;
class Config_Comunicacao;
class ScanControl;

namespace Ui {
class Config_Time;
class Dialog_Msg_Warning;
class Estatistica;
class Mesg_erro_ok;
class Messagem_error;
class Tela_Sobre;
}

// A relay's windows by its model id.
using Janelas_De = std::function<Janelas_Rele &(int device)>;

// The general statistics window: one row per relay with its address and
// counters; its Enable column switches a relay's polling.
class Janela_Estatistica : public QObject {
    Q_OBJECT
public:
    Janela_Estatistica(ScanControl &scan, Config_Comunicacao &config, Janelas_De janelasDe, QObject *parent = nullptr);
    ~Janela_Estatistica() override;

    QMainWindow *janela() const { return janela_; }
    QTreeWidget *tabela() const { return tabela_; }
    const Ui::Estatistica &formulario() const { return *ui_; }

    void mostra();                  // Show_Tela_Status
    void atualiza();                // Atualiza_Tele_Status
    void zeraTodas();               // Reset_Statisca_ALL
    void habilitaEquipamento(QTreeWidgetItem *item, int column);   // Habilita_Desabilita_Eqipamento

private:
    ScanControl &scan_;
    Config_Comunicacao &config_;
    Janelas_De janelasDe_;
    QMainWindow *janela_ = nullptr;
    std::unique_ptr<Ui::Estatistica> ui_;
    QTreeWidget *tabela_ = nullptr;
    bool conectado_ = false;
};

// The poll-timing window: each relay's address, reply limit, sleep and inter-device times.
class Janela_Tempo : public QObject {
    Q_OBJECT
public:
    explicit Janela_Tempo(Config_Comunicacao &config, QObject *parent = nullptr);
    ~Janela_Tempo() override;

    QMainWindow *janela() const { return janela_; }
    QTableWidget *tabela() const { return tabela_; }

    void mostra();                                     // Show_Config_Time
    void configura(QTableWidget *tabela);              // Configura_TimeOut_PollTime

private:
    Config_Comunicacao &config_;
    QMainWindow *janela_ = nullptr;
    std::unique_ptr<Ui::Config_Time> ui_;
    QTableWidget *tabela_ = nullptr;
    bool conectado_ = false;
};

// The communication error question ("reconfigure?") and the communication error message.
class Janelas_Erro : public QObject {
    Q_OBJECT
public:
    // `abreConfiguracao`: the settings window for a model id (0: none).
    Janelas_Erro(ScanControl &scan, std::function<void(int device)> abreConfiguracao, QObject *parent = nullptr);
    ~Janelas_Erro() override;

    QMainWindow *pergunta() const { return pergunta_; }
    const Ui::Messagem_error &formularioPergunta() const { return *uiPergunta_; }
    QMainWindow *mensagem() const { return mensagem_; }
    QLabel *textoMensagem() const;

    void mostraPergunta(int device);   // Show_Tela_Error_Comunicacao
    void fechaPergunta();              // Exit_Tela_Error
    // The error message in front with its text as it is.
    void mostraMensagem();

private:
    QMainWindow *pergunta_ = nullptr;
    std::unique_ptr<Ui::Messagem_error> uiPergunta_;
    QMainWindow *mensagem_ = nullptr;
    std::unique_ptr<Ui::Mesg_erro_ok> uiMensagem_;
    int device_ = 0;   // the model of the question's latest showing
};

// The About box and the home page (with its warning when it cannot be opened).
class Janela_Sobre : public QObject {
    Q_OBJECT
public:
    explicit Janela_Sobre(QObject *parent = nullptr);
    ~Janela_Sobre() override;

    QDialog *janela() const { return janela_; }
    const Ui::Tela_Sobre &formulario() const { return *ui_; }
    QMessageBox *avisoUrl() const { return avisoUrl_; }

    void mostra(int device);   // Sobre_Equipamento (device: a model id or 0)
    void abreWebSite();        // Abre_Web_site
    // How the home page is opened (the desktop's service; tests replace it).
    std::function<bool(const QUrl &)> abreUrl;

private:
    QDialog *janela_ = nullptr;
    std::unique_ptr<Ui::Tela_Sobre> ui_;
    QMessageBox *avisoUrl_ = nullptr;
};

// The unsaved-parameters question before a scan starts: each button has one
// handler for the life of the program; the answer covers the relays marked
// when the question was last shown (the scan control keeps which).
class Aviso_Parametros : public QObject {
    Q_OBJECT
public:
    explicit Aviso_Parametros(ScanControl &scan, QObject *parent = nullptr);
    ~Aviso_Parametros() override;

    QDialog *janela() const { return janela_; }
    const Ui::Dialog_Msg_Warning &formulario() const { return *ui_; }

    void mostra();

private:
    QDialog *janela_ = nullptr;
    std::unique_ptr<Ui::Dialog_Msg_Warning> ui_;
};
