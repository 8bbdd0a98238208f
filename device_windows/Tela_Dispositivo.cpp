// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tela_Dispositivo.h"

#include "Edicao_Parametros.h"
#include "Formularios_Modelo.h"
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
#include <utility>
#include <vector>
#include <QSlider>
#include <QTabWidget>
#include <QTextEdit>
#include <QVariant>

#include <algorithm>

// The colours match those Cores_Da_Linha gives the overview rows: normal white on black, alarm
// white on red, disabled grey on dark grey and not applicable black on light grey. The RVC failure
// style is yellow on black.
const QString ESTILO_NORMAL = QStringLiteral("color: rgb(255, 255, 255);\nbackground-color: rgb(0, 0, 0);");
const QString ESTILO_ALARME = QStringLiteral("color: rgb(255, 255, 255);\nbackground-color: rgb(255, 0, 0);");
const QString ESTILO_FALHA_RVC = QStringLiteral("color: rgb(255, 255, 0);\nbackground-color: rgb(0, 0, 0);");
const QString ESTILO_DESABILITADO = QStringLiteral("color: rgb(150, 150, 150);\nbackground-color: rgb(70, 70, 70);");
const QString ESTILO_NAO_APLICAVEL = QStringLiteral("color: rgb(0, 0, 0);\nbackground-color: rgb(210, 210, 210);");
// These paths are loaded through the window's loader in aplicaImagens, not taken from the working
// directory.
const QString Imagem_Led_ON = QStringLiteral("Imagem/led_on.png");
const QString Imagem_Led_OF = QStringLiteral("Imagem/led_of.png");

namespace {

// Builds a per-sensor control name, e.g. ("lineEdit_", "RVA", "_Temp_S", 2) gives
// lineEdit_RVA_Temp_S2.
QString sensor(const char *prefixo, const QString &code, const char *meio, int n)
{
    return QLatin1String(prefixo) + code + QLatin1String(meio) + QString::number(n);
}

using T = Controle_Parametro;
// localizaParametro casts the description's control kind straight to Controle_Parametro's kind.
// This check keeps the four kinds named here at the same values, so the cast reaches the right
// branch of the switch.
static_assert(static_cast<int>(T::Nao_Zero) == static_cast<int>(Tipo_Controle::Nao_Zero) &&
                  static_cast<int>(T::Bit) == static_cast<int>(Tipo_Controle::Bit) &&
                  static_cast<int>(T::Lista) == static_cast<int>(Tipo_Controle::Lista) &&
                  static_cast<int>(T::Decimal) == static_cast<int>(Tipo_Controle::Decimal),
              "a control kind of the description is the same kind here");

// Temperature setpoints carry the model's offset; hystereses never do.
bool eTemperatura(const QString &n)
{
    // The match is on the start of the parameter's stem, so every numbered ATA, DTA or TAR name
    // takes the model's offset.
    return n.startsWith(QLatin1String("ATA")) || n.startsWith(QLatin1String("DTA")) || n.startsWith(QLatin1String("TAR"));
}

} // namespace

Tela_Dispositivo::Tela_Dispositivo(const Modelo_Rele &model, Carregador_Imagem carregador, QWidget *parent)
    : QMainWindow(parent), model_(model), carregador_(std::move(carregador))
{
    // Without a loader, images are read from files by path.
    if (!carregador_)
        carregador_ = [](const QString &path) { return QPixmap(path); };
    // The forms by name; the model's description says which one its window is built from.
    const struct {
        const char *nome;
        std::function<void(Tela_Dispositivo &)> monta;
    } formularios[] = {
        {"Display_RVA_V1_1", [](Tela_Dispositivo &t) {
             t.rva_ = std::make_unique<Ui_Tela_Show_RVA>();
             t.rva_->setupUi(&t);
             Monta_Barra_Status_RVA(&t);
         }},
        {"Display_RVB_V1_1", [](Tela_Dispositivo &t) {
             t.rvb_ = std::make_unique<Ui_Tela_Show_RVB>();
             t.rvb_->setupUi(&t);
             Monta_Barra_Status_RVB(&t);
         }},
        {"Display_RVC_V1_0", [](Tela_Dispositivo &t) {
             t.rvc_ = std::make_unique<Ui_Show_RVC>();
             t.rvc_->setupUi(&t);
             Monta_Barra_Status_RVC(&t);
         }},
    };
    bool montado = false;
    // Each table entry whose name matches the model's form is built. With no match, the form the
    // model's own files registered is built. The lookup of controls, the images and the fonts come
    // afterwards, because they search the form's children.
    for (const auto &f : formularios)
        if (qstrcmp(f.nome, model.janela.formulario) == 0) {
            f.monta(*this);
            montado = true;
        }
    // Another model's window: the form its own files registered.
    if (!montado)
        Monta_Formulario_Modelo(model, Tipo_Formulario::Dispositivo, this);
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
    // These are the fields the refresh colours with style sheets: temperatures, maxima and the
    // status words.
    QVector<QLineEdit *> campos = c_.temperatura + c_.maxima;
    for (QLineEdit *e : c_.palavras)
        campos << e;
    for (QLineEdit *e : campos) {
        // Skips fields the form lacks (null) and fields with no parent to take a font from.
        if (!e || !e->parentWidget())
            continue;
        QFont f = e->parentWidget()->font();
        // Setting the family and size to their own values marks them as set in this font, which
        // makes it the field's own font rather than an inherited one.
        f.setFamily(f.family());
        f.setPointSizeF(f.pointSizeF());
        e->setFont(f);
    }
}

Tela_Dispositivo::~Tela_Dispositivo()
{
    // The parameter editor reads this window's controls from its handlers: it
    // goes first, so that the last signals of the fields being destroyed (a
    // spin box losing focus ends its editing) never reach it once this object
    // is only a QWidget.
    qDeleteAll(findChildren<Edicao_Parametros *>(QString(), Qt::FindDirectChildrenOnly));
}

void Tela_Dispositivo::localizaControles()
{
    const QString code = QString::fromLatin1(model_.code);
    const Nomes_Janela &nomes = model_.janela;
    // Every lookup returns null for a name the form lacks, so any later use of c_ has to allow for
    // null entries.
    const auto edit = [this](const QString &nome) { return findChild<QLineEdit *>(nome); };
    const auto label = [this](const QString &nome) { return findChild<QLabel *>(nome); };
    const auto action = [this](const char *nome) { return nome ? findChild<QAction *>(QLatin1String(nome)) : nullptr; };
    // A name the description leaves out is a control the window has not.
    const auto porNome = [this](const char *nome) -> QObject * {
        return nome ? findChild<QObject *>(QLatin1String(nome)) : nullptr;
    };

    c_.paginas = qobject_cast<QTabWidget *>(porNome(nomes.paginas));
    // Sensors are numbered from 1 in the names. The temperature, enable and simulation lists get
    // one entry per sensor even when a lookup fails, so index n-1 stays sensor n. The maxima are
    // looked up only when the model has a maximum field.
    for (int n = 1; n <= model_.sensors; ++n) {
        c_.temperatura << edit(sensor("lineEdit_", code, "_Temp_S", n));
        if (model_.campos.maxS1 >= 0)
            c_.maxima << edit(sensor("lineEdit_", code, "_Temp_Mx_S", n));
        c_.habilita << findChild<QCheckBox *>(sensor("checkBox_", code, "_Enable_S", n));
        const struct {
            Grupo_Led grupo;
            const char *nome;
        } grupos[] = {{Led_ATA, "_ATA_S"}, {Led_TRD, "_TRD_S"}, {Led_DTA, "_DTA_S"}, {Led_Falha, "_Fail_S"},
                      {Led_TAR, "_TAR_S"}, {Led_TAR1, "_TAR1_S"}, {Led_TAR2, "_TAR2_S"}};
        for (const auto &g : grupos) {
            // An LED is appended only when found, so a group's list holds just the LEDs the form
            // has, and a position in it need not be a sensor number.
            if (QLabel *l = label(sensor("Imagem_Led_", code, g.nome, n)))
                c_.leds[g.grupo] << l;
        }
        if (model_.simuladorNaJanela) {
            c_.simulaSensor << findChild<QCheckBox *>(sensor("checkBox_", code, "_S", n));
            c_.simulaSlider << findChild<QWidget *>(sensor("verticalSlider_", code, "_S", n));
        }
    }
    c_.ledForcada = label(QStringLiteral("Imagem_Led_") + code + QStringLiteral("_TAR_RESF"));
    c_.acaoVentilacao = action(nomes.ventilacao);

    // A control with repeticoes 0 or 1 yields one entry, and one with 3 yields three. Their order
    // in c_.parametros follows the description.
    for (std::size_t k = 0; k < model_.nControles; ++k) {
        const Controle_Modelo &cm = model_.controles[k];
        for (int i = 0; i < std::max(cm.repeticoes, 1); ++i)
            c_.parametros << localizaParametro(cm, i);
    }

    c_.acaoPlay = action(nomes.play);
    c_.botaoStart = qobject_cast<QPushButton *>(porNome(nomes.start));
    c_.acaoFechar = action(nomes.fechar);
    c_.acaoStatus = action(nomes.status);
    c_.acaoMapa = action(nomes.mapa);
    c_.acaoComunicacao = action(nomes.comunicacao);
    c_.acaoGrafico = action(nomes.grafico);
    c_.acaoSimulador = action(nomes.simulador);
    c_.acaoHomePage = action(nomes.homePage);
    c_.acaoSobre = action(nomes.sobre);
    c_.rede = qobject_cast<QLineEdit *>(porNome(nomes.rede));
    c_.gateway = qobject_cast<QLineEdit *>(porNome(nomes.gateway));
    c_.equipamento = qobject_cast<QLineEdit *>(porNome(nomes.equipamento));
    c_.seletor = qobject_cast<QComboBox *>(porNome(nomes.seletor));
    c_.estatistica = qobject_cast<QLineEdit *>(porNome(nomes.estatistica));

    // Text boxes and clear buttons are stored by type: index 0 read, 1 write, 2 error.
    if (model_.logComunicacao) {
        const char *tipos[] = {"Read", "Write", "Error"};
        for (int i = 0; i < 3; ++i) {
            c_.log[i] = findChild<QTextEdit *>(QStringLiteral("textEdit_Log_") + QLatin1String(tipos[i]));
            c_.limpaLog[i] = findChild<QPushButton *>(QStringLiteral("pushButton_Clear_Log_") + QLatin1String(tipos[i]));
        }
    }

    if (model_.painelFrente) {
        c_.display = findChild<QLCDNumber *>(QStringLiteral("Display_") + code);
        c_.displayDec = findChild<QLCDNumber *>(QStringLiteral("Display_") + code + QStringLiteral("_Dec"));
        c_.displaySen = findChild<QLCDNumber *>(QStringLiteral("Display_") + code + QStringLiteral("_Sen"));
        c_.ledFrenteATA = label(QStringLiteral("Imagem_Led_") + code + QStringLiteral("_ATA"));
        c_.ledFrenteDTA = label(QStringLiteral("Imagem_Led_") + code + QStringLiteral("_DTA"));
        c_.ledFrenteFalha = label(QStringLiteral("Imagem_Led_") + code + QStringLiteral("_Fail"));
        c_.ledFrenteTAR1 = label(QStringLiteral("Imagem_Led_") + code + QStringLiteral("_TAR1"));
        c_.ledFrenteTAR2 = label(QStringLiteral("Imagem_Led_") + code + QStringLiteral("_TAR2"));
        const char *palavras[] = {"ATA", "Pre_DTA", "DTA", "Falha", "TAR1", "TAR2"};
        // The status-word fields are filled in the order of the names above, so c_.palavras[0] is
        // ATA and c_.palavras[5] is TAR2.
        for (size_t i = 0; i < c_.palavras.size(); ++i)
            c_.palavras[i] = edit(QStringLiteral("lineEdit_") + code + QStringLiteral("_Status_") + QLatin1String(palavras[i]));
        c_.paginasLed = findChild<QTabWidget *>(QStringLiteral("tabWidget_Sinalizador"));
    }
    // Buttons are looked up only for models with one bit per cooling group. Group 1 goes to
    // resfGR1 and every later group to resfGR2; group 2 of RVC is pushButton_RVC_RESF_GR2.
    for (int g = 1; g <= model_.gruposResfriamento && model_.ventilacao == Ventilacao_Forcada::Bit_Por_Grupo; ++g)
        (g == 1 ? c_.resfGR1 : c_.resfGR2) =
            findChild<QPushButton *>(QStringLiteral("pushButton_%1_RESF_GR%2").arg(code).arg(g));
}

// The control of the k-th (0-based) repetition of a parameter control of the description.
Controle_Parametro Tela_Dispositivo::localizaParametro(const Controle_Modelo &cm, int k) const
{
    const QString code = QString::fromLatin1(model_.code);
    const auto acha = [this](const QString &nome) { return findChild<QObject *>(nome); };
    const T::Tipo tipo = static_cast<T::Tipo>(cm.tipo);
    // With repetitions, the description's name is an arg() pattern filled with k + 1, so the first
    // repetition gets 1. Without them the name is used as it is.
    const QString stem = cm.repeticoes > 0 ? QString::fromLatin1(cm.nome).arg(k + 1) : QString::fromLatin1(cm.nome);
    // A radio pair per sensor or relay reads one bit of a single word; a
    // setpoint per sensor has a slot of its own.
    Controle_Parametro cp{cm.pagina, tipo, tipo == T::Bit ? cm.slot : cm.slot + k};
    switch (tipo) {
    case T::Inteiro:
        cp.controle = qobject_cast<QWidget *>(acha(QStringLiteral("spinBox_") + code + '_' + stem));
        break;
    case T::Decimal:
        cp.controle = qobject_cast<QWidget *>(acha(QStringLiteral("doubleSpinBox_") + code + '_' + stem));
        // Temperature setpoints convert with the model's offset, while other decimals, such as
        // hystereses, use 0.
        cp.offset = eTemperatura(stem) ? model_.tempOffset : 0;
        break;
    case T::Lista:
        cp.controle = qobject_cast<QWidget *>(acha(QStringLiteral("comboBox_") + code + '_' + stem));
        break;
    case T::Bit:
        cp.bit = k;
        // Lor parameters name their pair Inversa and Normal; every other bit pair uses On and Off.
        if (stem.startsWith(QLatin1String("Lor"))) {
            cp.sim = findChild<QRadioButton *>(QStringLiteral("radioButton_") + code + '_' + stem + "_Inversa");
            cp.nao = findChild<QRadioButton *>(QStringLiteral("radioButton_") + code + '_' + stem + "_Normal");
        } else {
            cp.sim = findChild<QRadioButton *>(QStringLiteral("radioButton_") + code + '_' + stem + "_On");
            cp.nao = findChild<QRadioButton *>(QStringLiteral("radioButton_") + code + '_' + stem + "_Off");
        }
        break;
    case T::Nao_Zero:
        // RESF names its radios _ON and _Auto, and every other non-zero control uses _On and _Off.
        cp.sim = findChild<QRadioButton *>(QStringLiteral("radioButton_") + code + '_' + stem +
                                           (stem == QLatin1String("RESF") ? "_ON" : "_On"));
        cp.nao = findChild<QRadioButton *>(QStringLiteral("radioButton_") + code + '_' + stem +
                                           (stem == QLatin1String("RESF") ? "_Auto" : "_Off"));
        break;
    }
    return cp;
}

// The forms name their images relative to the working directory; the program
// may run where only its built-in copies exist, so they are applied again
// through the loader.
void Tela_Dispositivo::aplicaImagens()
{
    // The two pixmaps are kept so that Mostra_Led switches LEDs without reloading. Every label
    // named Imagem_Led_ starts off, whatever the form set.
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

    // Actions the form lacks are null here and are skipped below.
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
    // The play action shows the play image when unchecked and the stop image when checked, through
    // QIcon's Off and On states.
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

// A null field is ignored, so callers can pass controls the form lacks.
void Tela_Dispositivo::Mostra_Conexao(QLineEdit *campo, bool online)
{
    if (!campo)
        return;
    campo->setText(online ? TEXTO_ON_LINE : TEXTO_OFF_LINE);
    campo->setStyleSheet(online ? ESTILO_ON_LINE : ESTILO_OFF_LINE);
}

void Tela_Dispositivo::Mostra_Led(QLabel *led, bool aceso) const
{
    if (!led)
        return;
    // Setting the same pixmap again still repaints; skip unchanged LEDs.
    const QVariant antes = led->property("aceso");
    // The "aceso" property records the last state shown. The first call always sets the pixmap,
    // because the property is not yet valid.
    if (antes.isValid() && antes.toBool() == aceso)
        return;
    led->setProperty("aceso", aceso);
    led->setPixmap(aceso ? ledOn_ : ledOf_);
}
