// SPDX-License-Identifier: GPL-3.0-or-later
// The communication settings window on its real form: fields filled from the
// settings, transport groups, saving to Config.Conf with the setters'
// fallbacks, model addresses, the port list, stopping the scan on opening,
// and the API key kept out of the trace.
#include "Arquivo_Site.h"
#include "Comunicacao.h"
#include "Config_Gateway.h"
#include "Firebase_Login.h"
#include "Mapa_RS485.h"
#include "Tela_Configuracao.h"
#include "Tela_Dispositivo.h"
#include "TestSupport.h"
#include "application.h"

#include "ui_Config_Port.h"
#include "ui_Tela_Inic_V1_0.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableWidget>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// A 39-character key that appears nowhere else.
const QString CHAVE = QStringLiteral("AIzaTESTKEY-unico-0123456789abcdefghijk");

// Config.Conf with a value in every field that differs from the built-in one.
QStringList confPadraoTeste()
{
    return {QStringLiteral("-> Serial"), QStringLiteral("/dev/ttyCALVETRA9"), QStringLiteral("9600"),
            QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("8"), QStringLiteral("2.5"),
            QStringLiteral("4"), QStringLiteral("6"), QStringLiteral("8"), QString(),
            QStringLiteral("-> Firebase"), CHAVE, QStringLiteral("AA:BB:CC:DD:EE:FF"),
            QStringLiteral("projeto-teste"), QStringLiteral("12"), QString(),
            QStringLiteral("-> TCP IP"), QStringLiteral("10.0.0.5"), QStringLiteral("1502"),
            QStringLiteral("3"), QString(),
            QStringLiteral("-> Comunicacao"), QStringLiteral("COM_TCP"), QStringLiteral("700"),
            QStringLiteral("30"), QStringLiteral("20"), QStringLiteral("7"), QStringLiteral("2")};
}

void gravaConf(const QStringList &linhas)
{
    QDir().mkpath(QStringLiteral("Conf"));
    QFile f(QStringLiteral("Conf/Config.Conf"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(linhas.join(QLatin1Char('\n')).toLocal8Bit() + '\n');
}

// The file's lines (line 1 at index 0), without the line ends.
QStringList leConf()
{
    QFile f(QStringLiteral("Conf/Config.Conf"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList l = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

// Everything written to standard output while it runs.
template <class F>
QByteArray saidaDe(F &&f)
{
    std::fflush(stdout);
    char nome[] = "/tmp/calvetra_saidaXXXXXX";
    const int fd = mkstemp(nome);
    const int antigo = dup(1);
    dup2(fd, 1);
    f();
    std::fflush(stdout);
    dup2(antigo, 1);
    ::close(antigo);
    QFile arq(QString::fromLocal8Bit(nome));
    arq.open(QIODevice::ReadOnly);
    const QByteArray saida = arq.readAll();
    ::close(fd);
    unlink(nome);
    return saida;
}

int enderecoDosSlots(int device, bool leitura, bool *uniforme)
{
    const Modelo_Rele &m = modeloRele(device);
    const int primeiro = leitura ? Read_Registro_RS485.get(m.base).Address : Write_Registro_RS485.get(m.base).Address;
    *uniforme = true;
    for (int i = m.base; i < m.end; ++i) {
        const int a = leitura ? Read_Registro_RS485.get(i).Address : Write_Registro_RS485.get(i).Address;
        if (a != primeiro)
            *uniforme = false;
    }
    return primeiro;
}

} // namespace

class TestTelaConfiguracao : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempWorkDir> dir_;
    std::unique_ptr<Comunicacao> com_;
    std::unique_ptr<VisualizerApp> app_;

    Ui::Configuration &ui() { return *app_->telaConfiguracao()->Config(); }
    QMainWindow *janela() { return app_->Tela_App_Config(); }

    // Opens the window from a device window's communication action.
    void abreDaTela(int device)
    {
        if (device == EQ_RVB)
            app_->show_Tela_Scan_RVB();
        else if (device == EQ_RVC)
            app_->show_Tela_Scan_RVC();
        else
            app_->show_Tela_Scan_RVA();
        QAction *acao = app_->telaDe(device)->controles().acaoComunicacao;
        QVERIFY(acao);
        acao->trigger();
    }

    // A user's click on a checkable group's box (the space key on it).
    static void clicaGrupo(QGroupBox *g) { QTest::keyClick(g, Qt::Key_Space); }

    // The rows of the "Relés" table as "RVB;2;Trafo 2".
    QStringList linhasReles()
    {
        QStringList l;
        QTableWidget *t = ui().tableWidget_Reles;
        for (int row = 0; row < t->rowCount(); ++row)
            l << QStringLiteral("%1;%2;%3")
                     .arg(qobject_cast<QComboBox *>(t->cellWidget(row, 0))->currentText())
                     .arg(qobject_cast<QSpinBox *>(t->cellWidget(row, 1))->value())
                     .arg(qobject_cast<QLineEdit *>(t->cellWidget(row, 2))->text());
        return l;
    }
    template <class W>
    W *celula(int row, int col) { return qobject_cast<W *>(ui().tableWidget_Reles->cellWidget(row, col)); }
    static QByteArray conteudo(const QString &arquivo)
    {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<nenhum>");
    }
    static void gravaSite(const QByteArray &texto)
    {
        QFile f(QStringLiteral("Conf/Reles.Conf"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<TempWorkDir>();
        Mapa_RS485_Reset();
        gravaConf(confPadraoTeste());
        com_ = std::make_unique<Comunicacao>(dir_->path());
        app_ = std::make_unique<VisualizerApp>(*com_);
        // No real device nodes in the list unless a test asks for them.
        app_->telaConfiguracao()->portasPresentes = [] { return QStringList(); };
    }

    void cleanup()
    {
        app_.reset();
        com_.reset();
        dir_.reset();
    }

    void formAsBuilt()
    {
        app_->Show_Tela_Configuracao(0);
        QMainWindow *j = janela();
        QVERIFY(j->isVisible());
        QCOMPARE(j->windowTitle(), QStringLiteral("Port Comm"));
        QCOMPARE(j->size(), QSize(420, 690));
        QCOMPARE(j->minimumSize(), QSize(420, 690));
        QCOMPARE(j->windowModality(), Qt::ApplicationModal);
        QVERIFY(!j->windowIcon().isNull());

        Ui::Configuration &u = ui();
        const auto itens = [](QComboBox *c) {
            QStringList l;
            for (int i = 0; i < c->count(); ++i)
                l << c->itemText(i);
            return l;
        };
        QCOMPARE(u.comboBoxComPort->itemText(0), QStringLiteral("None"));
        QCOMPARE(itens(u.comboBoxBaudRate), QStringList({"2400", "4800", "9600", "19200", "38400", "57600"}));
        QCOMPARE(itens(u.comboBoxParity), QStringList({"Par", "Impar", "None"}));
        QCOMPARE(itens(u.comboBoxStopBits), QStringList({"1", "2"}));
        QCOMPARE(u.groupBox_RS485->title(), QStringLiteral("Comunicação Serial"));
        QCOMPARE(u.groupBox_TCP_IP->title(), QStringLiteral("Comunicação TCP/IP"));
        QCOMPARE(u.groupBox_Firebase->title(), QStringLiteral("Comunicação Firebase"));
        QCOMPARE(u.checkBox_Inic_Registro->text(), QStringLiteral("Previous version 6.0"));
        QCOMPARE(u.pushButtonSalvar->text(), QStringLiteral("Salvar"));
        QCOMPARE(u.lineEdit_ProjectId->maxLength(), 50);
        QCOMPARE(u.lineEdit_ApiKey->echoMode(), QLineEdit::Password);
        const struct {
            QSpinBox *s;
            int min, max;
        } spins[] = {{u.spinBoxAddress, 1, 247}, {u.spinBoxAddress_IP, 1, 247},
                     {u.spinBoxAddress_Firebase, 1, 247}, {u.spinBox_Error_Retries, 1, 60}};
        for (const auto &s : spins) {
            QCOMPARE(s.s->minimum(), s.min);
            QCOMPARE(s.s->maximum(), s.max);
        }
        // Every field and its label is inside the window as laid out.
        for (QWidget *w : j->findChildren<QWidget *>()) {
            if (!w->isVisible())
                continue;
            const QRect r(w->mapTo(j, QPoint(0, 0)), w->size());
            QVERIFY2(j->rect().contains(r), qPrintable(w->objectName()));
        }
    }

    // The main window's menu entry and button open it for no model.
    void openedFromMainWindow()
    {
        app_->show_tela_escolha();
        const std::function<void()> entradas[] = {
            [this] { app_->App_show().action_Config->trigger(); },
            [this] { QTest::mouseClick(app_->App_show().Button_Start_Config, Qt::LeftButton); },
        };
        for (const auto &abre : entradas) {
            janela()->close();
            app_->scan.Set_Scan_Equipamento = true;   // as while polling
            abre();
            QVERIFY(janela()->isVisible());
            QVERIFY(!app_->scan.Set_Scan_Equipamento.load());
            QCOMPARE(ui().spinBoxAddress_IP->value(), 3);   // no model: not a model's address
        }
        app_->scan.Set_Scan_Equipamento = false;
    }

    void fieldsFromSettings()
    {
        app_->Show_Tela_Configuracao(0);
        Ui::Configuration &u = ui();
        QCOMPARE(u.comboBoxComPort->currentText(), QStringLiteral("/dev/ttyCALVETRA9"));
        QCOMPARE(u.comboBoxBaudRate->currentText(), QStringLiteral("9600"));
        QCOMPARE(u.comboBoxParity->currentIndex(), 1);
        QCOMPARE(u.comboBoxStopBits->currentIndex(), 1);
        QCOMPARE(u.lineEditPollTime->text(), QStringLiteral("2.5"));
        QCOMPARE(u.lineEdit_IP_Address->text(), QStringLiteral("10.0.0.5"));
        QCOMPARE(u.lineEdit_Port->text(), QStringLiteral("1502"));
        QCOMPARE(u.lineEdit_ApiKey->text(), CHAVE);
        QCOMPARE(u.lineEdit_Mac_ID->text(), QStringLiteral("AA:BB:CC:DD:EE:FF"));
        QCOMPARE(u.lineEdit_ProjectId->text(), QStringLiteral("projeto-teste"));
        QCOMPARE(u.spinBoxAddress_Firebase->value(), 12);
        QCOMPARE(u.spinBoxAddress_IP->value(), 3);   // no model: the stored TCP unit address
        QCOMPARE(u.lineEdit_Pulling_RS485->text(), QStringLiteral("700"));
        QCOMPARE(u.lineEdit_Pulling_Firebase->text(), QStringLiteral("30"));
        QCOMPARE(u.lineEdit_Pulling_TCP->text(), QStringLiteral("20"));
        QCOMPARE(u.spinBox_Error_Retries->value(), 7);
        QVERIFY(u.checkBox_Inic_Registro->isChecked());
        QVERIFY(u.groupBox_TCP_IP->isChecked());
        QVERIFY(!u.groupBox_RS485->isChecked());
        QVERIFY(!u.groupBox_Firebase->isChecked());
        // Filling the box is not a user's change of the setting.
        QCOMPARE(com_->config.Get_Inicio_Registro(), 2);
    }

    // An empty API key (kept in its place by the file's layout) shows empty,
    // with the hint greyed, and the fields after it are not shifted.
    void emptyKeyShowsHint()
    {
        QStringList conf = confPadraoTeste();
        conf[12] = QString();
        gravaConf(conf);
        com_->config.Inicializa(dir_->path());
        app_->Show_Tela_Configuracao(0);
        QCOMPARE(ui().lineEdit_ApiKey->text(), QString());
        QCOMPARE(ui().lineEdit_ApiKey->placeholderText(), QStringLiteral("xxxxxxxxxxxxxxxxx-xxxxxxxxxxxxxxxxxxxxx"));
        QCOMPARE(ui().lineEdit_Mac_ID->text(), QStringLiteral("AA:BB:CC:DD:EE:FF"));
        QCOMPARE(ui().lineEdit_ProjectId->text(), QStringLiteral("projeto-teste"));
        QCOMPARE(ui().spinBoxAddress_Firebase->value(), 12);
        QVERIFY(ui().groupBox_TCP_IP->isChecked());
    }

    void shortFileIsRewritten()
    {
        gravaConf({QStringLiteral("-> Serial"), QStringLiteral("COM7"), QStringLiteral("9600")});
        app_->Show_Tela_Configuracao(0);
        const QStringList l = leConf();
        QCOMPARE(l.size(), LINHAS_CONFIG);
        QCOMPARE(l.at(1), QStringLiteral("/dev/ttyCALVETRA9"));   // from the values in memory
        QCOMPARE(l.at(23), QStringLiteral("COM_TCP"));
    }

    void openedFromModel_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("address");
        QTest::newRow("RVA") << int(EQ_RVA) << 4;
        QTest::newRow("RVB") << int(EQ_RVB) << 6;
        QTest::newRow("RVC") << int(EQ_RVC) << 8;
    }
    void openedFromModel()
    {
        QFETCH(int, device);
        QFETCH(int, address);
        abreDaTela(device);
        QVERIFY(janela()->isVisible());
        Ui::Configuration &u = ui();
        for (QSpinBox *s : {u.spinBoxAddress, u.spinBoxAddress_Firebase, u.spinBoxAddress_IP})
            QCOMPARE(s->value(), address);
        // The stored periods, whatever the model: saving stores them back.
        QCOMPARE(u.lineEdit_Pulling_RS485->text(), QStringLiteral("700"));
        QCOMPARE(u.lineEdit_Pulling_Firebase->text(), QStringLiteral("30"));
        QCOMPARE(u.lineEdit_Pulling_TCP->text(), QStringLiteral("20"));
    }

    void savingWritesTheFile()
    {
        app_->Show_Tela_Configuracao(0);
        Ui::Configuration &u = ui();
        clicaGrupo(u.groupBox_RS485);
        u.comboBoxBaudRate->setCurrentIndex(5);
        u.comboBoxParity->setCurrentIndex(2);
        u.comboBoxStopBits->setCurrentIndex(0);
        u.lineEditPollTime->setText(QStringLiteral("0.75"));
        u.lineEdit_IP_Address->setText(QStringLiteral("192.168.7.9"));
        u.lineEdit_Port->setText(QStringLiteral("5020"));
        u.lineEdit_ApiKey->setText(CHAVE.toUpper());
        u.lineEdit_Mac_ID->setText(QStringLiteral("11:22:33:44:55:66"));
        u.lineEdit_ProjectId->setText(QStringLiteral("outro-projeto"));
        u.spinBoxAddress_Firebase->setValue(21);
        u.spinBoxAddress_IP->setValue(5);
        u.lineEdit_Pulling_RS485->setText(QStringLiteral("800"));
        u.lineEdit_Pulling_Firebase->setText(QStringLiteral("45"));
        u.lineEdit_Pulling_TCP->setText(QStringLiteral("15"));
        u.spinBox_Error_Retries->setValue(33);
        QTest::mouseClick(u.pushButtonSalvar, Qt::LeftButton);

        QVERIFY(!janela()->isVisible());
        const QStringList l = leConf();
        QCOMPARE(l.size(), LINHAS_CONFIG);
        const struct {
            int linha;   // 1-based, as in the file
            const char *valor;
        } esperado[] = {
            {1, "-> Serial"}, {2, "/dev/ttyCALVETRA9"}, {3, "57600"}, {4, "2"}, {5, "0"}, {6, "8"},
            {7, "0.75"}, {8, "4"}, {9, "6"}, {10, "8"}, {11, ""}, {12, "-> Firebase"},
            {14, "11:22:33:44:55:66"}, {15, "outro-projeto"}, {16, "21"}, {17, ""}, {18, "-> TCP IP"},
            {19, "192.168.7.9"}, {20, "5020"}, {21, "5"}, {22, ""}, {23, "-> Comunicacao"},
            {24, "COM_RS485"}, {25, "800"}, {26, "45"}, {27, "15"}, {28, "33"}, {29, "2"},
        };
        for (const auto &e : esperado)
            QCOMPARE(l.at(e.linha - 1), QString::fromUtf8(e.valor));
        QCOMPARE(l.at(12), CHAVE.toUpper());

        // Saving from the main window changes no model's slots.
        bool uniforme = false;
        QCOMPARE(enderecoDosSlots(EQ_RVB, true, &uniforme), DEFAULT_ADDRESS_RVB);
        QCOMPARE(com_->config.Get_Address_RVB(), 6);
    }

    // The Firebase account goes to a file of its own, readable by its owner
    // only, never to Config.Conf; the password is never shown again (an empty
    // field keeps it) and an empty e-mail turns sign-in off.
    void firebaseAccountKeptApart()
    {
        const QString email = QStringLiteral("operador@usina.test");
        const QString senha = QStringLiteral("Senha-da-Tela-31");
        app_->Show_Tela_Configuracao(0);
        clicaGrupo(ui().groupBox_Firebase);
        QTest::keyClicks(ui().lineEdit_Firebase_Email, email);
        QTest::mouseClick(ui().pushButtonSalvar, Qt::LeftButton);   // no password yet
        QVERIFY(janela()->isVisible());
        QVERIFY(ui().label_Aviso_Firebase->text().contains(QStringLiteral("digite a senha")));
        QVERIFY(!calvetra::Le_Conta_Firebase(dir_->path()));
        QTest::keyClicks(ui().lineEdit_Firebase_Senha, senha);
        QCOMPARE(ui().lineEdit_Firebase_Senha->echoMode(), QLineEdit::Password);
        QTest::mouseClick(ui().pushButtonSalvar, Qt::LeftButton);
        QVERIFY2(!janela()->isVisible(), qPrintable(ui().label_Aviso_Firebase->text()));
        std::optional<calvetra::Conta_Firebase> c = calvetra::Le_Conta_Firebase(dir_->path());
        QVERIFY(c);
        QCOMPARE(c->email, email);
        QCOMPARE(c->senha, senha);
        QCOMPARE(QFileInfo(calvetra::Arquivo_Conta_Firebase(dir_->path())).permissions() & 0x0777,
                 QFile::ReadUser | QFile::WriteUser);
        const QString conf = leConf().join(QLatin1Char('\n'));
        QCOMPARE(leConf().size(), LINHAS_CONFIG);
        QVERIFY(!conf.contains(senha) && !conf.contains(email));

        // Opened again: the e-mail, never the password; saving keeps it.
        app_->Show_Tela_Configuracao(0);
        QCOMPARE(ui().lineEdit_Firebase_Email->text(), email);
        QVERIFY(ui().lineEdit_Firebase_Senha->text().isEmpty());
        ui().lineEdit_Firebase_Email->setText(QStringLiteral("outro@usina.test"));
        QTest::mouseClick(ui().pushButtonSalvar, Qt::LeftButton);
        c = calvetra::Le_Conta_Firebase(dir_->path());
        QVERIFY(c);
        QCOMPARE(c->email, QStringLiteral("outro@usina.test"));
        QCOMPARE(c->senha, senha);

        app_->Show_Tela_Configuracao(0);
        ui().lineEdit_Firebase_Email->clear();
        QTest::mouseClick(ui().pushButtonSalvar, Qt::LeftButton);
        QVERIFY(!janela()->isVisible());
        QVERIFY(!QFile::exists(calvetra::Arquivo_Conta_Firebase(dir_->path())));
    }

    // The MQTT group: a ticked group without a broker is refused; saved, the
    // settings go to their own file, private to its owner, and publishing
    // starts; the stored password never comes back into its field, and an
    // empty field keeps it.
    void mqttGroupSavesPrivately()
    {
        const QString senha = QStringLiteral("senha-mqtt-unica-42");
        app_->Show_Tela_Configuracao(0);
        QVERIFY(!ui().groupBox_MQTT->isChecked());
        QVERIFY(!app_->mqtt);
        ui().groupBox_MQTT->setChecked(true);
        QTest::mouseClick(ui().pushButtonSalvar, Qt::LeftButton);
        QVERIFY(janela()->isVisible());
        QVERIFY(ui().label_Aviso_MQTT->text().contains(QLatin1String("Broker")));
        QVERIFY(!QFile::exists(QStringLiteral("Conf/MQTT.Conf")));

        ui().lineEdit_MQTT_Host->setText(QStringLiteral("127.0.0.1"));
        ui().spinBox_MQTT_Porta->setValue(1);
        ui().lineEdit_MQTT_Usuario->setText(QStringLiteral("operador"));
        QTest::keyClicks(ui().lineEdit_MQTT_Senha, senha);
        ui().lineEdit_MQTT_Prefixo->setText(QStringLiteral("planta/sub1"));
        QTest::mouseClick(ui().pushButtonSalvar, Qt::LeftButton);
        QVERIFY(!janela()->isVisible());
        QFile f(QStringLiteral("Conf/MQTT.Conf"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                    QFileDevice::WriteOther), QFileDevice::Permissions());
        const QByteArray texto = f.readAll();
        QVERIFY(texto.contains("host=127.0.0.1\n"));
        QVERIFY(texto.contains("porta=1\n"));
        QVERIFY(texto.contains("prefixo=planta/sub1\n"));
        QVERIFY(app_->mqtt);
        QCOMPARE(app_->mqtt->publicador().config().senha, senha);

        app_->Show_Tela_Configuracao(0);
        QVERIFY(ui().groupBox_MQTT->isChecked());
        QCOMPARE(ui().lineEdit_MQTT_Senha->text(), QString());
        QCOMPARE(ui().lineEdit_MQTT_Host->text(), QStringLiteral("127.0.0.1"));
        ui().spinBox_MQTT_Porta->setValue(2);
        QTest::mouseClick(ui().pushButtonSalvar, Qt::LeftButton);
        QVERIFY(!janela()->isVisible());
        QCOMPARE(app_->mqtt->publicador().config().porta, 2);
        QCOMPARE(app_->mqtt->publicador().config().senha, senha);
    }

    // A field that holds no valid value is refused in the window: nothing is
    // stored (the file and the settings stay as they were), the window stays
    // open with what was typed, and a message under the field's group names
    // the field. Numbers take a decimal comma as a decimal point.
    void invalidFieldsRefused_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("aviso");      // the message label, empty when the save goes through
        QTest::addColumn<QString>("rotulo");     // the field's label named in the message
        QTest::addColumn<int>("linha");          // 1-based line of the file
        QTest::addColumn<QString>("gravado");    // that line after the click
        QTest::newRow("time-out abc") << "lineEditPollTime" << "abc" << "label_Aviso_RS485" << "Time Out (s)"
                                      << 7 << "2.5";
        QTest::newRow("time-out zero") << "lineEditPollTime" << "0" << "label_Aviso_RS485" << "Time Out (s)"
                                       << 7 << "2.5";
        QTest::newRow("time-out 0,75") << "lineEditPollTime" << "0,75" << "" << "" << 7 << "0.75";
        QTest::newRow("RS-485 poll x") << "lineEdit_Pulling_RS485" << "x" << "label_Aviso_RS485" << "Período (ms)"
                                       << 25 << "700";
        QTest::newRow("RS-485 poll 650,5") << "lineEdit_Pulling_RS485" << "650,5" << "" << "" << 25 << "650.5";
        QTest::newRow("TCP port x") << "lineEdit_Port" << "x" << "label_Aviso_TCP_IP" << "Port" << 20 << "1502";
        QTest::newRow("TCP port 70000") << "lineEdit_Port" << "70000" << "label_Aviso_TCP_IP" << "Port" << 20
                                        << "1502";
        QTest::newRow("TCP address empty") << "lineEdit_IP_Address" << "" << "label_Aviso_TCP_IP" << "IP Address"
                                           << 19 << "10.0.0.5";
        QTest::newRow("TCP poll 0") << "lineEdit_Pulling_TCP" << "0" << "label_Aviso_TCP_IP" << "Período (s)"
                                    << 27 << "20";
        QTest::newRow("Firebase poll x") << "lineEdit_Pulling_Firebase" << "x" << "label_Aviso_Firebase"
                                         << "Período (s)" << 26 << "30";
        QTest::newRow("retries 0") << "spinBox_Error_Retries" << "0" << "label_Aviso_Retries"
                                   << "N° tentativas para falha de comunicação" << 28 << "7";
        QTest::newRow("retries 61") << "spinBox_Error_Retries" << "61" << "label_Aviso_Retries"
                                    << "N° tentativas para falha de comunicação" << 28 << "7";
        QTest::newRow("TCP unit address 248") << "spinBoxAddress_IP" << "248" << "label_Aviso_TCP_IP" << "Address"
                                              << 21 << "3";
    }
    void invalidFieldsRefused()
    {
        QFETCH(QString, campo);
        QFETCH(QString, texto);
        QFETCH(QString, aviso);
        QFETCH(QString, rotulo);
        QFETCH(int, linha);
        QFETCH(QString, gravado);
        app_->Show_Tela_Configuracao(EQ_RVB);
        const QStringList antes = leConf();
        for (QLabel *l : janela()->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^label_Aviso_"))))
            QVERIFY2(l->isHidden(), qPrintable(l->objectName()));

        QWidget *w = janela()->findChild<QWidget *>(campo);
        QVERIFY(w);
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->setText(texto);
        } else {
            auto *sb = qobject_cast<QAbstractSpinBox *>(w);
            sb->setFocus();
            sb->selectAll();
            QTest::keyClick(sb, Qt::Key_Delete);
            QTest::keyClicks(sb, texto);
            QCOMPARE(sb->text(), texto);
        }
        ui().pushButtonSalvar->click();

        if (aviso.isEmpty()) {
            QVERIFY(!janela()->isVisible());
            QCOMPARE(leConf().value(linha - 1), gravado);
            return;
        }
        QCOMPARE(leConf(), antes);
        QCOMPARE(leConf().value(linha - 1), gravado);
        QVERIFY(janela()->isVisible());
        auto *l = janela()->findChild<QLabel *>(aviso);
        QVERIFY(l);
        QVERIFY(!l->isHidden());
        QVERIFY2(l->text().startsWith(rotulo + QStringLiteral(": ")), qPrintable(l->text()));
        QVERIFY2(texto.isEmpty() || l->text().contains(texto), qPrintable(l->text()));
        // The window makes room for the message instead of squeezing its rows.
        QTRY_VERIFY2(l->height() >= l->heightForWidth(l->width()), qPrintable(QString::number(l->height())));
        QVERIFY(w->palette().color(QPalette::Base) != janela()->palette().color(QPalette::Base));
        // The other groups have nothing to say.
        for (QLabel *o : janela()->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^label_Aviso_"))))
            if (o != l)
                QVERIFY2(o->isHidden(), qPrintable(o->objectName()));

        // Once the field is put right, the same click saves and closes.
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setText(QStringLiteral("9"));
        else
            qobject_cast<QSpinBox *>(w)->setValue(9);
        ui().pushButtonSalvar->click();
        QVERIFY(!janela()->isVisible());
        QVERIFY(l->isHidden());
        QCOMPARE(w->palette().color(QPalette::Base), janela()->palette().color(QPalette::Base));
    }

    // Every range check of the window at its limits: the least and the
    // greatest value are taken, one step beyond either is refused with the
    // field marked and the range named.
    void fieldLimits_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("aviso");
        QTest::addColumn<QStringList>("aceitos");
        QTest::addColumn<QStringList>("recusados");
        QTest::addColumn<QString>("faixa");
        QTest::newRow("time-out (s)") << "lineEditPollTime" << "label_Aviso_RS485" << QStringList{"0.001", "60"}
                                      << QStringList{"0.000", "60.001"} << "(0.001 a 60.000)";
        QTest::newRow("RS-485 poll (ms)") << "lineEdit_Pulling_RS485" << "label_Aviso_RS485"
                                          << QStringList{"1", "3600000"} << QStringList{"0.999", "3600000.001"}
                                          << "(1.000 a 3600000.000)";
        QTest::newRow("serial address") << "spinBoxAddress" << "label_Aviso_RS485" << QStringList{"1", "247"}
                                        << QStringList{"0", "248"} << "(1 a 247)";
        QTest::newRow("TCP port") << "lineEdit_Port" << "label_Aviso_TCP_IP" << QStringList{"1", "65535"}
                                  << QStringList{"0", "65536"} << "(1 a 65535)";
        QTest::newRow("TCP poll (s)") << "lineEdit_Pulling_TCP" << "label_Aviso_TCP_IP" << QStringList{"1", "86400"}
                                      << QStringList{"0", "86401"} << "(1 a 86400)";
        QTest::newRow("TCP unit address") << "spinBoxAddress_IP" << "label_Aviso_TCP_IP" << QStringList{"1", "247"}
                                          << QStringList{"0", "248"} << "(1 a 247)";
        QTest::newRow("Firebase poll (s)") << "lineEdit_Pulling_Firebase" << "label_Aviso_Firebase"
                                           << QStringList{"1", "86400"} << QStringList{"0", "86401"} << "(1 a 86400)";
        QTest::newRow("Firebase address") << "spinBoxAddress_Firebase" << "label_Aviso_Firebase"
                                          << QStringList{"1", "247"} << QStringList{"0", "248"} << "(1 a 247)";
        QTest::newRow("retries") << "spinBox_Error_Retries" << "label_Aviso_Retries" << QStringList{"1", "60"}
                                 << QStringList{"0", "61"} << "(1 a 60)";
        // Too many digits to be any field's value: out of range, not "not a number".
        QTest::newRow("TCP port, 11 digits") << "lineEdit_Port" << "label_Aviso_TCP_IP" << QStringList{}
                                             << QStringList{"99999999999"} << "(1 a 65535)";
    }
    void fieldLimits()
    {
        QFETCH(QString, campo);
        QFETCH(QString, aviso);
        QFETCH(QStringList, aceitos);
        QFETCH(QStringList, recusados);
        QFETCH(QString, faixa);
        app_->Show_Tela_Configuracao(0);
        QWidget *w = janela()->findChild<QWidget *>(campo);
        auto *l = janela()->findChild<QLabel *>(aviso);
        QVERIFY(w && l);
        const QColor normal = janela()->palette().color(QPalette::Base);
        const auto poe = [w](const QString &texto) {
            if (auto *e = qobject_cast<QLineEdit *>(w)) {
                e->setText(texto);
                return;
            }
            auto *sb = qobject_cast<QAbstractSpinBox *>(w);
            if (!sb->isEnabled()) {
                // The group of a transport not in use takes no typing.
                sb->findChild<QLineEdit *>()->setText(texto);
                return;
            }
            sb->setFocus();
            sb->selectAll();
            QTest::keyClick(sb, Qt::Key_Delete);
            QTest::keyClicks(sb, texto);
        };
        for (const QString &t : aceitos) {
            poe(t);
            QVERIFY2(app_->telaConfiguracao()->Valida_Campos(), qPrintable(t + ": " + l->text()));
            QVERIFY(l->isHidden());
            QCOMPARE(w->palette().color(QPalette::Base), normal);
        }
        for (const QString &t : recusados) {
            poe(t);
            QVERIFY2(!app_->telaConfiguracao()->Valida_Campos(), qPrintable(t));
            QVERIFY(!l->isHidden());
            QVERIFY2(l->text().contains(QStringLiteral("fora da faixa: ") + t + QLatin1Char(' ') + faixa),
                     qPrintable(l->text()));
            QVERIFY(w->palette().color(QPalette::Base) != normal);
        }
    }

    // A marked field that is put right loses its mark and its message as it
    // is typed, without a save; another field still wrong keeps its own.
    void correctedFieldLosesItsMark()
    {
        app_->Show_Tela_Configuracao(0);
        Ui::Configuration &u = ui();
        const QColor normal = janela()->palette().color(QPalette::Base);
        u.lineEdit_Port->setText(QStringLiteral("70000"));
        u.lineEdit_Pulling_TCP->setText(QStringLiteral("x"));
        u.pushButtonSalvar->click();
        QVERIFY(janela()->isVisible());
        QVERIFY(u.label_Aviso_TCP_IP->text().contains(QStringLiteral("Port: ")));
        QVERIFY(u.label_Aviso_TCP_IP->text().contains(QStringLiteral("Período (s): ")));

        u.lineEdit_Port->setText(QStringLiteral("1502"));
        QCOMPARE(u.lineEdit_Port->palette().color(QPalette::Base), normal);
        QVERIFY(!u.label_Aviso_TCP_IP->text().contains(QStringLiteral("Port: ")));
        QVERIFY(u.lineEdit_Pulling_TCP->palette().color(QPalette::Base) != normal);
        QVERIFY(!u.label_Aviso_TCP_IP->isHidden());

        u.lineEdit_Pulling_TCP->setText(QStringLiteral("20"));
        QVERIFY(u.label_Aviso_TCP_IP->isHidden());
        QCOMPARE(u.lineEdit_Pulling_TCP->palette().color(QPalette::Base), normal);

        // While typing, a field that was not marked is not marked yet.
        u.lineEdit_Port->setText(QStringLiteral("0"));
        QVERIFY(u.label_Aviso_TCP_IP->isHidden());
        // A spin box put right by the user loses its mark the same way.
        u.spinBox_Error_Retries->setFocus();
        u.spinBox_Error_Retries->selectAll();
        QTest::keyClick(u.spinBox_Error_Retries, Qt::Key_Delete);
        QTest::keyClicks(u.spinBox_Error_Retries, QStringLiteral("61"));
        QTest::keyClick(u.spinBox_Error_Retries, Qt::Key_Return);
        QVERIFY(!u.label_Aviso_Retries->isHidden());
        const QColor nome = janela()->palette().color(QPalette::WindowText);
        QVERIFY(u.spinBox_Error_Retries->palette().color(QPalette::Base) != normal);
        QVERIFY(u.label_Error_Retries->palette().color(QPalette::WindowText) != nome);
        QTest::keyClick(u.spinBox_Error_Retries, Qt::Key_Backspace);
        QVERIFY(u.label_Aviso_Retries->isHidden());
        QCOMPARE(u.spinBox_Error_Retries->palette().color(QPalette::Base), normal);
        QCOMPARE(u.label_Error_Retries->palette().color(QPalette::WindowText), nome);
    }

    // A stop-bit code without an item (1.5) is shown as no selection and kept on saving.
    void stopBitsWithoutItemKept()
    {
        com_->config.Set_StopBits(2);
        app_->Show_Tela_Configuracao(0);
        QCOMPARE(ui().comboBoxStopBits->currentIndex(), -1);
        ui().pushButtonSalvar->click();
        QCOMPARE(leConf().value(4), QStringLiteral("2"));
        QCOMPARE(com_->config.Get_StopBits(), 2);
    }

    // A click on a group makes its transport current at once, without saving.
    void transportGroups_data()
    {
        QTest::addColumn<QString>("inicial");
        QTest::addColumn<int>("grupo");   // 0 RS-485, 1 TCP/IP, 2 Firebase
        QTest::addColumn<QString>("transporte");
        QTest::addColumn<int>("marcado");   // the group left ticked, -1 none
        QTest::newRow("tick TCP") << "COM_RS485" << 1 << "COM_TCP" << 1;
        QTest::newRow("tick Firebase") << "COM_TCP" << 2 << "COM_Firebase" << 2;
        QTest::newRow("tick RS-485") << "COM_Firebase" << 0 << "COM_RS485" << 0;
        QTest::newRow("untick the ticked") << "COM_TCP" << 1 << "" << -1;
    }
    void transportGroups()
    {
        QFETCH(QString, inicial);
        QFETCH(int, grupo);
        QFETCH(QString, transporte);
        QFETCH(int, marcado);
        com_->config.Set_SerialEnable(inicial);
        app_->Show_Tela_Configuracao(0);
        Ui::Configuration &u = ui();
        QGroupBox *grupos[] = {u.groupBox_RS485, u.groupBox_TCP_IP, u.groupBox_Firebase};
        clicaGrupo(grupos[grupo]);
        for (int g = 0; g < 3; ++g)
            QCOMPARE(grupos[g]->isChecked(), g == marcado);
        QCOMPARE(com_->config.Get_SerialEnable(), transporte);
        janela()->close();
        QCOMPARE(com_->config.Get_SerialEnable(), transporte);
        QCOMPARE(leConf().value(23), QStringLiteral("COM_TCP"));   // the file waits for "Salvar"
    }

    // The transparent gateway is the fourth group: ticking it unticks the
    // others and makes Modbus TCP current; "Salvar" keeps COM_TCP in
    // Config.Conf and the gateway's kind and the block-read switch in
    // Gateway.Conf; the next opening shows it ticked, not the TCP/IP group.
    // Ticking TCP/IP again and saving makes the gateway the mirror.
    void gatewayGroupIsTheFourthRoad()
    {
        com_->config.Set_SerialEnable(COM_RS485);
        app_->Show_Tela_Configuracao(0);
        QGroupBox *gateway = janela()->findChild<QGroupBox *>(QStringLiteral("groupBox_Gateway"));
        QCheckBox *bloco = janela()->findChild<QCheckBox *>(QStringLiteral("checkBox_Leitura_Bloco"));
        QVERIFY(gateway && bloco);
        QVERIFY(!gateway->isChecked());
        QVERIFY(!bloco->isChecked());
        clicaGrupo(gateway);
        QVERIFY(gateway->isChecked());
        QVERIFY(!ui().groupBox_RS485->isChecked() && !ui().groupBox_TCP_IP->isChecked());
        QCOMPARE(com_->config.Get_SerialEnable(), COM_TCP);
        bloco->setChecked(true);
        QTest::mouseClick(ui().pushButtonSalvar, Qt::LeftButton);
        QVERIFY(!janela()->isVisible());
        QCOMPARE(leConf().value(23), QStringLiteral("COM_TCP"));
        const Config_Gateway gravado = Config_Gateway::Le(dir_->path());
        QVERIFY(gravado.transparente && gravado.leituraEmBloco);
        QCOMPARE(Via_Leitura(com_->config), COM_Gateway);

        app_->Show_Tela_Configuracao(0);
        gateway = janela()->findChild<QGroupBox *>(QStringLiteral("groupBox_Gateway"));
        QVERIFY(gateway->isChecked());
        QVERIFY(!ui().groupBox_TCP_IP->isChecked());
        clicaGrupo(ui().groupBox_TCP_IP);
        QVERIFY(!gateway->isChecked());
        QTest::mouseClick(ui().pushButtonSalvar, Qt::LeftButton);
        QVERIFY(!Config_Gateway::Le(dir_->path()).transparente);
        QVERIFY(Config_Gateway::Le(dir_->path()).leituraEmBloco);
        QCOMPARE(Via_Leitura(com_->config), COM_TCP);
        Config_Gateway::Define({});
    }

    // A stored "None" is no transport: no group is shown ticked.
    void noTransportTicksNoGroup()
    {
        com_->config.Set_SerialEnable(QStringLiteral("None"));
        app_->Show_Tela_Configuracao(0);
        QVERIFY(!ui().groupBox_RS485->isChecked());
        QVERIFY(!ui().groupBox_TCP_IP->isChecked());
        QVERIFY(!ui().groupBox_Firebase->isChecked());
    }

    // The box belongs to the serial group (register numbering is RS-485's).
    void previousVersionBox()
    {
        app_->Show_Tela_Configuracao(0);
        QVERIFY(!ui().checkBox_Inic_Registro->isEnabled());   // stored transport TCP
        janela()->close();
        com_->config.Set_SerialEnable(COM_RS485);
        app_->Show_Tela_Configuracao(0);
        QCheckBox *c = ui().checkBox_Inic_Registro;
        // On the box itself: the widget spans the group, its text does not.
        const QPoint caixa(5, c->height() / 2);
        QTest::mouseClick(c, Qt::LeftButton, {}, caixa);
        QVERIFY(!c->isChecked());
        QCOMPARE(com_->config.Get_Inicio_Registro(), 0);
        QTest::mouseClick(c, Qt::LeftButton, {}, caixa);
        QCOMPARE(com_->config.Get_Inicio_Registro(), 2);
    }

    // The model's address comes from the box of the transport in use.
    void savingSetsModelAddress_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("transporte");
        QTest::addColumn<int>("esperado");
        // spinBoxAddress 9, spinBoxAddress_IP 10, spinBoxAddress_Firebase 11
        QTest::newRow("RVB serial") << int(EQ_RVB) << "COM_RS485" << 9;
        QTest::newRow("RVB TCP") << int(EQ_RVB) << "COM_TCP" << 10;
        QTest::newRow("RVA Firebase") << int(EQ_RVA) << "COM_Firebase" << 11;
        QTest::newRow("RVC serial") << int(EQ_RVC) << "COM_RS485" << 9;
        QTest::newRow("RVB no transport keeps") << int(EQ_RVB) << "" << 6;
    }
    void savingSetsModelAddress()
    {
        QFETCH(int, device);
        QFETCH(QString, transporte);
        QFETCH(int, esperado);
        com_->config.Set_SerialEnable(transporte);
        abreDaTela(device);
        Ui::Configuration &u = ui();
        u.spinBoxAddress->setValue(9);
        u.spinBoxAddress_IP->setValue(10);
        u.spinBoxAddress_Firebase->setValue(11);
        const int antes = device == EQ_RVA ? Read_Registro_RS485.get(modeloRele(EQ_RVB).base).Address
                                           : Read_Registro_RS485.get(modeloRele(EQ_RVA).base).Address;
        u.pushButtonSalvar->click();

        const int guardado = device == EQ_RVA   ? com_->config.Get_Address_RVA()
                             : device == EQ_RVB ? com_->config.Get_Address_RVB()
                                                : com_->config.Get_Address_RVC();
        QCOMPARE(guardado, esperado);
        if (!transporte.isEmpty()) {
            for (bool leitura : {true, false}) {
                bool uniforme = false;
                QCOMPARE(enderecoDosSlots(device, leitura, &uniforme), esperado);
                QVERIFY(uniforme);
            }
        }
        // Another model's slots are untouched.
        const int outro = device == EQ_RVA ? EQ_RVB : EQ_RVA;
        QCOMPARE(Read_Registro_RS485.get(modeloRele(outro).base).Address, antes);
    }

    void portList()
    {
        // A pty's slave end stands for a present port that opens; a missing
        // device node for one that does not.
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
        const QString presente = QString::fromLocal8Bit(ptsname(master));
        const QString ausente = QStringLiteral("/dev/ttyCALVETRA_ausente");
        app_->telaConfiguracao()->portasPresentes = [&] { return QStringList{presente, ausente}; };
        com_->config.Set_SerialEnable(COM_RS485);

        QByteArray saida = saidaDe([&] { app_->Show_Tela_Configuracao(0); });
        QComboBox *c = ui().comboBoxComPort;
        QCOMPARE(c->itemText(0), QStringLiteral("None"));
        QCOMPARE(c->itemText(1), QStringLiteral("/dev/ttyCALVETRA9"));   // stored, though it cannot open
        QVERIFY(c->findText(presente) >= 0);
        QCOMPARE(c->findText(ausente), -1);
        QVERIFY(saida.contains((ausente + QStringLiteral(" não existe")).toLocal8Bit()));
        QVERIFY(saida.contains("Status da Porta Com:"));

        // Any path the user types is taken.
        QVERIFY(c->isEditable());
        c->clearEditText();
        QTest::keyClicks(c, QStringLiteral("/run/calvetra/ttyV0"));
        ui().pushButtonSalvar->click();
        QCOMPARE(com_->config.Get_SerialPort(), QStringLiteral("/run/calvetra/ttyV0"));
        QCOMPARE(leConf().value(1), QStringLiteral("/run/calvetra/ttyV0"));
        ::close(master);

        // The typed port is offered on the next opening.
        app_->Show_Tela_Configuracao(0);
        QCOMPARE(ui().comboBoxComPort->currentText(), QStringLiteral("/run/calvetra/ttyV0"));
    }

    // The device nodes the serial facility does not list are offered too.
    void presentPortsIncludeDeviceNodes()
    {
        QStringList portas = Portas_Seriais_Presentes();
        QCOMPARE(portas.removeDuplicates(), 0);
        const QDir dev(QStringLiteral("/dev"));
        const QStringList nos = dev.entryList({QStringLiteral("ttyS*"), QStringLiteral("ttyUSB*"),
                                               QStringLiteral("ttyACM*")}, QDir::System | QDir::Files);
        if (nos.isEmpty())
            QSKIP("no serial device nodes on this machine");
        for (const QString &n : nos)
            QVERIFY2(portas.contains(dev.filePath(n)), qPrintable(n));
    }

    // The form is built anew: nothing typed and not saved survives a close.
    void rebuiltOnEachOpening()
    {
        app_->Show_Tela_Configuracao(0);
        ui().lineEdit_IP_Address->setText(QStringLiteral("1.2.3.4"));
        janela()->close();
        app_->Show_Tela_Configuracao(0);
        QCOMPARE(ui().lineEdit_IP_Address->text(), QStringLiteral("10.0.0.5"));
        QCOMPARE(janela()->findChildren<QComboBox *>(QStringLiteral("comboBoxComPort")).size(), 1);
        // One handler per click: the trace line of a save appears once.
        const QByteArray saida = saidaDe([&] { ui().pushButtonSalvar->click(); });
        QCOMPARE(saida.count("Firebase Address: 12"), 1);
    }

    // The window looks the same at every opening: the same font on every
    // widget and room for every label's text.
    void sameLookAtEveryOpening()
    {
        const auto aspecto = [this] {
            QStringList a;
            for (QWidget *w : janela()->findChildren<QWidget *>()) {
                if (w->objectName().isEmpty())
                    continue;
                a << QStringLiteral("%1 %2 %3").arg(w->objectName()).arg(w->font().toString()).arg(
                         w->isHidden() ? 0 : 1);
            }
            a.sort();
            return a;
        };
        app_->Show_Tela_Configuracao(EQ_RVB);
        const QStringList primeira = aspecto();
        const QSize tamanho = janela()->size();
        for (int vez = 2; vez <= 3; ++vez) {
            janela()->close();
            app_->Show_Tela_Configuracao(EQ_RVB);
            QCOMPARE(aspecto(), primeira);
            QCOMPARE(janela()->size(), tamanho);
        }
        for (QLabel *l : janela()->findChildren<QLabel *>()) {
            if (l->isHidden() || l->text().isEmpty() || l->wordWrap())
                continue;
            QVERIFY2(l->width() >= l->fontMetrics().horizontalAdvance(l->text()), qPrintable(l->objectName()));
        }
    }

    void savingFailureKeepsWindowOpen()
    {
        app_->Show_Tela_Configuracao(0);
        QVERIFY(QFile::remove(QStringLiteral("Conf/Config.Conf")));
        QVERIFY(QDir().mkpath(QStringLiteral("Conf/Config.Conf")));   // a directory cannot be replaced by the file
        ui().pushButtonSalvar->click();
        QVERIFY(janela()->isVisible());
    }

    void openingStopsTheScan()
    {
        std::atomic<bool> noLaco{false};
        std::atomic<bool> saiu{false};
        const auto laco = [&](ScanControl &s) {
            noLaco = true;
            while (s.Scan_Ativo())
                QThread::msleep(2);
            saiu = true;
        };
        app_->scan.setLoops({laco, laco, laco});
        com_->config.Set_SerialEnable(COM_Firebase);
        app_->scan.Set_AlteracaoParametros();
        app_->Set_Scan_Play();
        QTRY_VERIFY(noLaco.load());
        QVERIFY(app_->scan.workerActive());

        app_->Show_Tela_Configuracao(0);
        QVERIFY(!app_->scan.Set_Scan_Equipamento.load());
        QTRY_VERIFY(saiu.load());
        QTRY_VERIFY(!app_->scan.workerActive());
        QCOMPARE(app_->scan.workersStarted(), 1);
        QVERIFY(janela()->isVisible());
    }

    // Without a site file the "Relés" group shows the standard relays at the
    // addresses of Config.Conf, and saving them unchanged writes no site file
    // (the standard site goes on following Config.Conf).
    void relaysStandardSiteWithoutFile()
    {
        app_->Show_Tela_Configuracao(0);
        QCOMPARE(linhasReles(), QStringList({"RVA;4;RVA", "RVB;6;RVB", "RVC;8;RVC"}));
        QVERIFY(ui().label_Aviso_Reles->isHidden());
        ui().pushButtonSalvar->click();
        QVERIFY(!janela()->isVisible());
        QVERIFY(!QFile::exists(QStringLiteral("Conf/Reles.Conf")));
    }

    // The site file's relays are shown and its bad lines named; nothing is
    // written until "Salvar", which writes the rows as edited.
    void relaysEditedAndSaved()
    {
        const QByteArray site = "RVB;2;Trafo 2\nRVX;3;x\nRVA;5;Reator\n";
        gravaSite(site);
        app_->Show_Tela_Configuracao(0);
        QCOMPARE(linhasReles(), QStringList({"RVB;2;Trafo 2", "RVA;5;Reator"}));
        QVERIFY(!ui().label_Aviso_Reles->isHidden());
        QVERIFY2(ui().label_Aviso_Reles->text().contains(QStringLiteral("linha 2: modelo desconhecido")),
                 qPrintable(ui().label_Aviso_Reles->text()));
        // Edits and a closed window: the file is as it was.
        celula<QLineEdit>(0, 2)->setText(QStringLiteral("outro"));
        ui().pushButton_Rele_Adiciona->click();
        janela()->close();
        QCOMPARE(conteudo(QStringLiteral("Conf/Reles.Conf")), site);
        // Saving other settings leaves an untouched site file alone, bad line and all.
        app_->Show_Tela_Configuracao(0);
        ui().pushButtonSalvar->click();
        QVERIFY(!janela()->isVisible());
        QCOMPARE(conteudo(QStringLiteral("Conf/Reles.Conf")), site);

        app_->Show_Tela_Configuracao(0);
        QVERIFY(!ui().pushButton_Rele_Remove->isEnabled());   // nothing selected
        celula<QLineEdit>(0, 2)->setText(QStringLiteral("Transformação 2"));
        celula<QComboBox>(1, 0)->setCurrentText(QStringLiteral("RVC"));
        celula<QSpinBox>(1, 1)->setValue(9);
        ui().pushButton_Rele_Adiciona->click();   // the last row's model at the lowest free address
        ui().pushButton_Rele_Adiciona->click();
        QCOMPARE(linhasReles(), QStringList({"RVB;2;Transformação 2", "RVC;9;Reator", "RVC;1;RVC 1", "RVC;3;RVC 3"}));
        ui().tableWidget_Reles->selectRow(2);
        QVERIFY(ui().pushButton_Rele_Remove->isEnabled());
        ui().pushButton_Rele_Remove->click();
        ui().pushButtonSalvar->click();
        QVERIFY(!janela()->isVisible());

        const Site_Lido lido = Le_Site(conteudo(QStringLiteral("Conf/Reles.Conf")));
        QVERIFY(lido.ruins.isEmpty());
        const QList<Rele_Site> esperado = {{&Modelo_RVB(), 2, QStringLiteral("Transformação 2")},
                                           {&Modelo_RVC(), 9, QStringLiteral("Reator")},
                                           {&Modelo_RVC(), 3, QStringLiteral("RVC 3")}};
        QCOMPARE(lido.reles, esperado);
        app_->Show_Tela_Configuracao(0);
        QCOMPARE(linhasReles(), QStringList({"RVB;2;Transformação 2", "RVC;9;Reator", "RVC;3;RVC 3"}));
        QVERIFY(ui().label_Aviso_Reles->isHidden());
    }

    // A save refused for a field of the other page brings that page into view.
    void refusedSaveShowsThePageOfItsWarning()
    {
        app_->Show_Tela_Configuracao(0);
        ui().tabWidget_Config->setCurrentWidget(ui().tab_Reles);
        ui().lineEdit_Port->setText(QStringLiteral("x"));
        ui().pushButtonSalvar->click();
        QVERIFY(janela()->isVisible());
        QCOMPARE(ui().tabWidget_Config->currentWidget(), ui().tab_Comunicacao);
        QVERIFY(!ui().label_Aviso_TCP_IP->isHidden());
    }

    // A bad row is refused as the other fields are: marked, named under the
    // table, nothing stored, the window open; put right, the same click saves.
    void relaysBadRowsRefused_data()
    {
        QTest::addColumn<int>("caso");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("repeated address") << 0 << "linha 2: endereço já usado por outro relé: 2 (linha 1)";
        QTest::newRow("name with ;") << 1 << "linha 2: nome com ';' ou quebra de linha: Trafo;4";
        QTest::newRow("empty name") << 2 << "linha 2: nome vazio";
        QTest::newRow("address typed out of range") << 3 << "linha 2: endereço fora de 1..247: 248";
        QTest::newRow("no relay") << 4 << "inclua ao menos um relé";
    }
    void relaysBadRowsRefused()
    {
        QFETCH(int, caso);
        QFETCH(QString, aviso);
        const QByteArray site = "RVB;2;Trafo 2\nRVB;4;Trafo 4\n";
        gravaSite(site);
        app_->Show_Tela_Configuracao(0);
        const QStringList conf = leConf();
        const QColor normal = janela()->palette().color(QPalette::Base);
        QWidget *campo = nullptr;
        switch (caso) {
        case 0:
            celula<QSpinBox>(1, 1)->setValue(2);
            campo = celula<QSpinBox>(1, 1);
            break;
        case 1:
        case 2:
            celula<QLineEdit>(1, 2)->setText(caso == 1 ? QStringLiteral("Trafo;4") : QStringLiteral("  "));
            campo = celula<QLineEdit>(1, 2);
            break;
        case 3: {
            auto *sb = celula<QSpinBox>(1, 1);
            sb->setFocus();
            sb->selectAll();
            QTest::keyClick(sb, Qt::Key_Delete);
            QTest::keyClicks(sb, QStringLiteral("248"));
            QCOMPARE(sb->text(), QStringLiteral("248"));
            campo = sb;
            break;
        }
        default:
            for (int vez = 0; vez < 2; ++vez) {
                ui().tableWidget_Reles->selectRow(0);
                ui().pushButton_Rele_Remove->click();
            }
            QCOMPARE(ui().tableWidget_Reles->rowCount(), 0);
        }
        ui().tabWidget_Config->setCurrentWidget(ui().tab_Comunicacao);
        ui().pushButtonSalvar->click();
        QVERIFY(janela()->isVisible());
        // The refusal is shown where it is, and marked on its tab.
        QCOMPARE(ui().tabWidget_Config->currentWidget(), ui().tab_Reles);
        QCOMPARE(ui().tabWidget_Config->tabBar()->tabTextColor(1), QColor(200, 0, 0));
        QCOMPARE(conteudo(QStringLiteral("Conf/Reles.Conf")), site);
        QCOMPARE(leConf(), conf);
        QVERIFY(!ui().label_Aviso_Reles->isHidden());
        QVERIFY2(ui().label_Aviso_Reles->text().contains(aviso), qPrintable(ui().label_Aviso_Reles->text()));
        if (campo) {
            QVERIFY(campo->palette().color(QPalette::Base) != normal);
            QCOMPARE(celula<QLineEdit>(0, 2)->palette().color(QPalette::Base), normal);
            // Put right: the mark goes as it is typed, and the save goes through.
            if (auto *sb = qobject_cast<QSpinBox *>(campo)) {
                sb->selectAll();
                QTest::keyClicks(sb, QStringLiteral("7"));
            } else {
                qobject_cast<QLineEdit *>(campo)->setText(QStringLiteral("Trafo quatro"));
            }
            QCOMPARE(campo->palette().color(QPalette::Base), normal);
            QVERIFY(ui().label_Aviso_Reles->isHidden());
        } else {
            ui().pushButton_Rele_Adiciona->click();
        }
        ui().pushButtonSalvar->click();
        QVERIFY(!janela()->isVisible());
        QVERIFY(Le_Site(conteudo(QStringLiteral("Conf/Reles.Conf"))).ruins.isEmpty());
        QVERIFY(conteudo(QStringLiteral("Conf/Reles.Conf")) != site);
    }

    void keyNeverPrinted()
    {
        const QByteArray saida = saidaDe([&] {
            abreDaTela(EQ_RVB);
            ui().pushButtonSalvar->click();
            com_->config.Set_SerialEnable(COM_Firebase);
            app_->Show_Tela_Configuracao(0);
        });
        QVERIFY(saida.contains("Firebase Address:"));   // the trace was captured
        QVERIFY(!saida.contains(CHAVE.toLocal8Bit()));
        QCOMPARE(ui().lineEdit_ApiKey->echoMode(), QLineEdit::Password);
        QVERIFY(!ui().lineEdit_ApiKey->displayText().contains(CHAVE));
        // The show toggle reveals it on request and masks it again.
        ui().toolButton_Mostra_ApiKey->click();
        QCOMPARE(ui().lineEdit_ApiKey->displayText(), CHAVE);
        ui().toolButton_Mostra_ApiKey->click();
        QCOMPARE(ui().lineEdit_ApiKey->echoMode(), QLineEdit::Password);
    }
};

QTEST_MAIN(TestTelaConfiguracao)
#include "tst_tela_configuracao.moc"
