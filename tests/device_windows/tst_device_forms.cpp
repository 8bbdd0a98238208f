// SPDX-License-Identifier: GPL-3.0-or-later
// The device-window forms as the window code relies on them: the widgets it
// looks up by name, page order of the tab widgets, option lists, spin box
// ranges, simulator sliders, start-up states, the status bars, the tab bar
// with horizontal titles, and a layout that fits the stated window sizes.
#include "Estilo_Conexao.h"
#include "Label_divers_RV.h"
#include "device_forms.h"
#include "tabwidget.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QRadioButton>
#include <QSizeGrip>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Builds each relay model's main window from its generated form, optionally with the row of status
// fields, and checks what the window code relies on: unique names and classes, page order, option
// lists, spin box ranges, start-up states, independent radio pairs, action flags, images, the RVC
// front overlays, status fields, caption ownership, the side-tab size hint and the layout at each
// stated size. Monta_Janela builds a fresh window for every row, indexed by the Modelo values into
// the Modelos table, and Nome expands the object-name patterns shared by the data functions and
// the tests. Tests that read geometry show the window and call Assenta first, so the layouts have
// run before any position is compared.
enum Modelo { RVA, RVB, RVC };

// Per-model facts the tests index by Modelo: the code that appears in object names, the sensor and
// relay counts that bound the name loops, and the window size the layout must fit.
struct Info_Modelo {
    const char *codigo;
    int sensores;
    int reles;
    QSize tamanho;
};

// Indexed by the Modelo value, so the rows must stay in the enum's order; the RVC's zero relays
// make every relay loop skip it.
const Info_Modelo Modelos[] = {
    {"RVA", 3, 3, QSize(1090, 560)},   // with the row of status fields
    {"RVB", 4, 4, QSize(1090, 700)},
    {"RVC", 9, 0, QSize(1138, 624)},
};

// The caller owns the returned window; comBarra false leaves out the status row, which the overlay
// test uses so that only the form's widgets are present.
std::unique_ptr<QMainWindow> Monta_Janela(int modelo, bool comBarra = true)
{
    auto janela = std::make_unique<QMainWindow>();
    switch (modelo) {
    case RVA: {
        // The generated Ui object is a local that goes out of scope after setupUi, and only the
        // widgets it created under the window remain, which is why every test finds controls by
        // object name.
        Ui_Tela_Show_RVA ui;
        ui.setupUi(janela.get());
        if (comBarra)
            Monta_Barra_Status_RVA(janela.get());
        break;
    }
    case RVB: {
        Ui_Tela_Show_RVB ui;
        ui.setupUi(janela.get());
        if (comBarra)
            Monta_Barra_Status_RVB(janela.get());
        break;
    }
    // Any value other than RVA or RVB builds the RVC form.
    default: {
        Ui_Show_RVC ui;
        ui.setupUi(janela.get());
        if (comBarra)
            Monta_Barra_Status_RVC(janela.get());
        break;
    }
    }
    return janela;
}

// An object name from a pattern: %1 the model, %2 the sensor or relay number.
QString Nome(const char *modelo, const char *formato, int n = 0)
{
    // Each arg call is guarded because QString::arg on a string with no placeholder only warns; a
    // pattern such as "action_Abrir" comes back unchanged.
    QString nome = QString::fromLatin1(formato);
    if (nome.contains(QLatin1String("%1")))
        nome = nome.arg(QLatin1String(modelo));
    // arg fills the lowest placeholder left, so %2 goes before %3; "Imagem_Led_%1_%3_S%2" with RVA
    // and 2 gives "Imagem_Led_RVA_%3_S2", and the caller's arg("TRD") then gives
    // "Imagem_Led_RVA_TRD_S2".
    return nome.contains(QLatin1String("%2")) ? nome.arg(n) : nome;
}

// Texts in index order, since an item's index is what the tests treat as the register value.
QStringList Itens(const QComboBox *combo)
{
    QStringList itens;
    for (int i = 0; i < combo->count(); ++i)
        itens << combo->itemText(i);
    return itens;
}

// Tab titles in page order, the order the refresh relies on.
QStringList Titulos(const QTabWidget *abas)
{
    QStringList titulos;
    for (int i = 0; i < abas->count(); ++i)
        titulos << abas->tabText(i);
    return titulos;
}

// Runs the layouts of the pages now on view.
void Assenta(QWidget *janela)
{
    // Several rounds because handling one batch of layout requests from show, resize or a page
    // change can post further ones.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    Q_UNUSED(janela);
}

// The row of status fields above a device window's status bar.
QWidget *CamposDeStatus(QMainWindow *janela)
{
    // The status row is a toolbar named after the status bar plus "_Campos", e.g.
    // "statusBar_RVB_Campos"; findChild gives null when no such toolbar exists.
    return janela->findChild<QToolBar *>(janela->statusBar()->objectName() + QStringLiteral("_Campos"));
}

// Working directory set to the source tree while a test loads the images.
class Diretorio_Fontes {
public:
    // The form's image paths resolve against the working directory, so it is pointed at the source
    // tree while the window is built; the destructor restores it even when a failed QVERIFY
    // returns early.
    Diretorio_Fontes() : anterior_(QDir::currentPath()) { QDir::setCurrent(QStringLiteral(CALVETRA_SOURCE_DIR)); }
    ~Diretorio_Fontes() { QDir::setCurrent(anterior_); }

private:
    // Directory restored on destruction.
    QString anterior_;
};

} // namespace

// Lets QList<QStringList> be a QtTest column type, as the radio-pair rows need.
Q_DECLARE_METATYPE(QList<QStringList>)

class TestDeviceForms : public QObject {
    Q_OBJECT

private slots:
    // Each slot ending in _data fills the rows that QtTest then runs its namesake with, once per
    // row.
    void widgetsLookedUpByName_data();
    void widgetsLookedUpByName();
    void pageOrderFollowsTheRefresh_data();
    void pageOrderFollowsTheRefresh();
    void optionListsIndexTheRegisterValue_data();
    void optionListsIndexTheRegisterValue();
    void spinBoxesAcceptTheParameterRanges_data();
    void spinBoxesAcceptTheParameterRanges();
    void rvcSimulatorStartsDisabled();
    void startUpSelections_data();
    void startUpSelections();
    void radioPairsAreIndependent_data();
    void radioPairsAreIndependent();
    void actionsTheWindowsDriveByState_data();
    void actionsTheWindowsDriveByState();
    void imagesLoadFromTheWorkingDirectory_data();
    void imagesLoadFromTheWorkingDirectory();
    void rvcFrontOverlaysSitOnThePicture();
    void statusBarFieldsInOrder_data();
    void statusBarFieldsInOrder();
    void statusBarLabelsBelongToOneWindow();
    void unplacedLabelsAreFreedWithTheHolder();
    void horizontalTabBarSizeHint_data();
    void horizontalTabBarSizeHint();
    void layoutFitsTheStatedSize_data();
    void layoutFitsTheStatedSize();
};

// ---- names ------------------------------------------------------------------

void TestDeviceForms::widgetsLookedUpByName_data()
{
    // One row per object name: the model whose window is built, the exact name, and the class it
    // must inherit.
    QTest::addColumn<int>("modelo");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("classe");

    // Row names read "<code> <name>", e.g. "RVB doubleSpinBox_RVB_TAR_S4", so a failure points at
    // the widget.
    const auto add = [](int m, const QString &nome, const char *classe) {
        QTest::addRow("%s %s", Modelos[m].codigo, qPrintable(nome)) << m << nome << QString::fromLatin1(classe);
    };

    // RVA and RVB share one naming scheme; the sensor loop runs 3 times for RVA and 4 for RVB.
    for (int m : {RVA, RVB}) {
        const char *c = Modelos[m].codigo;
        for (int s = 1; s <= Modelos[m].sensores; ++s) {
            add(m, Nome(c, "lineEdit_%1_Temp_S%2", s), "QLineEdit");
            add(m, Nome(c, "lineEdit_%1_Temp_Mx_S%2", s), "QLineEdit");
            add(m, Nome(c, "checkBox_%1_Enable_S%2", s), "QCheckBox");
            add(m, Nome(c, "radioButton_%1_S%2_On", s), "QRadioButton");
            add(m, Nome(c, "radioButton_%1_S%2_Off", s), "QRadioButton");
            add(m, Nome(c, "doubleSpinBox_%1_ATA_S%2", s), "QDoubleSpinBox");
            add(m, Nome(c, "doubleSpinBox_%1_DTA_S%2", s), "QDoubleSpinBox");
            // Four LEDs per sensor, the function name filling %3 after Nome has filled the model
            // and sensor.
            for (const char *led : {"ATA", "TRD", "DTA", "Fail"})
                add(m, Nome(c, "Imagem_Led_%1_%3_S%2", s).arg(QLatin1String(led)), "QLabel");
            // Only the RVB has a TAR setpoint and LED per sensor.
            if (m == RVB) {
                add(m, Nome(c, "doubleSpinBox_%1_TAR_S%2", s), "QDoubleSpinBox");
                add(m, Nome(c, "Imagem_Led_%1_TAR_S%2", s), "QLabel");
            }
        }
        for (int r = 1; r <= Modelos[m].reles; ++r) {
            add(m, Nome(c, "radioButton_%1_Lor_RL%2_Normal", r), "QRadioButton");
            add(m, Nome(c, "radioButton_%1_Lor_RL%2_Inversa", r), "QRadioButton");
        }
        add(m, Nome(c, "tabWidget_Apresentacao_%1"), "TabWidget");
        add(m, Nome(c, "pushButton_%1_Reset_Temp"), "QPushButton");
        add(m, Nome(c, "comboBox_%1_DSPT"), "QComboBox");
        add(m, Nome(c, "comboBox_%1_Protocolo"), "QComboBox");
        add(m, Nome(c, "comboBox_%1_BaudRate"), "QComboBox");
        add(m, Nome(c, "spinBox_%1_Address_RS485"), "QSpinBox");
        add(m, Nome(c, "spinBox_%1_TRD"), "QSpinBox");
        add(m, Nome(c, "doubleSpinBox_%1_HDA"), "QDoubleSpinBox");
        add(m, Nome(c, "statusBar_%1"), "QStatusBar");
        // The log editors carry no model code, so both forms use the same names; each row builds
        // one window, so they are still unique within it.
        for (const char *log : {"Read", "Write", "Error"})
            add(m, QStringLiteral("textEdit_Log_") + QLatin1String(log), "QTextEdit");
        // Names without %1 pass through Nome unchanged; those with it take the model code.
        for (const char *a : {"action_Gravar_Parametros", "action_Abrir", "action_Salvar", "action_Imprimir",
                              "action_Fechar", "actionComunicao_%1", "action_Grafico_%1", "action_Status",
                              "action_Mapa", "action_Play_%1", "action_Simulador_%1", "action_Ventilacao_%1",
                              "action_HomePage", "action_Sobre"})
            add(m, Nome(c, a), "QAction");
    }
    // Controls only the RVB form has.
    add(RVB, QStringLiteral("comboBox_RVB_RASA"), "QComboBox");
    add(RVB, QStringLiteral("comboBox_RVB_OUC"), "QComboBox");
    add(RVB, QStringLiteral("doubleSpinBox_RVB_HDR"), "QDoubleSpinBox");
    add(RVB, QStringLiteral("Imagem_Led_RVB_TAR_RESF"), "QLabel");
    for (const char *r : {"radioButton_RVB_EXER_On", "radioButton_RVB_EXER_Off", "radioButton_RVB_RESF_ON",
                          "radioButton_RVB_RESF_Auto"})
        add(RVB, QString::fromLatin1(r), "QRadioButton");

    // The RVC uses other patterns: a simulator check box and slider per sensor, and two TAR
    // setpoints and LEDs.
    for (int s = 1; s <= 9; ++s) {
        add(RVC, Nome("RVC", "lineEdit_%1_Temp_S%2", s), "QLineEdit");
        add(RVC, Nome("RVC", "checkBox_%1_Enable_S%2", s), "QCheckBox");
        add(RVC, Nome("RVC", "checkBox_%1_S%2", s), "QCheckBox");
        add(RVC, Nome("RVC", "verticalSlider_%1_S%2", s), "QSlider");
        for (const char *f : {"ATA", "DTA", "TAR1", "TAR2"})
            add(RVC, Nome("RVC", "doubleSpinBox_%1_%3_S%2", s).arg(QLatin1String(f)), "QDoubleSpinBox");
        for (const char *led : {"ATA", "TRD", "DTA", "Fail", "TAR1", "TAR2"})
            add(RVC, Nome("RVC", "Imagem_Led_%1_%3_S%2", s).arg(QLatin1String(led)), "QLabel");
    }
    for (const char *d : {"Display_RVC", "Display_RVC_Dec", "Display_RVC_Sen"})
        add(RVC, QString::fromLatin1(d), "QLCDNumber");
    for (const char *led : {"ATA", "DTA", "Fail", "TAR1", "TAR2", "Scan"})
        add(RVC, QStringLiteral("Imagem_Led_RVC_") + QLatin1String(led), "QLabel");
    for (const char *b : {"Button_RVC_SET", "Button_RVC_Up", "Button_RVC_Down", "Button_RVC_ESC", "pushButtonStart_RVC",
                          "pushButton_RVC_RESF_GR1", "pushButton_RVC_RESF_GR2"})
        add(RVC, QString::fromLatin1(b), "QPushButton");
    add(RVC, QStringLiteral("tabWidget_RVC_Indicao"), "QTabWidget");
    add(RVC, QStringLiteral("tabWidget_Sinalizador"), "QTabWidget");
    add(RVC, QStringLiteral("groupBox_RVC_Simulador"), "QGroupBox");
    add(RVC, QStringLiteral("doubleSpinBox_RVC_HDA"), "QDoubleSpinBox");
    add(RVC, QStringLiteral("doubleSpinBox_RVC_HDR"), "QDoubleSpinBox");
    add(RVC, QStringLiteral("spinBox_RVC_TRD"), "QSpinBox");
    add(RVC, QStringLiteral("statusBar_RVC"), "QStatusBar");
    // RVC actions carry the model suffix even where the RVA and RVB ones do not.
    for (const char *a : {"action_Status_RVC", "action_Mapa_RVC", "action_Fechar_RVC", "action_Comunicacao_RVC",
                          "action_Grafico_RVC", "action_HomePage_RVC", "action_Sobre_RVC"})
        add(RVC, QString::fromLatin1(a), "QAction");
}

void TestDeviceForms::widgetsLookedUpByName()
{
    QFETCH(int, modelo);
    QFETCH(QString, nome);
    QFETCH(QString, classe);

    const auto janela = Monta_Janela(modelo);
    // Exactly one match means the name cannot reach a second widget of the same name in the
    // window.
    const QList<QObject *> achados = janela->findChildren<QObject *>(nome);
    QCOMPARE(achados.size(), 1);
    // inherits takes the class name as text, so the custom TabWidget is checked like the Qt
    // classes; on failure the message gives the actual class.
    QVERIFY2(achados.first()->inherits(qPrintable(classe)), achados.first()->metaObject()->className());
}

// ---- tab widgets ------------------------------------------------------------

void TestDeviceForms::pageOrderFollowsTheRefresh_data()
{
    QTest::addColumn<int>("modelo");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QStringList>("paginas");

    // Both RVA and RVB present the same four pages.
    const QStringList apresentacao{QStringLiteral("Status"), QStringLiteral("Configurações"),
                                   QStringLiteral("Acionamentos"), QStringLiteral("Log")};
    QTest::newRow("RVA pages") << int(RVA) << QStringLiteral("tabWidget_Apresentacao_RVA") << apresentacao;
    QTest::newRow("RVB pages") << int(RVB) << QStringLiteral("tabWidget_Apresentacao_RVB") << apresentacao;
    QTest::newRow("RVC parameter pages")
        << int(RVC) << QStringLiteral("tabWidget_RVC_Indicao")
        << QStringList{QStringLiteral("Temp. Atual"), QStringLiteral("Alarme"), QStringLiteral("Desligamento"),
                       QStringLiteral("Ventilação")};
    QTest::newRow("RVC LED pages")
        << int(RVC) << QStringLiteral("tabWidget_Sinalizador")
        << QStringList{QStringLiteral("Alarme"), QStringLiteral("Contagem para Desligamento"),
                       QStringLiteral("Desligamento"), QStringLiteral("Falha"), QStringLiteral("Ventilação GR 1"),
                       QStringLiteral("Ventilação GR 2")};
}

// The refresh picks what to update by page index, and a window opens on its
// first page.
void TestDeviceForms::pageOrderFollowsTheRefresh()
{
    QFETCH(int, modelo);
    QFETCH(QString, nome);
    QFETCH(QStringList, paginas);

    const auto janela = Monta_Janela(modelo);
    auto *abas = janela->findChild<QTabWidget *>(nome);
    QVERIFY(abas);
    QCOMPARE(Titulos(abas), paginas);
    // A window opens on its first page.
    QCOMPARE(abas->currentIndex(), 0);

    // Only the presentation tab widgets must be the custom TabWidget, with HorizontalTabBar on the
    // West side; the RVC tab widgets are not checked for this.
    if (nome.startsWith(QLatin1String("tabWidget_Apresentacao"))) {
        QVERIFY(qobject_cast<TabWidget *>(abas));
        QVERIFY(qobject_cast<HorizontalTabBar *>(abas->tabBar()));
        QCOMPARE(abas->tabPosition(), QTabWidget::West);
    }
}

// ---- option lists and ranges ------------------------------------------------

void TestDeviceForms::optionListsIndexTheRegisterValue_data()
{
    QTest::addColumn<int>("modelo");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QStringList>("itens");

    // The first item's trailing blank is part of the expected text, since the compare is exact.
    const QStringList dspt{
        QStringLiteral("[nAn] - Display exibe a temperatura dos sensores apenas através das teclas de navegação "),
        QStringLiteral("[SCA] - Display exibe os sensores sequêncialmete"),
        QStringLiteral("[hOt] - Display exibe apenas o sensor com a temperatura mais alta")};
    const QStringList protocolo{QStringLiteral("[Mdb] - Comunicação ModBus RTU"),
                                QStringLiteral("[dNP] - Comunicação DNP 3")};
    // From 9.6 kbps on the items hold a double blank; these too must match exactly.
    const QStringList baud{QStringLiteral("[Aut] - Velocidade de comunicação Automática."),
                           QStringLiteral("[ 1.2] - Velocidade de comunicação 1.2 kbps."),
                           QStringLiteral("[ 2.4] - Velocidade de comunicação 2.4 kbps."),
                           QStringLiteral("[ 4.8] - Velocidade de comunicação 4.8 kbps."),
                           QStringLiteral("[ 9.6] - Velocidade de comunicação  9.6 kbps."),
                           QStringLiteral("[19.2] - Velocidade de comunicação  19.2 kbps."),
                           QStringLiteral("[38.4] - Velocidade de comunicação  38.4 kbps."),
                           QStringLiteral("[57.6] - Velocidade de comunicação  57.6 kbps.")};
    for (int m : {RVA, RVB}) {
        const char *c = Modelos[m].codigo;
        QTest::addRow("%s DSPT", c) << m << Nome(c, "comboBox_%1_DSPT") << dspt;
        QTest::addRow("%s protocol", c) << m << Nome(c, "comboBox_%1_Protocolo") << protocolo;
        QTest::addRow("%s baud rate", c) << m << Nome(c, "comboBox_%1_BaudRate") << baud;
    }
    QTest::newRow("RVB current range")
        << int(RVB) << QStringLiteral("comboBox_RVB_RASA")
        << QStringList{QStringLiteral("[0.10] - Habilita a saída de corrente de 0 a 10mA"),
                       QStringLiteral("[0.20] - Habilita a saída de corrente de 0 a 20mA"),
                       QStringLiteral("[4.20] - Habilita a saída de corrente de 4 a 20mA")};
    // Index 0 switches the output off, 1 to 4 pick sensors 1 to 4, and 5 the hottest; arg fills
    // both %1 marks, e.g. "[ S-2] ... Sensor 2 ...".
    QStringList ouc{QStringLiteral("[OFF] - Desabilita a saída analógica de transmissão de temperatura")};
    for (int s = 1; s <= 4; ++s)
        ouc << QStringLiteral("[ S-%1] - Habilita a temperatura do Sensor %1 na Saída Analógica").arg(s);
    ouc << QStringLiteral("[hOt] - Habilita a temperatura mais alta na Saída Analógica");
    QTest::newRow("RVB current mirror") << int(RVB) << QStringLiteral("comboBox_RVB_OUC") << ouc;
}

// The index of the chosen item is the value written to the relay, so the
// lists must hold these items in this order, blanks included.
void TestDeviceForms::optionListsIndexTheRegisterValue()
{
    QFETCH(int, modelo);
    QFETCH(QString, nome);
    QFETCH(QStringList, itens);

    const auto janela = Monta_Janela(modelo);
    auto *combo = janela->findChild<QComboBox *>(nome);
    QVERIFY(combo);
    QCOMPARE(Itens(combo), itens);
    // Not editable, so the user cannot type a text that has no index in the list.
    QVERIFY(!combo->isEditable());
}

void TestDeviceForms::spinBoxesAcceptTheParameterRanges_data()
{
    QTest::addColumn<int>("modelo");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<double>("minimo");
    QTest::addColumn<double>("maximo");
    QTest::addColumn<double>("passo");
    QTest::addColumn<int>("decimais");
    QTest::addColumn<double>("inicial");

    // Columns: minimum, maximum, step, decimals (0 selects a QSpinBox) and the value the form
    // starts with.
    const auto add = [](int m, const QString &nome, double mn, double mx, double passo, int dec, double ini) {
        QTest::addRow("%s %s", Modelos[m].codigo, qPrintable(nome)) << m << nome << mn << mx << passo << dec << ini;
    };
    for (int m : {RVA, RVB}) {
        const char *c = Modelos[m].codigo;
        for (int s = 1; s <= Modelos[m].sensores; ++s) {
            // RVA and RVB setpoints run 1 to 200 in whole steps, shown with one decimal; alarm
            // starts at 140 and shutdown at 150.
            add(m, Nome(c, "doubleSpinBox_%1_ATA_S%2", s), 1, 200, 1, 1, 140);
            add(m, Nome(c, "doubleSpinBox_%1_DTA_S%2", s), 1, 200, 1, 1, 150);
            if (m == RVB)
                add(m, Nome(c, "doubleSpinBox_%1_TAR_S%2", s), 1, 200, 1, 1, 90);
        }
        add(m, Nome(c, "doubleSpinBox_%1_HDA"), 1, 10, 1, 1, 10);
        // TRD and the RS-485 address are integer spin boxes: 0 to 20 starting at 2, and 1 to 247
        // starting at 1.
        add(m, Nome(c, "spinBox_%1_TRD"), 0, 20, 1, 0, 2);
        add(m, Nome(c, "spinBox_%1_Address_RS485"), 1, 247, 1, 0, 1);
    }
    add(RVB, QStringLiteral("doubleSpinBox_RVB_HDR"), 1, 30, 1, 1, 5);
    for (int s = 1; s <= 9; ++s) {
        // RVC setpoints take signed values from -50 to 250 in tenths.
        add(RVC, Nome("RVC", "doubleSpinBox_%1_ATA_S%2", s), -50, 250, 0.1, 1, 140);
        add(RVC, Nome("RVC", "doubleSpinBox_%1_DTA_S%2", s), -50, 250, 0.1, 1, 150);
        add(RVC, Nome("RVC", "doubleSpinBox_%1_TAR1_S%2", s), -50, 250, 0.1, 1, 90);
        add(RVC, Nome("RVC", "doubleSpinBox_%1_TAR2_S%2", s), -50, 250, 0.1, 1, 90);
    }
    add(RVC, QStringLiteral("doubleSpinBox_RVC_HDA"), 0.1, 10, 0.1, 1, 10);
    add(RVC, QStringLiteral("doubleSpinBox_RVC_HDR"), 0.1, 250, 0.1, 1, 90);   // a hysteresis has no sign
    add(RVC, QStringLiteral("spinBox_RVC_TRD"), 0, 20, 1, 0, 2);
}

// A spin box value times ten is sent as a whole number: one decimal, and
// the limits of the relay's setpoints.
void TestDeviceForms::spinBoxesAcceptTheParameterRanges()
{
    QFETCH(int, modelo);
    QFETCH(QString, nome);
    QFETCH(double, minimo);
    QFETCH(double, maximo);
    QFETCH(double, passo);
    QFETCH(int, decimais);
    QFETCH(double, inicial);

    const auto janela = Monta_Janela(modelo);
    // Zero decimals selects the QSpinBox branch, which compares the double columns as ints and
    // returns before the decimal checks.
    if (decimais == 0) {
        auto *spin = janela->findChild<QSpinBox *>(nome);
        QVERIFY(spin);
        QCOMPARE(spin->minimum(), int(minimo));
        QCOMPARE(spin->maximum(), int(maximo));
        QCOMPARE(spin->singleStep(), int(passo));
        QCOMPARE(spin->value(), int(inicial));
        return;
    }
    auto *spin = janela->findChild<QDoubleSpinBox *>(nome);
    QVERIFY(spin);
    QCOMPARE(spin->decimals(), decimais);
    // QCOMPARE on doubles compares fuzzily, so 0.1 and the stored step compare equal.
    QCOMPARE(spin->minimum(), minimo);
    QCOMPARE(spin->maximum(), maximo);
    QCOMPARE(spin->singleStep(), passo);
    QCOMPARE(spin->value(), inicial);
    // A value between steps is kept to one decimal.
    spin->setValue(minimo + 12.345);
    QCOMPARE(spin->value() * 10, qRound(spin->value() * 10) * 1.0);
}

void TestDeviceForms::rvcSimulatorStartsDisabled()
{
    const auto janela = Monta_Janela(RVC);
    // Expected start positions of sensors 1 to 9, a pattern that repeats every three sensors.
    const int iniciais[] = {242, 245, 247, 242, 245, 247, 242, 245, 247};
    for (int s = 1; s <= 9; ++s) {
        auto *slider = janela->findChild<QSlider *>(Nome("RVC", "verticalSlider_%1_S%2", s));
        auto *caixa = janela->findChild<QCheckBox *>(Nome("RVC", "checkBox_%1_S%2", s));
        QVERIFY(slider && caixa);
        QCOMPARE(slider->minimum(), 10);
        QCOMPARE(slider->maximum(), 2000);
        QCOMPARE(slider->singleStep(), 1);
        QCOMPARE(slider->orientation(), Qt::Vertical);
        QCOMPARE(slider->value(), iniciais[s - 1]);
        // Every slider starts disabled, its box unticked but enabled, labelled with the sensor
        // number.
        QVERIFY(!slider->isEnabled());
        QCOMPARE(caixa->text(), QStringLiteral("S%1").arg(s));
        QVERIFY(!caixa->isChecked());
        QVERIFY(caixa->isEnabled());
    }
}

// ---- check boxes and radio buttons ------------------------------------------

void TestDeviceForms::startUpSelections_data()
{
    QTest::addColumn<int>("modelo");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("marcado");

    // Every sensor's enable box starts ticked in all three models; the RVC has no per-sensor
    // on/off radios, and its zero relays add no relay rows.
    for (int m : {RVA, RVB, RVC}) {
        const char *c = Modelos[m].codigo;
        for (int s = 1; s <= Modelos[m].sensores; ++s) {
            QTest::addRow("%s sensor %d enabled", c, s) << m << Nome(c, "checkBox_%1_Enable_S%2", s) << true;
            if (m == RVC)
                continue;
            // The sensor pairs start on "On", the relay pairs on "Normal".
            QTest::addRow("%s sensor %d Ligado", c, s) << m << Nome(c, "radioButton_%1_S%2_On", s) << true;
            QTest::addRow("%s sensor %d Desligado", c, s) << m << Nome(c, "radioButton_%1_S%2_Off", s) << false;
        }
        for (int r = 1; r <= Modelos[m].reles; ++r) {
            QTest::addRow("%s relay %d Normal", c, r) << m << Nome(c, "radioButton_%1_Lor_RL%2_Normal", r) << true;
            QTest::addRow("%s relay %d Inversa", c, r) << m << Nome(c, "radioButton_%1_Lor_RL%2_Inversa", r) << false;
        }
    }
}

void TestDeviceForms::startUpSelections()
{
    QFETCH(int, modelo);
    QFETCH(QString, nome);
    QFETCH(bool, marcado);

    const auto janela = Monta_Janela(modelo);
    auto *botao = janela->findChild<QAbstractButton *>(nome);
    QVERIFY(botao);
    QCOMPARE(botao->isChecked(), marcado);
}

void TestDeviceForms::radioPairsAreIndependent_data()
{
    QTest::addColumn<int>("modelo");
    QTest::addColumn<QList<QStringList>>("pares");

    // One row per model listing every on/off pair; the RVB adds the exercise and forced-cooling
    // pairs.
    for (int m : {RVA, RVB}) {
        const char *c = Modelos[m].codigo;
        QList<QStringList> pares;
        for (int s = 1; s <= Modelos[m].sensores; ++s)
            pares << QStringList{Nome(c, "radioButton_%1_S%2_On", s), Nome(c, "radioButton_%1_S%2_Off", s)};
        for (int r = 1; r <= Modelos[m].reles; ++r)
            pares << QStringList{Nome(c, "radioButton_%1_Lor_RL%2_Normal", r),
                                 Nome(c, "radioButton_%1_Lor_RL%2_Inversa", r)};
        if (m == RVB) {
            pares << QStringList{QStringLiteral("radioButton_RVB_EXER_On"), QStringLiteral("radioButton_RVB_EXER_Off")};
            pares << QStringList{QStringLiteral("radioButton_RVB_RESF_ON"), QStringLiteral("radioButton_RVB_RESF_Auto")};
        }
        QTest::addRow("%s", c) << m << pares;
    }
}

// Each on/off pair is a choice of its own: clicking one button of a pair
// moves that pair only, never the pairs that share its page or group.
void TestDeviceForms::radioPairsAreIndependent()
{
    QFETCH(int, modelo);
    QFETCH(QList<QStringList>, pares);

    const auto janela = Monta_Janela(modelo);
    const auto botao = [&](const QString &nome) {
        auto *b = janela->findChild<QRadioButton *>(nome);
        // qFatal ends the run at once, so a missing name cannot lead to a null call.
        if (!b)
            qFatal("missing %s", qPrintable(nome));
        return b;
    };
    // At start exactly one button of each pair is checked.
    for (const QStringList &par : pares)
        QVERIFY2(botao(par[0])->isChecked() != botao(par[1])->isChecked(), qPrintable(par[0]));

    // Radio buttons with the same parent are mutually exclusive by default, so pairs sharing a
    // page or group would clear each other unless grouped apart; the test clicks each pair's
    // unchecked button and compares every pair against the snapshot taken just before.
    for (int k = 0; k < pares.size(); ++k) {
        QList<bool> antes;
        for (const QStringList &par : pares)
            antes << botao(par[0])->isChecked();
        // Clicks the button not now checked: with "On" checked (antes true) it clicks "Off", so
        // that pair alone should read On false, Off true.
        QRadioButton *outro = botao(pares[k][antes[k] ? 1 : 0]);
        outro->click();
        for (int j = 0; j < pares.size(); ++j) {
            const bool esperado = j == k ? !antes[j] : antes[j];
            QVERIFY2(botao(pares[j][0])->isChecked() == esperado, qPrintable(pares[j][0]));
            QVERIFY2(botao(pares[j][1])->isChecked() == !esperado, qPrintable(pares[j][1]));
        }
    }
}

// ---- actions and images ------------------------------------------------------

void TestDeviceForms::actionsTheWindowsDriveByState_data()
{
    QTest::addColumn<int>("modelo");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("marcavel");
    QTest::addColumn<bool>("habilitada");
    QTest::addColumn<bool>("naBarra");

    for (int m : {RVA, RVB}) {
        const char *c = Modelos[m].codigo;
        // Columns after the name: checkable, enabled, and present on the window's toolbar.
        QTest::addRow("%s Play / Stop", c) << m << Nome(c, "action_Play_%1") << true << true << true;
        // Print starts disabled and off the toolbar.
        QTest::addRow("%s print", c) << m << QStringLiteral("action_Imprimir") << false << false << false;
        QTest::addRow("%s simulator", c) << m << Nome(c, "action_Simulador_%1") << false << true << true;
        QTest::addRow("%s save to relay", c) << m << QStringLiteral("action_Gravar_Parametros") << false << true << true;
    }
    QTest::newRow("RVB forced cooling") << int(RVB) << QStringLiteral("action_Ventilacao_RVB") << true << true << true;
    QTest::newRow("RVA forced cooling, kept off the toolbar")
        << int(RVA) << QStringLiteral("action_Ventilacao_RVA") << true << true << false;
}

void TestDeviceForms::actionsTheWindowsDriveByState()
{
    QFETCH(int, modelo);
    QFETCH(QString, nome);
    QFETCH(bool, marcavel);
    QFETCH(bool, habilitada);
    QFETCH(bool, naBarra);

    const auto janela = Monta_Janela(modelo);
    auto *acao = janela->findChild<QAction *>(nome);
    QVERIFY(acao);
    QCOMPARE(acao->isCheckable(), marcavel);
    QCOMPARE(acao->isEnabled(), habilitada);
    // A checkable action starts unchecked, e.g. Play starts as not running.
    if (marcavel)
        QVERIFY(!acao->isChecked());
    auto *barra = janela->findChild<QToolBar *>();
    QVERIFY(barra);
    QCOMPARE(barra->actions().contains(acao), naBarra);
}

void TestDeviceForms::imagesLoadFromTheWorkingDirectory_data()
{
    QTest::addColumn<int>("modelo");
    QTest::newRow("RVA") << int(RVA);
    QTest::newRow("RVB") << int(RVB);
    QTest::newRow("RVC") << int(RVC);
}

// The forms name their images relative to the working directory; a wrong
// name would only show as a missing picture.
void TestDeviceForms::imagesLoadFromTheWorkingDirectory()
{
    QFETCH(int, modelo);

    // Set before the window is built, since the form loads its images while it is set up.
    Diretorio_Fontes fontes;
    const auto janela = Monta_Janela(modelo);
    QVERIFY(!janela->windowIcon().isNull());

    const QList<QAction *> acoes = janela->findChildren<QAction *>();
    int comIcone = 0;
    for (QAction *acao : acoes) {
        // Menus, separators and unnamed actions carry no icon of their own.
        if (acao->menu() || acao->isSeparator() || acao->objectName().isEmpty())
            continue;
        QVERIFY2(!acao->icon().isNull(), qPrintable(acao->objectName()));
        ++comIcone;
    }
    // At least seven named actions must have loaded an icon, so an empty window cannot pass.
    QVERIFY(comIcone >= 7);

    int leds = 0;
    for (QLabel *l : janela->findChildren<QLabel *>()) {
        if (!l->objectName().startsWith(QLatin1String("Imagem_Led")))
            continue;
        QVERIFY2(!l->pixmap(Qt::ReturnByValue).isNull(), qPrintable(l->objectName()));
        ++leds;
    }
    // At least four LED labels per sensor: 12 for the RVA, 16 for the RVB, 36 for the RVC.
    QVERIFY(leds >= 4 * Modelos[modelo].sensores);

    if (modelo == RVC) {
        auto *frente = janela->findChild<QLabel *>(QStringLiteral("label_RVC_Frente"));
        QVERIFY(frente);
        // The front picture loads at 300 × 420, the frame the overlay positions are measured in.
        QCOMPARE(frente->pixmap(Qt::ReturnByValue).size(), QSize(300, 420));
        return;
    }
    // Play shows its stop picture while ticked.
    auto *play = janela->findChild<QAction *>(Nome(Modelos[modelo].codigo, "action_Play_%1"));
    // The Off and On states of the Play icon must both load and differ, so a ticked Play looks
    // different.
    const QImage parado = play->icon().pixmap(32, QIcon::Normal, QIcon::Off).toImage();
    const QImage rodando = play->icon().pixmap(32, QIcon::Normal, QIcon::On).toImage();
    QVERIFY(!rodando.isNull());
    QVERIFY(parado != rodando);
}

// The front picture leaves a display window, six LED lenses and four keys
// for the widgets laid over it; each LED sits on the lens of its function.
void TestDeviceForms::rvcFrontOverlaysSitOnThePicture()
{
    // Built without the status row, so only the form's widgets are searched.
    const auto janela = Monta_Janela(RVC, false);
    auto *frente = janela->findChild<QLabel *>(QStringLiteral("label_RVC_Frente"));
    QVERIFY(frente);
    QCOMPARE(frente->geometry(), QRect(0, 0, 300, 420));
    QVERIFY(!frente->hasScaledContents());
    // The overlays must share the picture's parent, so their geometry is in the picture's
    // coordinates.
    QWidget *painel = frente->parentWidget();

    const auto sobre = [&](const char *nome) {
        auto *w = janela->findChild<QWidget *>(QLatin1String(nome));
        if (!w || w->parentWidget() != painel)
            qFatal("%s is not on the front picture", nome);
        return w;
    };
    // The display window in the picture; all three LCDs must lie inside it.
    const QRect visor(38, 74, 224, 110);
    for (const char *d : {"Display_RVC", "Display_RVC_Dec", "Display_RVC_Sen"}) {
        QVERIFY2(visor.contains(sobre(d)->geometry()), d);
        // The main display has four digits, the other two one each.
        QCOMPARE(static_cast<QLCDNumber *>(sobre(d))->digitCount(), QByteArray(d) == "Display_RVC" ? 4 : 1);
    }
    const char *lentes[] = {"Imagem_Led_RVC_ATA", "Imagem_Led_RVC_DTA", "Imagem_Led_RVC_TAR1",
                            "Imagem_Led_RVC_TAR2", "Imagem_Led_RVC_Fail", "Imagem_Led_RVC_Scan"};
    // Lens centres step down by 24 px from (46, 216): the sixth, the Scan LED, is centred at (46,
    // 336).
    for (int k = 0; k < 6; ++k) {
        const QRect r = sobre(lentes[k])->geometry();
        QCOMPARE(QRectF(r).center(), QPointF(46, 216 + 24 * k));
        QVERIFY2(r.width() >= 16 && r.width() <= 24, lentes[k]);
    }
    const char *teclas[] = {"Button_RVC_SET", "Button_RVC_Up", "Button_RVC_Down", "Button_RVC_ESC"};
    for (int k = 0; k < 4; ++k) {
        auto *tecla = static_cast<QPushButton *>(sobre(teclas[k]));
        // Keys are 52 × 34 at y 356, 64 px apart: SET at x 28, Up 92, Down 156, ESC 220, the last
        // ending at 272 inside the 300 px picture.
        QCOMPARE(tecla->geometry(), QRect(28 + 64 * k, 356, 52, 34));
        QVERIFY(tecla->text().isEmpty());
        QVERIFY(tecla->isFlat());
    }
    // The picture is the bottom layer: the overlays are raised above it.
    QVERIFY(painel->children().indexOf(frente) < painel->children().indexOf(sobre("Display_RVC")));
}

// ---- status bars -------------------------------------------------------------

void TestDeviceForms::statusBarFieldsInOrder_data()
{
    QTest::addColumn<int>("modelo");
    // Captions are given by their text, fields by "#" and object name, in left-to-right order.
    QTest::addColumn<QStringList>("sequencia");   // "text" for captions, "#name" for fields
    QTest::addColumn<QStringList>("conexoes");

    for (int m : {RVA, RVB}) {
        // RVA and RVB differ only in the code suffix; the selector's name has no underscore before
        // the code.
        const QLatin1String c(Modelos[m].codigo);
        QTest::addRow("%s", Modelos[m].codigo)
            << m
            << QStringList{QStringLiteral("NetWork: "), QStringLiteral("#lineEdit_St_NetWork_") + c,
                           QStringLiteral("Gateway: "), QStringLiteral("#lineEdit_St_Gateway_") + c,
                           QStringLiteral("Equipamento: "), QStringLiteral("#lineEdit_St_Equipamento_") + c,
                           QStringLiteral("#comboBox_StatSuper") + c, QStringLiteral("#lineEdit_Status_") + c}
            << QStringList{QStringLiteral("lineEdit_St_NetWork_") + c, QStringLiteral("lineEdit_St_Gateway_") + c,
                           QStringLiteral("lineEdit_St_Equipamento_") + c};
    }
    QTest::newRow("RVC") << int(RVC)
                         << QStringList{QStringLiteral("NetWork: "), QStringLiteral("#lineEdit_Online_RVC"),
                                        QStringLiteral("Alarme: "), QStringLiteral("#lineEdit_RVC_Status_ATA"),
                                        QStringLiteral("Cont. Desligamento: "),
                                        QStringLiteral("#lineEdit_RVC_Status_Pre_DTA"),
                                        QStringLiteral("Desligamento: "), QStringLiteral("#lineEdit_RVC_Status_DTA"),
                                        QStringLiteral("Falha: "), QStringLiteral("#lineEdit_RVC_Status_Falha"),
                                        QStringLiteral("TAR Gr1: "), QStringLiteral("#lineEdit_RVC_Status_TAR1"),
                                        QStringLiteral("TAR Gr2: "), QStringLiteral("#lineEdit_RVC_Status_TAR2"),
                                        QStringLiteral("#comboBox_StatSuperRVC"),
                                        QStringLiteral("#lineEdit_Status_RVC")}
                         << QStringList{QStringLiteral("lineEdit_Online_RVC")};
}

void TestDeviceForms::statusBarFieldsInOrder()
{
    QFETCH(int, modelo);
    QFETCH(QStringList, sequencia);
    QFETCH(QStringList, conexoes);

    const auto janela = Monta_Janela(modelo);
    // Shown at the stated size and settled, so the positions compared are the laid-out ones.
    janela->resize(Modelos[modelo].tamanho);
    janela->show();
    Assenta(janela.get());
    QStatusBar *mensagens = janela->statusBar();
    QCOMPARE(mensagens->objectName(), QStringLiteral("statusBar_%1").arg(QLatin1String(Modelos[modelo].codigo)));
    QWidget *barra = CamposDeStatus(janela.get());
    QVERIFY(barra && barra->isVisible());
    // The fields sit in a row of their own just above the status bar, which
    // keeps its whole width for a message.
    QCOMPARE(barra->mapTo(janela.get(), QPoint(0, barra->height())).y(), mensagens->mapTo(janela.get(), QPoint(0, 0)).y());
    // Apart from the size grip the status bar holds no visible widget, leaving its width to
    // messages.
    for (QWidget *w : mensagens->findChildren<QWidget *>())
        QVERIFY2(!w->isVisibleTo(janela.get()) || qobject_cast<QSizeGrip *>(w), qPrintable(w->objectName()));
    const QString longa = QStringLiteral("Valor fora da faixa: 250.5 (-50.0 a 250.0): nada foi enviado ao relé.");
    mensagens->showMessage(longa);
    // A long range message must fit with 20 px to spare.
    QVERIFY(mensagens->fontMetrics().horizontalAdvance(longa) < mensagens->contentsRect().width() - 20);

    // Left to right as the user sees them.
    std::vector<std::pair<int, QString>> vistos;
    // Collects visible captions and fields; a field with no object name yields "#" and is skipped.
    for (QWidget *w : barra->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(janela.get()))
            continue;
        QString chave;
        if (auto *l = qobject_cast<QLabel *>(w))
            chave = l->text();
        else if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w))
            chave = QLatin1Char('#') + w->objectName();
        if (chave.isEmpty() || chave == QLatin1String("#"))
            continue;
        vistos.emplace_back(w->mapTo(barra, QPoint(0, 0)).x(), chave);
    }
    // Sorting by x position puts the keys in the order the user sees them.
    std::sort(vistos.begin(), vistos.end());
    QStringList ordem;
    for (const auto &v : vistos)
        ordem << v.second;
    QCOMPARE(ordem, sequencia);

    for (const QString &nome : sequencia) {
        if (!nome.startsWith(QLatin1Char('#')))
            continue;
        // Only line edits are checked here; the selector combo finds no QLineEdit and is skipped.
        auto *campo = barra->findChild<QLineEdit *>(nome.mid(1));
        if (!campo)
            continue;
        QVERIFY2(campo->isReadOnly(), qPrintable(nome));
        // The connection fields start as a bold, centred 10 pt "Off Line" in the off-line style,
        // wide enough not to clip it; the other fields start empty.
        if (conexoes.contains(nome.mid(1))) {
            QCOMPARE(campo->text(), QStringLiteral("Off Line"));
            QCOMPARE(campo->styleSheet(), ESTILO_OFF_LINE);
            QCOMPARE(campo->font().pointSize(), 10);
            QVERIFY(campo->font().bold());
            QCOMPARE(campo->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
            QVERIFY2(campo->width() >= campo->fontMetrics().horizontalAdvance(campo->text()), "text clipped");
        } else {
            QVERIFY2(campo->text().isEmpty(), qPrintable(nome));
        }
    }

    // The selector is always the entry before last in each sequence.
    auto *seletor = barra->findChild<QComboBox *>(sequencia.at(sequencia.size() - 2).mid(1));
    QVERIFY(seletor);
    QCOMPARE(Itens(seletor), (QStringList{QStringLiteral("Msg. Tx"), QStringLiteral("Msg. Rx"), QStringLiteral("Msg Erro"),
                                 QStringLiteral("% Rx"), QStringLiteral("% Erro")}));
    QCOMPARE(seletor->currentIndex(), 0);
}

// A label can sit in one status bar only: two windows built one after the
// other both keep their captions, and captions a model does not use are not
// left lying in its window.
void TestDeviceForms::statusBarLabelsBelongToOneWindow()
{
    // Two RVB windows built one after the other: a caption given to the second window must not
    // leave the first without it.
    const auto primeira = Monta_Janela(RVB);
    const auto segunda = Monta_Janela(RVB);
    const auto rvc = Monta_Janela(RVC);

    const auto legendas = [](QMainWindow *janela) {
        QStringList textos;
        // Captions are recognised by the texts Label_divers_RV gives; one outside the status row
        // only draws a warning here, and the loop after this checks placement.
        for (int i = 0; i < Label_divers_RV::Total_Rotulos; ++i)
            textos << Label_divers_RV::texto(static_cast<Label_divers_RV::Rotulo>(i));
        QStringList achadas;
        for (QLabel *l : janela->findChildren<QLabel *>()) {
            if (textos.contains(l->text())) {
                achadas << l->text();
                if (!CamposDeStatus(janela)->isAncestorOf(l))
                    qWarning("caption %s outside the status fields", qPrintable(l->text()));
            }
        }
        achadas.sort();
        return achadas;
    };
    const QStringList rv{QStringLiteral("Equipamento: "), QStringLiteral("Gateway: "), QStringLiteral("NetWork: ")};
    QCOMPARE(legendas(primeira.get()), rv);
    QCOMPARE(legendas(segunda.get()), rv);
    QCOMPARE(legendas(rvc.get()),
             (QStringList{QStringLiteral("Alarme: "), QStringLiteral("Cont. Desligamento: "),
                          QStringLiteral("Desligamento: "), QStringLiteral("Falha: "), QStringLiteral("NetWork: "),
                          QStringLiteral("TAR Gr1: "), QStringLiteral("TAR Gr2: ")}));
    // Any label text ending in ": " must sit in the status row; texts starting with "[" are option
    // descriptions and are left out.
    for (QMainWindow *janela : {primeira.get(), segunda.get(), rvc.get()})
        for (QLabel *l : janela->findChildren<QLabel *>())
            if (l->text().endsWith(QLatin1String(": ")) && !l->text().startsWith(QLatin1Char('[')))
                QVERIFY2(CamposDeStatus(janela)->isAncestorOf(l), qPrintable(l->text()));
}

void TestDeviceForms::unplacedLabelsAreFreedWithTheHolder()
{
    QWidget barra;
    QPointer<QLabel> colocado;
    QPointer<QLabel> sobra;
    {
        // The holder's lifetime ends with this block, deleting the labels that were given no other
        // parent.
        Label_divers_RV rotulos;
        colocado = rotulos.label(Label_divers_RV::NetWork);
        sobra = rotulos.label(Label_divers_RV::TAR_Gr2);
        colocado->setParent(&barra);
        QCOMPARE(sobra->text(), QStringLiteral("TAR Gr2: "));
    }
    // The reparented label survives the holder, while QPointer shows the unplaced one was deleted.
    QVERIFY(colocado);
    QCOMPARE(colocado->text(), QStringLiteral("NetWork: "));
    QVERIFY(!sobra);
}

// ---- tab bar with horizontal titles --------------------------------------------

void TestDeviceForms::horizontalTabBarSizeHint_data()
{
    // The shape is stored as int and cast back when applied.
    QTest::addColumn<int>("forma");
    QTest::addColumn<bool>("deitada");
    QTest::newRow("West") << int(QTabBar::RoundedWest) << true;
    QTest::newRow("East") << int(QTabBar::RoundedEast) << true;
    QTest::newRow("North") << int(QTabBar::RoundedNorth) << false;
    QTest::newRow("South") << int(QTabBar::TriangularSouth) << false;
}

// Side tabs are turned on their side: as wide as an ordinary side tab is
// tall, so a horizontal title fits; top and bottom tabs are left alone.
void TestDeviceForms::horizontalTabBarSizeHint()
{
    QFETCH(int, forma);
    QFETCH(bool, deitada);

    // Size hints are protected; these only make them callable here.
    struct Nossa : HorizontalTabBar {
        using HorizontalTabBar::tabSizeHint;
    };
    struct Comum : QTabBar {
        using QTabBar::tabSizeHint;
    };

    const QStringList titulos{QStringLiteral("Status"), QStringLiteral("Configurações"), QStringLiteral("Log")};
    Nossa nossa;
    Comum comum;
    // The custom bar and a plain QTabBar get the same shape and titles, so the plain bar's hint is
    // the reference.
    for (QTabBar *barra : {static_cast<QTabBar *>(&nossa), static_cast<QTabBar *>(&comum)}) {
        barra->setShape(static_cast<QTabBar::Shape>(forma));
        for (const QString &t : titulos)
            barra->addTab(t);
    }
    for (int i = 0; i < titulos.size(); ++i) {
        const QSize base = comum.tabSizeHint(i);
        const QSize dica = nossa.tabSizeHint(i);
        // A side hint is the plain one transposed, e.g. 30 × 90 becomes 90 × 30; top and bottom
        // hints are unchanged.
        QCOMPARE(dica, deitada ? base.transposed() : base);
        QVERIFY(dica.width() >= dica.height());
        // Wider than the title's text, so a horizontal title fits.
        QVERIFY(dica.width() > nossa.fontMetrics().horizontalAdvance(titulos[i]));
    }

    // A default TabWidget already carries the horizontal-title bar.
    TabWidget abas;
    QVERIFY(qobject_cast<HorizontalTabBar *>(abas.tabBar()));
}

// ---- layout --------------------------------------------------------------------

void TestDeviceForms::layoutFitsTheStatedSize_data()
{
    QTest::addColumn<int>("modelo");
    QTest::addColumn<QString>("abas");
    QTest::addColumn<int>("pagina");

    // One row per page: four each for RVA and RVB, four parameter pages and six LED pages for the
    // RVC.
    for (int m : {RVA, RVB})
        for (int p = 0; p < 4; ++p)
            QTest::addRow("%s page %d", Modelos[m].codigo, p)
                << m << Nome(Modelos[m].codigo, "tabWidget_Apresentacao_%1") << p;
    for (int p = 0; p < 4; ++p)
        QTest::addRow("RVC page %d", p) << int(RVC) << QStringLiteral("tabWidget_RVC_Indicao") << p;
    for (int p = 0; p < 6; ++p)
        QTest::addRow("RVC LED page %d", p) << int(RVC) << QStringLiteral("tabWidget_Sinalizador") << p;
}

// At its stated size each window shows every control whole: the layout
// needs no more room than that, no control is squeezed below what it needs,
// and no two controls overlap (the widgets laid over the RVC front picture
// excepted, which overlap it on purpose).
void TestDeviceForms::layoutFitsTheStatedSize()
{
    QFETCH(int, modelo);
    QFETCH(QString, abas);
    QFETCH(int, pagina);

    const auto janela = Monta_Janela(modelo);
    const QSize tamanho = Modelos[modelo].tamanho;
    janela->resize(tamanho);
    // Picked before show, so the page laid out and checked is this one.
    janela->findChild<QTabWidget *>(abas)->setCurrentIndex(pagina);
    janela->show();
    Assenta(janela.get());

    QCOMPARE(janela->size(), tamanho);
    // The minimum size hint must fit the stated size, else the failure gives the size needed.
    const QSize minimo = janela->minimumSizeHint();
    QVERIFY2(minimo.width() <= tamanho.width() && minimo.height() <= tamanho.height(),
             qPrintable(QStringLiteral("needs %1x%2").arg(minimo.width()).arg(minimo.height())));

    // Null in RVA and RVB windows; in the RVC its overlays are skipped, since they overlap the
    // picture by design.
    QWidget *frente = janela->findChild<QWidget *>(QStringLiteral("widget_RVC_Frente"));
    std::vector<std::pair<QRect, QWidget *>> controles;
    for (QWidget *w : janela->findChildren<QWidget *>()) {
        const bool controle = qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w) ||
                              qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
                              qobject_cast<QComboBox *>(w) || qobject_cast<QSlider *>(w) ||
                              qobject_cast<QTextEdit *>(w) || qobject_cast<QLCDNumber *>(w);
        // Names starting with "qt_" mark Qt's own internal widgets, which are not form controls.
        if (!controle || !w->isVisibleTo(janela.get()) || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QWidget *pai = w->parentWidget();
        // Parts of composite widgets (the editor of a spin box, ...) are not controls of their own.
        if (qobject_cast<QAbstractSpinBox *>(pai) || qobject_cast<QComboBox *>(pai) || qobject_cast<QTabBar *>(pai) ||
            qobject_cast<QToolBar *>(pai) || (frente && frente->isAncestorOf(w)))
            continue;
        const QString nome = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                       : w->objectName();
        const QSize precisa = w->minimumSizeHint();
        // A word-wrapping label may be narrower than its one-line hint and still show its text.
        const bool quebra = qobject_cast<QLabel *>(w) && static_cast<QLabel *>(w)->wordWrap();
        QVERIFY2(quebra || w->width() >= precisa.width(), qPrintable(nome + QStringLiteral(" squeezed")));
        QVERIFY2(w->height() >= precisa.height(), qPrintable(nome + QStringLiteral(" squeezed")));
        // Geometry is in the parent's coordinates, so the parent's rect shows whether any part is
        // cut off.
        QVERIFY2(pai->rect().contains(w->geometry()), qPrintable(nome + QStringLiteral(" cut off")));
        // Stored in window coordinates so controls under different parents can be compared for
        // overlap.
        controles.emplace_back(QRect(w->mapTo(janela.get(), QPoint(0, 0)), w->size()), w);
    }
    // At least three controls, so an empty page cannot pass the overlap check.
    QVERIFY(controles.size() >= 3);
    // Every pair is compared once (j after i).
    for (size_t i = 0; i < controles.size(); ++i)
        for (size_t j = i + 1; j < controles.size(); ++j)
            QVERIFY2(!controles[i].first.intersects(controles[j].first),
                     qPrintable(controles[i].second->objectName() + QStringLiteral(" overlaps ") +
                                controles[j].second->objectName()));
}

// Creates the application object that the widgets need and runs every private slot, each test
// after its data rows.
QTEST_MAIN(TestDeviceForms)
#include "tst_device_forms.moc"
