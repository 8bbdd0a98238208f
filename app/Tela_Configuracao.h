// SPDX-License-Identifier: GPL-3.0-or-later
// Tela_Configuracao: the communication settings window ("Port Comm"). Moves
// values between the form Ui_Configuration and the supervisor's settings; the
// settings, their fallbacks and Config.Conf are the supervisor's. The form is
// built anew on each opening, so nothing typed and not saved survives a close.
// GUI thread only.
#pragma once

#include <QObject>
#include <QPair>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

class Config_Comunicacao;
class Grupo_Gateway;
class Pagina_MQTT;
class Pagina_Reles;
class QMainWindow;
class QWidget;
class ScanControl;

namespace Ui {
class Configuration;
}

// What the window accepts: the serial time limit in seconds, the RS-485 poll
// period in milliseconds, the TCP and Firebase poll periods in seconds.
extern const QPair<double, double> LIMITES_TIMEOUT_S;
extern const QPair<double, double> LIMITES_POLL_RS485_MS;
extern const QPair<double, double> LIMITES_POLL_S;

// The serial ports to offer: those the serial facility lists, merged with the
// device nodes it does not list (USB and ACM adapters, ttyS, /dev/serial/by-id).
QStringList Portas_Seriais_Presentes();

class Tela_Configuracao : public QObject {
    Q_OBJECT
public:
    // `janela` is the application's settings window, `telaErro` the
    // communication error window that an opening closes.
    // `config` is the settings the window shows and stores.
    Tela_Configuracao(QMainWindow *janela, ScanControl &scan, Config_Comunicacao &config, QWidget *telaErro);
    ~Tela_Configuracao() override;

    // Opens the window for a model (EQ_RVA, EQ_RVB, EQ_RVC) or for none (0).
    // Stops polling: the run flag is cleared and the running worker ends.
    void Show_Tela_Configuracao(int Device);
    // Fills the fields from the settings.
    void init_serial_com_port_combo_box();
    // A click on the RS-485 (1), TCP/IP (2), Firebase (3) or transparent
    // gateway (4) group: the
    // transport changes at once; at most one group stays ticked.
    void Configura_Comunicacao(int Opcao);
    // "Previous version 6.0": the register-start setting (0 clear, 2 ticked).
    void Check_Inic_Registro(int state);
    // "Salvar": stores every field, writes Config.Conf and closes the window.
    // Device is the model the window was opened with. While a field holds no
    // valid value nothing is stored and the window stays open.
    void Save_Setup_Comunicacao(int Device);
    // Marks every field that holds no valid value, with a message under it
    // naming the field and why; true when there is none. With soDesmarca only
    // the marks of fields put right go (while the user types, a field is not
    // marked before it is left or saved).
    bool Valida_Campos(bool soDesmarca = false);
    // The Firebase account of the e-mail and password fields written to its
    // own file (an empty e-mail turns sign-in off); false with a message.
    bool Salva_Conta_Firebase();
    // The directory whose Conf holds the account: Config.Conf's.
    QString Diretorio_Conta() const;

    // The form of the latest opening (null before the first).
    Ui::Configuration *Config() const { return Config_.get(); }

    // The ports offered besides the stored one, and whether one can be opened.
    std::function<QStringList()> portasPresentes = Portas_Seriais_Presentes;
    std::function<bool(const QString &)> testaPorta;
    // Called after "Salvar" rewrote the MQTT settings (publishing starts again with them).
    std::function<void()> aoMudarMQTT;

private:
    QMainWindow *janela_;
    ScanControl &scan_;
    Config_Comunicacao &config_;
    QWidget *telaErro_;
    std::unique_ptr<Ui::Configuration> Config_;
    QSet<const QWidget *> recusados_;   // the fields marked now
    std::unique_ptr<Pagina_MQTT> mqtt_;   // the MQTT group of the latest opening
    std::unique_ptr<Pagina_Reles> reles_; // the site's relays of the latest opening
    std::unique_ptr<Grupo_Gateway> gateway_;   // the transparent gateway group of the latest opening
};
