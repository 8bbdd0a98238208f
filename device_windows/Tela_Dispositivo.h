// SPDX-License-Identifier: GPL-3.0-or-later
// The device window of one relay model, built from its form (RVA:
// Ui_Tela_Show_RVA, RVB: Ui_Tela_Show_RVB, RVC: Ui_Show_RVC) with its status
// bar. Besides the form it keeps one description of the widgets that the
// refresh and the commands use, looked up once by object name, so that the
// code over them is written once for the three models.
#pragma once

#include "Estilo_Conexao.h"
#include "Modelo_Rele.h"

#include <QMainWindow>
#include <QVector>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLCDNumber;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTextEdit;
class Ui_Tela_Show_RVA;
class Ui_Tela_Show_RVB;
class Ui_Show_RVC;

extern const QString ESTILO_NORMAL;     // temperature field: white on black
extern const QString ESTILO_ALARME;     // temperature field: white on red
extern const QString ESTILO_FALHA_RVC;  // RVC failed sensor: yellow on black
extern const QString ESTILO_DESABILITADO;   // disabled sensor's field: grey on dark grey
extern const QString ESTILO_NAO_APLICAVEL;  // a connection field that does not apply: black on light grey
extern const QString Imagem_Led_ON;     // "Imagem/led_on.png"
extern const QString Imagem_Led_OF;     // "Imagem/led_of.png"

// Loads an image by its path under Imagem (the program resolves built-in copies).
using Carregador_Imagem = std::function<QPixmap(const QString &path)>;

// LED groups, each driven by one status word.
enum Grupo_Led { Led_ATA, Led_TRD, Led_DTA, Led_Falha, Led_TAR, Led_TAR1, Led_TAR2, Total_Grupos_Led };

// A parameter control on one page of the parameter tab widget and the read
// slot it shows.
struct Controle_Parametro {
    enum Tipo {
        Inteiro,        // QSpinBox: the value
        Decimal,        // QDoubleSpinBox: (value - offset) / 10
        Lista,          // QComboBox: the item whose index is the value
        Bit,            // radio pair: bit set selects `sim`, clear selects `nao`
        Nao_Zero,       // radio pair: non-zero selects `sim`, zero selects `nao`
    };
    int pagina;
    Tipo tipo;
    int slot;
    QWidget *controle = nullptr;      // spin box or combo box
    QRadioButton *sim = nullptr;
    QRadioButton *nao = nullptr;
    int bit = 0;
    int offset = 0;
};

// The widgets of one window, by role. Absent roles stay null or empty.
struct Controles_Tela {
    QTabWidget *paginas = nullptr;         // tabWidget_Apresentacao_RVx, tabWidget_RVC_Indicao
    QVector<QLineEdit *> temperatura;      // lineEdit_RVx_Temp_Sn
    QVector<QLineEdit *> maxima;           // lineEdit_RVx_Temp_Mx_Sn (RVA, RVB)
    QVector<QCheckBox *> habilita;         // checkBox_RVx_Enable_Sn
    std::array<QVector<QLabel *>, Total_Grupos_Led> leds;
    QLabel *ledForcada = nullptr;          // Imagem_Led_RVB_TAR_RESF
    QAction *acaoVentilacao = nullptr;     // action_Ventilacao_RVB
    QVector<Controle_Parametro> parametros;

    // Commands.
    QAction *acaoPlay = nullptr;           // action_Play_RVA / _RVB
    QPushButton *botaoStart = nullptr;     // pushButtonStart_RVC
    QAction *acaoFechar = nullptr;
    QAction *acaoStatus = nullptr;
    QAction *acaoMapa = nullptr;
    QAction *acaoComunicacao = nullptr;
    QAction *acaoGrafico = nullptr;
    QAction *acaoSimulador = nullptr;
    QAction *acaoHomePage = nullptr;
    QAction *acaoSobre = nullptr;

    // Communication log (RVA, RVB): Read, Write, Error boxes and their Clear buttons.
    std::array<QTextEdit *, 3> log{};
    std::array<QPushButton *, 3> limpaLog{};

    // Status bar.
    QLineEdit *rede = nullptr;             // lineEdit_St_NetWork_RVx, lineEdit_Online_RVC
    QLineEdit *gateway = nullptr;
    QLineEdit *equipamento = nullptr;
    QComboBox *seletor = nullptr;          // comboBox_StatSuperRVx
    QLineEdit *estatistica = nullptr;      // lineEdit_Status_RVx

    // RVC front panel and status words.
    QLCDNumber *display = nullptr, *displayDec = nullptr, *displaySen = nullptr;
    QLabel *ledFrenteATA = nullptr, *ledFrenteDTA = nullptr, *ledFrenteFalha = nullptr,
           *ledFrenteTAR1 = nullptr, *ledFrenteTAR2 = nullptr;
    std::array<QLineEdit *, 6> palavras{};  // ATA, Pre_DTA, DTA, Falha, TAR1, TAR2
    QTabWidget *paginasLed = nullptr;      // tabWidget_Sinalizador
    QPushButton *resfGR1 = nullptr, *resfGR2 = nullptr;
    QVector<QCheckBox *> simulaSensor;     // checkBox_RVC_Sn
    QVector<QWidget *> simulaSlider;       // verticalSlider_RVC_Sn
};

class Tela_Dispositivo : public QMainWindow {
    Q_OBJECT
public:
    explicit Tela_Dispositivo(const Modelo_Rele &model, Carregador_Imagem carregador = {},
                              QWidget *parent = nullptr);
    ~Tela_Dispositivo() override;

    const Modelo_Rele &model() const { return model_; }
    const Controles_Tela &controles() const { return c_; }

    // The forms; only the one of this window's model is set.
    Ui_Tela_Show_RVA *App_RVA() const { return rva_.get(); }
    Ui_Tela_Show_RVB *App_RVB() const { return rvb_.get(); }
    Ui_Show_RVC *App_RVC() const { return rvc_.get(); }

    QAction *actionPlay() const { return c_.acaoPlay; }
    QPushButton *botaoStart() const { return c_.botaoStart; }
    QLineEdit *campoRede() const { return c_.rede; }

    // "On Line" in white on black or "Off Line" in white on red.
    static void Mostra_Conexao(QLineEdit *campo, bool online);
    void Mostra_Rede(bool online) { Mostra_Conexao(c_.rede, online); }
    // An LED label shows the on or off image.
    void Mostra_Led(QLabel *led, bool aceso) const;
    QPixmap imagem(const QString &path) const;

    // The window's controls are connected once, on its first opening.
    bool conectada = false;

private:
    void localizaControles();
    Controle_Parametro localizaParametro(const Controle_Modelo &cm, int k) const;
    void aplicaImagens();
    void fixaFontes();

    const Modelo_Rele &model_;
    Carregador_Imagem carregador_;
    std::unique_ptr<Ui_Tela_Show_RVA> rva_;
    std::unique_ptr<Ui_Tela_Show_RVB> rvb_;
    std::unique_ptr<Ui_Show_RVC> rvc_;
    Controles_Tela c_;
    QPixmap ledOn_, ledOf_;
};
