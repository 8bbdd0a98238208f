// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tela_Configuracao.h"

#include "Arquivo_Texto.h"
#include "Caixa_Numerica.h"
#include "Transporte_Modbus.h"
#include "Config_Gateway.h"
#include "Defaut_Setup.h"
#include "Firebase_Login.h"
#include "Imagens.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "Grupo_Gateway.h"
#include "Pagina_MQTT.h"
#include "Pagina_Reles.h"
#include "Port_Com_RS485.h"

#include "ui_Config_Port.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLayout>
#include <QMainWindow>
#include <QPalette>
#include <QSerialPortInfo>

#include <cmath>
#include <cstdio>

const QPair<double, double> LIMITES_TIMEOUT_S{0.001, 60.0};
const QPair<double, double> LIMITES_POLL_RS485_MS{1.0, 3600000.0};
const QPair<double, double> LIMITES_POLL_S{1.0, 86400.0};

QStringList Portas_Seriais_Presentes()
{
    QStringList portas;
    for (const QSerialPortInfo &p : QSerialPortInfo::availablePorts())
        portas << p.systemLocation();
    // The serial facility leaves out ports it cannot identify (no udev, ptys).
    const struct {
        const char *dir;
        const char *filtro;
    } nos[] = {{"/dev", "ttyUSB*"}, {"/dev", "ttyACM*"}, {"/dev", "ttyS*"}, {"/dev/serial/by-id", "*"}};
    for (const auto &n : nos) {
        const QDir d(QString::fromLatin1(n.dir));
        for (const QString &nome : d.entryList({QString::fromLatin1(n.filtro)}, QDir::System | QDir::Files,
                                               QDir::Name))
            portas << d.filePath(nome);
    }
    portas.removeDuplicates();
    return portas;
}

Tela_Configuracao::Tela_Configuracao(QMainWindow *janela, ScanControl &scan, Config_Comunicacao &config,
                                     QWidget *telaErro)
    : janela_(janela), scan_(scan), config_(config), telaErro_(telaErro)
{
    testaPorta = [](const QString &porta) { return Transporte_Modbus::Test_Port_Serial(porta); };
}

Tela_Configuracao::~Tela_Configuracao() = default;

void Tela_Configuracao::Show_Tela_Configuracao(int Device)
{
    if (telaErro_)
        telaErro_->close();
    janela_->close();

    // Settings are changed only while no poll cycle runs: the worker ends at
    // its next check and its end returns the scan to Stopped.
    scan_.Set_Scan_Equipamento = false;
    std::printf("Status da Porta Com:\n");
    std::fflush(stdout);

    // The previous opening's widgets go now, so that nothing of them is found or kept.
    delete janela_->takeCentralWidget();
    // The form sets the window's font and style sheet; setting the same ones
    // again is ignored and does not reach the new widgets, which then take the
    // desktop's (larger) font. Starting from neither makes every opening the first.
    janela_->setStyleSheet(QString());
    janela_->setFont(QFont());
    Config_ = std::make_unique<Ui::Configuration>();
    Config_->setupUi(janela_);
    janela_->setWindowIcon(carregaIcone(QStringLiteral("Imagem/128.png")));
    Ui::Configuration &ui = *Config_;
    connect(ui.pushButtonSalvar, &QPushButton::clicked, this, [this, Device] { Save_Setup_Comunicacao(Device); });
    connect(ui.toolButton_Mostra_ApiKey, &QToolButton::toggled, ui.lineEdit_ApiKey,
            [campo = ui.lineEdit_ApiKey](bool mostra) {
                campo->setEchoMode(mostra ? QLineEdit::Normal : QLineEdit::Password);
            });

    init_serial_com_port_combo_box();
    mqtt_ = std::make_unique<Pagina_MQTT>(ui);
    // The site file lives beside Config.Conf; without it, the standard relays at its addresses.
    reles_ = std::make_unique<Pagina_Reles>(
        ui, QFileInfo(config_.Arquivo_Config()).absoluteDir().filePath(ARQUIVO_SITE),
        Site_Padrao([this](const Modelo_Rele &m) { return config_.Get_Address_Modelo(m.device); }));
    gateway_ = std::make_unique<Grupo_Gateway>(ui);
    janela_->show();
    janela_->raise();
    janela_->activateWindow();

    ui.checkBox_Inic_Registro->setChecked(config_.Get_Inicio_Registro() != 0);

    const bool modelo = modeloOuNada(Device) != nullptr;
    if (modelo) {
        const int endereco = config_.Get_Address_Modelo(Device);
        for (QSpinBox *s : {ui.spinBoxAddress, ui.spinBoxAddress_Firebase, ui.spinBoxAddress_IP})
            s->setValue(endereco);
    } else {
        // No model: the TCP unit address is saved from its box, so it shows the stored one.
        ui.spinBoxAddress_IP->setValue(config_.TCPAddress());
    }
    // The polling fields always show the stored periods: "Salvar" stores them
    // back, so form texts would silently replace the periods in use.
    ui.lineEdit_Pulling_RS485->setText(QString::number(config_.Get_Pulling_RS485()));
    ui.lineEdit_Pulling_Firebase->setText(QString::number(config_.Get_Pulling_Firebaise()));
    ui.lineEdit_Pulling_TCP->setText(QString::number(config_.Get_Pulling_TCP()));

    ui.spinBox_Error_Retries->setValue(config_.Get_Retries_Comunicacao());

    connect(ui.groupBox_RS485, &QGroupBox::clicked, this, [this] { Configura_Comunicacao(1); });
    connect(ui.groupBox_TCP_IP, &QGroupBox::clicked, this, [this] { Configura_Comunicacao(2); });
    connect(ui.groupBox_Firebase, &QGroupBox::clicked, this, [this] { Configura_Comunicacao(3); });
    connect(gateway_->grupo(), &QGroupBox::clicked, this, [this] { Configura_Comunicacao(4); });
    connect(ui.checkBox_Inic_Registro, &QCheckBox::stateChanged, this, &Tela_Configuracao::Check_Inic_Registro);
    // A refused number is reported as soon as the user leaves its box.
    for (Caixa_Inteira *c : ui.centralwidget->findChildren<Caixa_Inteira *>())
        connect(c, &Caixa_Inteira::valorRecusado, this, [this] { Valida_Campos(); });
    recusados_.clear();
    Valida_Campos();
    // A field put right loses its mark and message at once, not at the next
    // "Salvar" (the spin boxes' own line edits are among these).
    for (QLineEdit *e : ui.centralwidget->findChildren<QLineEdit *>())
        connect(e, &QLineEdit::textChanged, this, [this] { Valida_Campos(true); });

    // Any other stored value is no transport: no group is shown ticked, since
    // "Salvar" would not make a ticked one current.
    const QString transporte = config_.Get_SerialEnable();
    ui.groupBox_RS485->setChecked(transporte == COM_RS485);
    const bool transparente = Config_Gateway::Atual().transparente;
    ui.groupBox_TCP_IP->setChecked(transporte == COM_TCP && !transparente);
    gateway_->grupo()->setChecked(transporte == COM_TCP && transparente);
    ui.groupBox_Firebase->setChecked(transporte == COM_Firebase);
}

void Tela_Configuracao::init_serial_com_port_combo_box()
{
    Ui::Configuration &ui = *Config_;
    if (config_.Read_Conf_Salva().size() < 17)
        config_.Write_Config_Comunicacao();

    // The stored port is always offered, whether or not it can be opened now.
    const QString armazenada = config_.Get_SerialPort();
    if (!armazenada.isEmpty())
        ui.comboBoxComPort->addItem(armazenada);
    for (const QString &porta : portasPresentes ? portasPresentes() : QStringList()) {
        if (ui.comboBoxComPort->findText(porta) >= 0)
            continue;
        if (testaPorta && testaPorta(porta)) {
            ui.comboBoxComPort->addItem(porta);
        } else {
            std::printf("%s não existe\n", qPrintable(porta));
        }
    }
    std::fflush(stdout);
    ui.comboBoxComPort->setCurrentIndex(qMax(0, ui.comboBoxComPort->findText(armazenada)));

    ui.comboBoxBaudRate->setCurrentIndex(config_.Get_BaudRate());
    // A code without an item (stop bits 1.5) leaves the box empty; saving then keeps the code.
    ui.comboBoxParity->setCurrentIndex(config_.Get_Parity());
    ui.comboBoxStopBits->setCurrentIndex(config_.Get_StopBits());

    ui.lineEditPollTime->setText(Texto_Real(config_.Get_TimeOut()));
    ui.lineEdit_IP_Address->setText(config_.Get_TCP_IP());
    ui.lineEdit_Port->setText(QString::number(config_.Get_PORT_TCP_IP()));

    // An empty value stays empty (the supervisor keeps it in its place in
    // the file); the form's hint is then shown greyed.
    const struct {
        QLineEdit *campo;
        QString valor;
    } firebase[] = {{ui.lineEdit_ApiKey, config_.FirebaseApiKey()},
                    {ui.lineEdit_Mac_ID, config_.FirebaseMac_ID()},
                    {ui.lineEdit_ProjectId, config_.FirebaseProjectId()}};
    for (const auto &f : firebase) {
        f.campo->setPlaceholderText(f.campo->text());
        f.campo->setText(f.valor);
    }
    ui.spinBoxAddress_Firebase->setValue(config_.FirebaseAddress());
    // The account's password is never shown: an empty field keeps it.
    const std::optional<calvetra::Conta_Firebase> conta = calvetra::Le_Conta_Firebase(Diretorio_Conta());
    ui.lineEdit_Firebase_Email->setText(conta ? conta->email : QString());
    ui.lineEdit_Firebase_Senha->clear();
    ui.lineEdit_Firebase_Senha->setPlaceholderText(conta ? QStringLiteral("gravada") : QString());
    ui.lineEdit_Firebase_Senha->setToolTip(conta ? QStringLiteral("Vazio mantém a senha gravada") : QString());
}

QString Tela_Configuracao::Diretorio_Conta() const
{
    return QFileInfo(config_.Arquivo_Config()).absoluteDir().absoluteFilePath(QStringLiteral(".."));
}

bool Tela_Configuracao::Salva_Conta_Firebase()
{
    Ui::Configuration &ui = *Config_;
    const QString email = ui.lineEdit_Firebase_Email->text().trimmed();
    const QString senha = ui.lineEdit_Firebase_Senha->text();
    const std::optional<calvetra::Conta_Firebase> antes = calvetra::Le_Conta_Firebase(Diretorio_Conta());
    QString erro;
    bool ok = true;
    if (email.isEmpty())
        ok = calvetra::Apaga_Conta_Firebase(Diretorio_Conta());   // sign-in off
    else if (!senha.isEmpty() || (antes && antes->email != email))
        ok = calvetra::Grava_Conta_Firebase(Diretorio_Conta(), {email, senha.isEmpty() ? antes->senha : senha}, &erro);
    else if (!antes)
        erro = QStringLiteral("digite a senha da conta");
    if (!erro.isEmpty() || !ok) {
        ui.label_Aviso_Firebase->setText(QStringLiteral("Conta Firebase não gravada: ") +
                                         (erro.isEmpty() ? QStringLiteral("arquivo não pode ser apagado") : erro));
        return false;
    }
    ui.lineEdit_Firebase_Senha->clear();
    return true;
}

void Tela_Configuracao::Configura_Comunicacao(int Opcao)
{
    Ui::Configuration &ui = *Config_;
    QGroupBox *grupos[] = {ui.groupBox_RS485, ui.groupBox_TCP_IP, ui.groupBox_Firebase, gateway_->grupo()};
    // The transparent gateway is Modbus TCP in Config.Conf; Gateway.Conf tells it apart.
    const QString transportes[] = {COM_RS485, COM_TCP, COM_Firebase, COM_TCP};
    if (Opcao < 1 || Opcao > 4)
        return;
    QGroupBox *clicado = grupos[Opcao - 1];
    config_.Set_SerialEnable(clicado->isChecked() ? transportes[Opcao - 1] : QString());
    for (QGroupBox *g : grupos) {
        if (g != clicado)
            g->setChecked(false);
    }
}

void Tela_Configuracao::Check_Inic_Registro(int state)
{
    config_.Set_Inicio_Registro(state == Qt::Unchecked ? 0 : 2);
}

void Tela_Configuracao::Save_Setup_Comunicacao(int Device)
{
    Ui::Configuration &ui = *Config_;
    Config_Comunicacao &s = config_;

    // Nothing is stored while a field holds what it cannot: its message says why.
    if (!Valida_Campos() || !mqtt_->valida() || !reles_->valida() || !Salva_Conta_Firebase()) {
        Mostra_Aba_Com_Aviso(ui);
        return;
    }

    const QString porta = ui.comboBoxComPort->currentText().trimmed();
    s.Set_TimeOut(Le_Numero(ui.lineEditPollTime->text(), nullptr));
    s.Set_BaudRate(ui.comboBoxBaudRate->currentText().toInt());
    if (ui.comboBoxStopBits->currentIndex() >= 0)
        s.Set_StopBits(ui.comboBoxStopBits->currentIndex());
    s.Set_SerialPort(porta);
    if (ui.comboBoxParity->currentIndex() >= 0)
        s.Set_Parity(ui.comboBoxParity->currentIndex());
    s.Set_TCP_IP(ui.lineEdit_IP_Address->text().trimmed());
    const auto inteiro = [](const QLineEdit *e) { return static_cast<int>(std::lround(Le_Numero(e->text(), nullptr))); };
    s.Set_PORT_TCP_IP(inteiro(ui.lineEdit_Port));

    if (!ui.lineEdit_Pulling_RS485->text().trimmed().isEmpty())
        s.Set_Pulling_RS485(Le_Numero(ui.lineEdit_Pulling_RS485->text(), nullptr));
    else
        ui.lineEdit_Pulling_RS485->setText(QString::number(s.Get_Pulling_RS485()));
    s.Set_Pulling_Firebaise(inteiro(ui.lineEdit_Pulling_Firebase));
    s.Set_Pulling_TCP(inteiro(ui.lineEdit_Pulling_TCP));

    // The model's address comes from the box of the transport in use; with
    // no transport chosen there is no such box and the address stays.
    if (modeloOuNada(Device)) {
        const QString transporte = s.Get_SerialEnable();
        const bool porEndereco = transporte == COM_RS485 || gateway_->grupo()->isChecked();
        const QSpinBox *caixa = porEndereco                  ? ui.spinBoxAddress
                                : transporte == COM_Firebase ? ui.spinBoxAddress_Firebase
                                : transporte == COM_TCP      ? ui.spinBoxAddress_IP
                                                             : nullptr;
        if (caixa) {
            s.Set_Address_Modelo(Device, caixa->value());
            Configura_Endereco_Modelo(Device, caixa->value());
        }
    }

    s.Set_SerialPort(porta);
    s.FirebaseApiKey(ui.lineEdit_ApiKey->text().trimmed());
    s.FirebaseMac_ID(ui.lineEdit_Mac_ID->text().trimmed());
    s.FirebaseProjectId(ui.lineEdit_ProjectId->text().trimmed());
    const QString enderecoFirebase = QString::number(ui.spinBoxAddress_Firebase->value());
    s.FirebaseAddress(enderecoFirebase);
    std::printf("Firebase Address: %s\n", qPrintable(enderecoFirebase));
    s.TCPAddress(ui.spinBoxAddress_IP->value());
    s.Set_Retries_Comunicacao(ui.spinBox_Error_Retries->value());

    if (!s.Write_Config_Comunicacao()) {
        // The window stays open with what was typed: nothing is lost silently.
        std::printf("%s: arquivo não pode ser gravado\n", qPrintable(s.Arquivo_Config()));
        std::fflush(stdout);
        return;
    }
    if (!gateway_->grava(s.Arquivo_Config())) {
        std::printf("%s: arquivo não pode ser gravado\n", qPrintable(Config_Gateway::Arquivo(QDir::currentPath())));
        std::fflush(stdout);
        return;
    }
    bool mqttMudou = false;
    if (!mqtt_->grava(&mqttMudou))
        return;
    if (mqttMudou && aoMudarMQTT)
        aoMudarMQTT();
    if (!reles_->grava())
        return;
    std::fflush(stdout);
    janela_->close();
}

bool Tela_Configuracao::Valida_Campos(bool soDesmarca)
{
    Ui::Configuration &ui = *Config_;
    const auto numero = [](const QLineEdit *e, int decimais, double minimo, double maximo) {
        return Motivo_Recusa(e->text(), decimais, minimo, maximo);
    };
    // An empty RS-485 period keeps the stored one.
    const QString pollRS485 = ui.lineEdit_Pulling_RS485->text().trimmed().isEmpty()
                                  ? QString()
                                  : numero(ui.lineEdit_Pulling_RS485, 3, LIMITES_POLL_RS485_MS.first,
                                           LIMITES_POLL_RS485_MS.second);
    const QString ip = ui.lineEdit_IP_Address->text().trimmed();
    const QString ipMotivo = ip.isEmpty() || ip.contains(QLatin1Char(' ')) ? QStringLiteral("Endereço inválido")
                                                                         : QString();
    const struct {
        QWidget *campo;
        QLabel *rotulo;
        QString motivo;
        QLabel *aviso;
    } campos[] = {
        {ui.lineEditPollTime, ui.label_PollTime,
         numero(ui.lineEditPollTime, 3, LIMITES_TIMEOUT_S.first, LIMITES_TIMEOUT_S.second), ui.label_Aviso_RS485},
        {ui.lineEdit_Pulling_RS485, ui.label_Pulling_RS485, pollRS485, ui.label_Aviso_RS485},
        {ui.spinBoxAddress, ui.label_Address, ui.spinBoxAddress->Recusa(), ui.label_Aviso_RS485},
        {ui.lineEdit_IP_Address, ui.label_IP_Address, ipMotivo, ui.label_Aviso_TCP_IP},
        {ui.lineEdit_Port, ui.label_Port, numero(ui.lineEdit_Port, 0, 1, 65535), ui.label_Aviso_TCP_IP},
        {ui.lineEdit_Pulling_TCP, ui.label_Pulling_TCP,
         numero(ui.lineEdit_Pulling_TCP, 0, LIMITES_POLL_S.first, LIMITES_POLL_S.second), ui.label_Aviso_TCP_IP},
        {ui.spinBoxAddress_IP, ui.label_Address_IP, ui.spinBoxAddress_IP->Recusa(), ui.label_Aviso_TCP_IP},
        {ui.lineEdit_Pulling_Firebase, ui.label_Pulling_Firebase,
         numero(ui.lineEdit_Pulling_Firebase, 0, LIMITES_POLL_S.first, LIMITES_POLL_S.second),
         ui.label_Aviso_Firebase},
        {ui.spinBoxAddress_Firebase, ui.label_Address_Firebase, ui.spinBoxAddress_Firebase->Recusa(),
         ui.label_Aviso_Firebase},
        {ui.spinBox_Error_Retries, ui.label_Error_Retries, ui.spinBox_Error_Retries->Recusa(),
         ui.label_Aviso_Retries},
    };
    QHash<QLabel *, QStringList> avisos;
    QSet<const QWidget *> recusados;
    bool valido = true;
    // Colours by palette: a style sheet on a widget of this rebuilt form
    // would give it the desktop's font instead of the form's.
    for (const auto &c : campos) {
        valido = valido && c.motivo.isEmpty();
        const bool marca = !c.motivo.isEmpty() && (!soDesmarca || recusados_.contains(c.campo));
        QPalette cores = janela_->palette();
        if (marca)
            cores.setColor(QPalette::Base, QColor(255, 205, 205));
        c.campo->setPalette(cores);
        // A spin box's text is drawn by its own line edit, which keeps the
        // palette it had: the mark goes there too, or it is not seen.
        for (QLineEdit *texto : c.campo->findChildren<QLineEdit *>())
            texto->setPalette(cores);
        // The field's name turns red as well: a mark that no style can hide.
        QPalette nome = janela_->palette();
        if (marca)
            nome.setColor(QPalette::WindowText, QColor(200, 0, 0));
        c.rotulo->setPalette(nome);
        QPalette aviso = janela_->palette();
        aviso.setColor(QPalette::WindowText, QColor(200, 0, 0));
        c.aviso->setPalette(aviso);
        avisos[c.aviso];
        if (!marca)
            continue;
        recusados << c.campo;
        avisos[c.aviso] << c.rotulo->text().trimmed() + QStringLiteral(": ") + c.motivo;
    }
    recusados_ = recusados;
    for (auto a = avisos.cbegin(); a != avisos.cend(); ++a) {
        a.key()->setText(a.value().join(QLatin1Char('\n')));
        a.key()->setVisible(!a.value().isEmpty());
    }
    // The form fixes the window's least size; the messages need more room,
    // not squeezed rows.
    if (!recusados_.isEmpty()) {
        janela_->centralWidget()->layout()->activate();
        janela_->resize(janela_->size().expandedTo(janela_->sizeHint()));
    }
    return valido;
}
