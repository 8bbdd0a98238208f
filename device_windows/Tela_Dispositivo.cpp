// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tela_Dispositivo.h"

#include "Label_divers_RV.h"
#include "device_forms.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTextEdit>
#include <QVariant>

const QString ESTILO_ON_LINE = QStringLiteral("color: rgb(255, 255, 255);\nbackground-color: rgb(0,0,0)");
const QString ESTILO_OFF_LINE = QStringLiteral("color: rgb(255, 255, 255);\nbackground-color: rgb(255, 0, 0)");
const QString ESTILO_NORMAL = QStringLiteral("color: rgb(255, 255, 255);\nbackground-color: rgb(0, 0, 0);");
const QString ESTILO_ALARME = QStringLiteral("color: rgb(255, 255, 255);\nbackground-color: rgb(255, 0, 0);");
const QString ESTILO_FALHA_RVC = QStringLiteral("color: rgb(255, 255, 0);\nbackground-color: rgb(0, 0, 0);");
const QString ESTILO_DESABILITADO = QStringLiteral("color: rgb(150, 150, 150);\nbackground-color: rgb(70, 70, 70);");
const QString ESTILO_NAO_APLICAVEL = QStringLiteral("color: rgb(0, 0, 0);\nbackground-color: rgb(210, 210, 210);");
const QString Imagem_Led_ON = QStringLiteral("Imagem/led_on.png");
const QString Imagem_Led_OF = QStringLiteral("Imagem/led_of.png");

namespace {

QString sensor(const char *prefixo, const QString &code, const char *meio, int n)
{
    return QLatin1String(prefixo) + code + QLatin1String(meio) + QString::number(n);
}

// Parameter pages: which control shows which read slot.
struct Parametro_Nome {
    int pagina;
    Controle_Parametro::Tipo tipo;
    QString nome;         // control name after "<kind>_<model>_"; radio pairs: stem
    int slot;
    int bit;
};

using T = Controle_Parametro;

// Sensor and relay-logic radio pairs and the per-sensor setpoints follow a
// pattern; the rest are listed one by one.
void adicionaSensores(QVector<Parametro_Nome> &v, int pagina, T::Tipo tipo, const char *fmt, int slot0, int n)
{
    // A radio pair per sensor or relay reads one bit of a single word; a
    // setpoint per sensor has a slot of its own.
    for (int i = 0; i < n; ++i)
        v.push_back({pagina, tipo, QString::asprintf(fmt, i + 1), tipo == T::Bit ? slot0 : slot0 + i, i});
}

QVector<Parametro_Nome> parametrosRVA()
{
    QVector<Parametro_Nome> v;
    adicionaSensores(v, 1, T::Bit, "S%d", Read_RVA_ST_SEN, 3);
    v += {{1, T::Lista, QStringLiteral("DSPT"), Read_RVA_DSPT, 0},
          {1, T::Lista, QStringLiteral("Protocolo"), Read_RVA_PROTOCOLO, 0},
          {1, T::Lista, QStringLiteral("BaudRate"), Read_RVA_BAUDRATE, 0},
          {1, T::Inteiro, QStringLiteral("Address_RS485"), Read_RVA_ADDRESS_ERS, 0}};
    adicionaSensores(v, 2, T::Decimal, "ATA_S%d", Read_RVA_ATA_S1, 3);
    v += {{2, T::Decimal, QStringLiteral("HDA"), Read_RVA_HDA, 0}};
    adicionaSensores(v, 2, T::Decimal, "DTA_S%d", Read_RVA_DTA_S1, 3);
    v += {{2, T::Inteiro, QStringLiteral("TRD"), Read_RVA_TRD, 0}};
    adicionaSensores(v, 2, T::Bit, "Lor_RL%d", Read_RVA_LOR_RELE, 3);
    return v;
}

QVector<Parametro_Nome> parametrosRVB()
{
    QVector<Parametro_Nome> v;
    adicionaSensores(v, 1, T::Bit, "S%d", Read_RVB_ST_SEN, 4);
    v += {{1, T::Lista, QStringLiteral("DSPT"), Read_RVB_DSPT, 0},
          {1, T::Lista, QStringLiteral("RASA"), Read_RVB_RASA, 0},
          {1, T::Lista, QStringLiteral("OUC"), Read_RVB_IOTC, 0},
          {1, T::Lista, QStringLiteral("Protocolo"), Read_RVB_PROTOCOLO, 0},
          {1, T::Lista, QStringLiteral("BaudRate"), Read_RVB_BAUDRATE, 0},
          {1, T::Inteiro, QStringLiteral("Address_RS485"), Read_RVB_ADDRESS_ERS, 0}};
    adicionaSensores(v, 2, T::Decimal, "ATA_S%d", Read_RVB_ATA_S1, 4);
    v += {{2, T::Decimal, QStringLiteral("HDA"), Read_RVB_HDA, 0}};
    adicionaSensores(v, 2, T::Decimal, "DTA_S%d", Read_RVB_DTA_S1, 4);
    v += {{2, T::Inteiro, QStringLiteral("TRD"), Read_RVB_TRD, 0}};
    adicionaSensores(v, 2, T::Decimal, "TAR_S%d", Read_RVB_TAR_S1, 4);
    v += {{2, T::Decimal, QStringLiteral("HDR"), Read_RVB_HDR, 0},
          {2, T::Nao_Zero, QStringLiteral("EXER"), Read_RVB_EXERCICIO, 0},
          {2, T::Nao_Zero, QStringLiteral("RESF"), Read_RVB_RESF, 0}};
    adicionaSensores(v, 2, T::Bit, "Lor_RL%d", Read_RVB_LOR_RELE, 4);
    return v;
}

QVector<Parametro_Nome> parametrosRVC()
{
    QVector<Parametro_Nome> v;
    adicionaSensores(v, 1, T::Decimal, "ATA_S%d", Read_RVC_ATA_S1, 9);
    v += {{1, T::Decimal, QStringLiteral("HDA"), Read_RVC_HDA, 0}};
    adicionaSensores(v, 2, T::Decimal, "DTA_S%d", Read_RVC_DTA_S1, 9);
    v += {{2, T::Inteiro, QStringLiteral("TRD"), Read_RVC_TRD, 0}};
    adicionaSensores(v, 3, T::Decimal, "TAR1_S%d", Read_RVC_TAR1_S1, 9);
    adicionaSensores(v, 3, T::Decimal, "TAR2_S%d", Read_RVC_TAR2_S1, 9);
    v += {{3, T::Decimal, QStringLiteral("HDR"), Read_RVC_HDR, 0}};
    return v;
}

// Temperature setpoints carry the model's offset; hystereses never do.
bool eTemperatura(const QString &n)
{
    return n.startsWith(QLatin1String("ATA")) || n.startsWith(QLatin1String("DTA")) || n.startsWith(QLatin1String("TAR"));
}

} // namespace

Tela_Dispositivo::Tela_Dispositivo(const ModelInfo &model, Carregador_Imagem carregador, QWidget *parent)
    : QMainWindow(parent), model_(model), carregador_(std::move(carregador))
{
    if (!carregador_)
        carregador_ = [](const QString &path) { return QPixmap(path); };
    switch (model.device) {
    case EQ_RVB:
        rvb_ = std::make_unique<Ui_Tela_Show_RVB>();
        rvb_->setupUi(this);
        Monta_Barra_Status_RVB(this);
        break;
    case EQ_RVC:
        rvc_ = std::make_unique<Ui_Show_RVC>();
        rvc_->setupUi(this);
        Monta_Barra_Status_RVC(this);
        break;
    default:
        rva_ = std::make_unique<Ui_Tela_Show_RVA>();
        rva_->setupUi(this);
        Monta_Barra_Status_RVA(this);
        break;
    }
    localizaControles();
    aplicaImagens();
    fixaFontes();
}

// A value field with a style sheet (the form's, or the refresh's colours)
// takes the desktop's font instead of the one it would inherit, so fields
// differed in font by their colours and from the fields beside them. A font
// of their own, the form's, keeps them alike.
void Tela_Dispositivo::fixaFontes()
{
    QVector<QLineEdit *> campos = c_.temperatura + c_.maxima;
    for (QLineEdit *e : c_.palavras)
        campos << e;
    for (QLineEdit *e : campos) {
        if (!e || !e->parentWidget())
            continue;
        QFont f = e->parentWidget()->font();
        f.setFamily(f.family());
        f.setPointSizeF(f.pointSizeF());
        e->setFont(f);
    }
}

Tela_Dispositivo::~Tela_Dispositivo() = default;

void Tela_Dispositivo::localizaControles()
{
    const QString code = QString::fromLatin1(model_.code);
    const bool rvc = model_.device == EQ_RVC;
    const auto acha = [this](const QString &nome) { return findChild<QObject *>(nome); };
    const auto edit = [this](const QString &nome) { return findChild<QLineEdit *>(nome); };
    const auto label = [this](const QString &nome) { return findChild<QLabel *>(nome); };
    const auto action = [this](const QString &nome) { return findChild<QAction *>(nome); };

    c_.paginas = findChild<QTabWidget *>(rvc ? QStringLiteral("tabWidget_RVC_Indicao")
                                             : QStringLiteral("tabWidget_Apresentacao_") + code);
    for (int n = 1; n <= model_.sensors; ++n) {
        c_.temperatura << edit(sensor("lineEdit_", code, "_Temp_S", n));
        if (!rvc)
            c_.maxima << edit(sensor("lineEdit_", code, "_Temp_Mx_S", n));
        c_.habilita << findChild<QCheckBox *>(sensor("checkBox_", code, "_Enable_S", n));
        const struct {
            Grupo_Led grupo;
            const char *nome;
        } grupos[] = {{Led_ATA, "_ATA_S"}, {Led_TRD, "_TRD_S"}, {Led_DTA, "_DTA_S"}, {Led_Falha, "_Fail_S"},
                      {Led_TAR, "_TAR_S"}, {Led_TAR1, "_TAR1_S"}, {Led_TAR2, "_TAR2_S"}};
        for (const auto &g : grupos) {
            if (QLabel *l = label(sensor("Imagem_Led_", code, g.nome, n)))
                c_.leds[g.grupo] << l;
        }
        if (rvc) {
            c_.simulaSensor << findChild<QCheckBox *>(sensor("checkBox_", code, "_S", n));
            c_.simulaSlider << findChild<QWidget *>(sensor("verticalSlider_", code, "_S", n));
        }
    }
    c_.ledForcada = label(QStringLiteral("Imagem_Led_") + code + QStringLiteral("_TAR_RESF"));
    c_.acaoVentilacao = model_.device == EQ_RVB ? action(QStringLiteral("action_Ventilacao_RVB")) : nullptr;

    const QVector<Parametro_Nome> nomes = rvc ? parametrosRVC() : model_.device == EQ_RVB ? parametrosRVB()
                                                                                       : parametrosRVA();
    for (const Parametro_Nome &p : nomes) {
        Controle_Parametro cp{p.pagina, p.tipo, p.slot};
        const QString &stem = p.nome;
        switch (p.tipo) {
        case T::Inteiro:
            cp.controle = qobject_cast<QWidget *>(acha(QStringLiteral("spinBox_") + code + '_' + stem));
            break;
        case T::Decimal:
            cp.controle = qobject_cast<QWidget *>(acha(QStringLiteral("doubleSpinBox_") + code + '_' + stem));
            cp.offset = eTemperatura(p.nome) ? model_.tempOffset : 0;
            break;
        case T::Lista:
            cp.controle = qobject_cast<QWidget *>(acha(QStringLiteral("comboBox_") + code + '_' + stem));
            break;
        case T::Bit:
            cp.bit = p.bit;
            if (stem.startsWith(QLatin1String("Lor"))) {
                cp.sim = findChild<QRadioButton *>(QStringLiteral("radioButton_") + code + '_' + stem + "_Inversa");
                cp.nao = findChild<QRadioButton *>(QStringLiteral("radioButton_") + code + '_' + stem + "_Normal");
            } else {
                cp.sim = findChild<QRadioButton *>(QStringLiteral("radioButton_") + code + '_' + stem + "_On");
                cp.nao = findChild<QRadioButton *>(QStringLiteral("radioButton_") + code + '_' + stem + "_Off");
            }
            break;
        case T::Nao_Zero:
            cp.sim = findChild<QRadioButton *>(QStringLiteral("radioButton_") + code + '_' + stem +
                                               (stem == QLatin1String("RESF") ? "_ON" : "_On"));
            cp.nao = findChild<QRadioButton *>(QStringLiteral("radioButton_") + code + '_' + stem +
                                               (stem == QLatin1String("RESF") ? "_Auto" : "_Off"));
            break;
        }
        c_.parametros << cp;
    }

    if (rvc) {
        c_.botaoStart = findChild<QPushButton *>(QStringLiteral("pushButtonStart_RVC"));
        c_.acaoFechar = action(QStringLiteral("action_Fechar_RVC"));
        c_.acaoStatus = action(QStringLiteral("action_Status_RVC"));
        c_.acaoMapa = action(QStringLiteral("action_Mapa_RVC"));
        c_.acaoComunicacao = action(QStringLiteral("action_Comunicacao_RVC"));
        c_.acaoGrafico = action(QStringLiteral("action_Grafico_RVC"));
        c_.acaoHomePage = action(QStringLiteral("action_HomePage_RVC"));
        c_.acaoSobre = action(QStringLiteral("action_Sobre_RVC"));
        c_.rede = edit(QStringLiteral("lineEdit_Online_RVC"));
        c_.display = findChild<QLCDNumber *>(QStringLiteral("Display_RVC"));
        c_.displayDec = findChild<QLCDNumber *>(QStringLiteral("Display_RVC_Dec"));
        c_.displaySen = findChild<QLCDNumber *>(QStringLiteral("Display_RVC_Sen"));
        c_.ledFrenteATA = label(QStringLiteral("Imagem_Led_RVC_ATA"));
        c_.ledFrenteDTA = label(QStringLiteral("Imagem_Led_RVC_DTA"));
        c_.ledFrenteFalha = label(QStringLiteral("Imagem_Led_RVC_Fail"));
        c_.ledFrenteTAR1 = label(QStringLiteral("Imagem_Led_RVC_TAR1"));
        c_.ledFrenteTAR2 = label(QStringLiteral("Imagem_Led_RVC_TAR2"));
        const char *palavras[] = {"ATA", "Pre_DTA", "DTA", "Falha", "TAR1", "TAR2"};
        for (size_t i = 0; i < c_.palavras.size(); ++i)
            c_.palavras[i] = edit(QStringLiteral("lineEdit_RVC_Status_") + QLatin1String(palavras[i]));
        c_.paginasLed = findChild<QTabWidget *>(QStringLiteral("tabWidget_Sinalizador"));
        c_.resfGR1 = findChild<QPushButton *>(QStringLiteral("pushButton_RVC_RESF_GR1"));
        c_.resfGR2 = findChild<QPushButton *>(QStringLiteral("pushButton_RVC_RESF_GR2"));
        c_.seletor = findChild<QComboBox *>(QStringLiteral("comboBox_StatSuperRVC"));
        c_.estatistica = edit(QStringLiteral("lineEdit_Status_RVC"));
    } else {
        c_.acaoPlay = action(QStringLiteral("action_Play_") + code);
        c_.acaoFechar = action(QStringLiteral("action_Fechar"));
        c_.acaoStatus = action(QStringLiteral("action_Status"));
        c_.acaoMapa = action(QStringLiteral("action_Mapa"));
        c_.acaoComunicacao = action(QStringLiteral("actionComunicao_") + code);
        c_.acaoGrafico = action(QStringLiteral("action_Grafico_") + code);
        c_.acaoSimulador = action(QStringLiteral("action_Simulador_") + code);
        c_.acaoHomePage = action(QStringLiteral("action_HomePage"));
        c_.acaoSobre = action(QStringLiteral("action_Sobre"));
        const char *tipos[] = {"Read", "Write", "Error"};
        for (int i = 0; i < 3; ++i) {
            c_.log[i] = findChild<QTextEdit *>(QStringLiteral("textEdit_Log_") + QLatin1String(tipos[i]));
            c_.limpaLog[i] = findChild<QPushButton *>(QStringLiteral("pushButton_Clear_Log_") + QLatin1String(tipos[i]));
        }
        c_.rede = edit(QStringLiteral("lineEdit_St_NetWork_") + code);
        c_.gateway = edit(QStringLiteral("lineEdit_St_Gateway_") + code);
        c_.equipamento = edit(QStringLiteral("lineEdit_St_Equipamento_") + code);
        c_.seletor = findChild<QComboBox *>(QStringLiteral("comboBox_StatSuper") + code);
        c_.estatistica = edit(QStringLiteral("lineEdit_Status_") + code);
    }
}

// The forms name their images relative to the working directory; the program
// may run where only its built-in copies exist, so they are applied again
// through the loader.
void Tela_Dispositivo::aplicaImagens()
{
    ledOn_ = carregador_(Imagem_Led_ON);
    ledOf_ = carregador_(Imagem_Led_OF);
    const QList<QLabel *> labels = findChildren<QLabel *>();
    for (QLabel *l : labels) {
        if (l->objectName().startsWith(QLatin1String("Imagem_Led_")))
            l->setPixmap(ledOf_);
    }
    setWindowIcon(QIcon(carregador_(QStringLiteral("Imagem/logo_vellomar7.png"))));
    if (QLabel *frente = findChild<QLabel *>(QStringLiteral("label_RVC_Frente")))
        frente->setPixmap(carregador_(QStringLiteral("Imagem/RVC.png")));

    const struct {
        QAction *acao;
        const char *imagem;
    } icones[] = {
        {c_.acaoFechar, "Imagem/cross-circle.png"},
        {c_.acaoComunicacao, "Imagem/monitor.png"},
        {c_.acaoGrafico, "Imagem/diagram-icon.png"},
        {c_.acaoStatus, "Imagem/statistic-icon.png"},
        {c_.acaoMapa, "Imagem/Mapa-icon.png"},
        {c_.acaoSimulador, "Imagem/temperature-icon-png-11090.png"},
        {c_.acaoHomePage, "Imagem/global-icon-13145.jpg"},
        {c_.acaoSobre, "Imagem/options-icon.png"},
        {findChild<QAction *>(QStringLiteral("action_Ventilacao_") + QLatin1String(model_.code)), "Imagem/ventilador.png"},
        {findChild<QAction *>(QStringLiteral("action_Gravar_Parametros")), "Imagem/document-export.png"},
        {findChild<QAction *>(QStringLiteral("action_Abrir")), "Imagem/folder.png"},
        {findChild<QAction *>(QStringLiteral("action_Salvar")), "Imagem/disk.png"},
        {findChild<QAction *>(QStringLiteral("action_Imprimir")), "Imagem/printer.png"},
    };
    for (const auto &i : icones) {
        if (i.acao)
            i.acao->setIcon(QIcon(carregador_(QString::fromLatin1(i.imagem))));
    }
    if (c_.acaoPlay) {
        QIcon play;
        play.addPixmap(carregador_(QStringLiteral("Imagem/play-icon.png")), QIcon::Normal, QIcon::Off);
        play.addPixmap(carregador_(QStringLiteral("Imagem/stop-icon.png")), QIcon::Normal, QIcon::On);
        c_.acaoPlay->setIcon(play);
    }
}

QPixmap Tela_Dispositivo::imagem(const QString &path) const
{
    return carregador_(path);
}

void Tela_Dispositivo::Mostra_Conexao(QLineEdit *campo, bool online)
{
    if (!campo)
        return;
    campo->setText(online ? QStringLiteral("On Line") : QStringLiteral("Off Line"));
    campo->setStyleSheet(online ? ESTILO_ON_LINE : ESTILO_OFF_LINE);
}

void Tela_Dispositivo::Mostra_Led(QLabel *led, bool aceso) const
{
    if (!led)
        return;
    // Setting the same pixmap again still repaints; skip unchanged LEDs.
    const QVariant antes = led->property("aceso");
    if (antes.isValid() && antes.toBool() == aceso)
        return;
    led->setProperty("aceso", aceso);
    led->setPixmap(aceso ? ledOn_ : ledOf_);
}
