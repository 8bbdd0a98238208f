// SPDX-License-Identifier: GPL-3.0-or-later
#include "Programa_Rele.h"

#include "Clock.h"
#include "Comunicacao.h"
#include "Firebase_Rest.h"
#include "Idioma.h"
#include "Linha_Comando.h"
#include "Modelos.h"
#include "Pasta_Usuario.h"
#include "Tela_Dispositivo.h"
#include "application.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStatusBar>

#include <cstdio>

namespace {

// The update's progress traces on standard output.
void traco(const char *texto)
{
    // The flush makes each trace appear at once, even when standard output is a pipe or the
    // process is replaced on restart.
    std::printf("%s\n", texto);
    std::fflush(stdout);
}

} // namespace

ClientConfig Configuracao_Atualizacao(const Modelo_Rele &m, const Ajustes_Atualizacao &ajustes,
                                      const QStringList &argumentos)
{
    ClientConfig c;
    c.PUBLIC_KEY = ajustes.chave;
    c.APP_NAME = QString::fromUtf8(m.programa.nome);
    c.CA_FILE = ajustes.ca;
    QString servidor = ajustes.servidor;
    // Trailing slashes are removed before the model's folder is appended; an empty server gives no
    // update URL at all.
    while (servidor.endsWith(QLatin1Char('/')))
        servidor.chop(1);
    if (!servidor.isEmpty())
        c.UPDATE_URLS << servidor + QString::fromUtf8(m.programa.pastaAtualizacao);
    c.PROGRAM = c.APP_NAME;
    // Dropping the program path keeps the same arguments for the restarted program.
    c.ARGUMENTS = argumentos.mid(1);
    return c;
}

QString Verifica_Atualizacao(const Modelo_Rele &m, Cliente_Atualizacao &cliente, bool seAtualiza,
                             const Pergunta_Atualizacao &pergunta)
{
    const QString nome = QString::fromUtf8(m.programa.nome);
    const QString versao = QString::fromUtf8(m.programa.versao);
    // No offer means either no newer version or a failed check; falha() tells the two apart.
    const auto u = cliente.update_check(nome, versao, CANAL_ATUALIZACAO);
    if (!u) {
        if (cliente.falha() == Falha_Atualizacao::Nenhuma)
            return QStringLiteral("%1 %2 é a versão mais recente").arg(nome, versao);
        return QStringLiteral("Atualização não verificada: %1").arg(cliente.descricaoFalha());
    }
    // A copy that cannot replace its files only reports the newer version and asks nothing.
    if (!seAtualiza)
        return QStringLiteral("A versão %1 está disponível; esta cópia (pasta de compilação ou sem permissão de "
                              "escrita) não se atualiza sozinha")
            .arg(u->versaoNova);

    // The model's question text takes two arguments: the current version, then the new one.
    const QString texto = QString::fromUtf8(m.programa.textoPergunta)
                              .arg(Cliente_Atualizacao::version_to_string(u->versaoAtual), u->versaoNova);
    if (!pergunta(QString::fromUtf8(m.programa.tituloPergunta), texto))
        return QStringLiteral("Atualização para a versão %1 recusada; continua a versão %2").arg(u->versaoNova, versao);

    // The download and extract steps share one copy of the offer, while u stays for the messages.
    Atualizacao_Disponivel baixada = *u;
    if (!cliente.download(baixada)) {
        traco("erro downloaded");
        return QStringLiteral("Atualização para a versão %1 não baixada: %2").arg(u->versaoNova, cliente.descricaoFalha());
    }
    traco("downloaded ok");
    if (!cliente.extract(baixada)) {
        traco("erro extract");
        return QStringLiteral("Atualização para a versão %1 não instalada: %2").arg(u->versaoNova, cliente.descricaoFalha());
    }
    traco("extract ok");
    // Restarting replaces this process; coming back means the new program could not start.
    if (!cliente.restart())
        return QStringLiteral("A versão %1 foi instalada mas não iniciou (%2); reinicie o programa")
            .arg(u->versaoNova, cliente.descricaoFalha());
    return QStringLiteral("Versão %1 instalada").arg(u->versaoNova);
}

bool Pergunta_Sim_Nao(const QString &titulo, const QString &texto)
{
    QMessageBox box(QMessageBox::Question, titulo, texto, QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    // Any answer other than No counts as yes, and Yes is the default button.
    return box.exec() != QMessageBox::No;
}

void Abre_Janela_Programa(VisualizerApp &app, const Modelo_Rele &m, const QString &aviso)
{
    app.show_Tela_Scan_Modelo(m.device);
    // The update result stays in the window's status bar for 30 seconds.
    if (!aviso.isEmpty())
        app.telaDe(m.device)->statusBar()->showMessage(aviso, 30000);
}

int Executa_Programa_Rele(int argc, char *argv[], int device)
{
    // Both are set up before any thread starts.
    calvetra::installTimeScaleFromEnvironment();
    calvetra::Prepara_Curl();   // before any thread starts, as in Calvetra's main
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const Modelo_Rele &m = modeloRele(device);
    // The line is read before anything needs a display (see Calvetra's main).
    const Linha_Comando linha = Le_Linha_Comando(args, Programa_Linha::Rele);
    // A non-negative answer means the command line was fully handled, and that value is the exit
    // code.
    const int resposta = Responde_Linha_Comando(linha, Programa_Linha::Rele, QString::fromUtf8(m.programa.nome));
    if (resposta >= 0)
        return resposta;
    // The result is not needed here: on failure a line is already on standard error and the
    // program works in its start directory.
    Aplica_Pasta_Usuario(args);

    Inicializa_Modelos();
    // Comunicacao takes the working directory, so it is built after the per-user directory may
    // have become it.
    Comunicacao com(QDir::currentPath());

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(m.programa.nome));
    QApplication::setApplicationVersion(QString::fromUtf8(m.programa.versao));
    QApplication::setOrganizationName(QStringLiteral("Vellomar"));
    Instala_Idioma_Portugues(app);

    QString aviso;
    {
        // The update client lives only in this block, so it is gone before the window opens.
        Cliente_Atualizacao cliente(Configuracao_Atualizacao(m, Le_Ajustes_Atualizacao(), args));
        aviso = Verifica_Atualizacao(m, cliente, Programa_Se_Atualiza(), Pergunta_Sim_Nao);
    }
    // The update result also goes to standard error, for runs without a window in view.
    std::fprintf(stderr, "%s\n", qPrintable(aviso));

    int rc = 0;
    {
        VisualizerApp visualizer(com);
        // The scan is shut down when the event loop is about to end, while the visualizer still
        // exists.
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &visualizer, [&visualizer] { visualizer.scan.shutdown(); });
        Abre_Janela_Programa(visualizer, m, aviso);
        // Only this program's device is passed to the window options of the command line.
        Aplica_Linha_Janelas(visualizer, linha, {device}, false);
        // The visualizer's block ends before the QApplication, so its windows are destroyed first.
        rc = app.exec();
    }
    return rc;
}
