// SPDX-License-Identifier: GPL-3.0-or-later
#include "Firebase_Login.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace calvetra {

namespace {

// A relative path that Arquivo_Conta_Firebase joins to a directory.
const QString kArquivo = QStringLiteral("Conf/Firebase_Login.Conf");
const QString kOpcao = QStringLiteral("--configure-firebase-login");

// Standard input without echo while it is a terminal.
class SemEco {
public:
    SemEco()
    {
        // Echo is turned off only when standard input is a terminal and its settings could be
        // read.
        if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &antes_) == 0) {
            termios t = antes_;
            t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // ativo_ is true only if the change took effect, so the destructor restores only what
            // was changed.
            ativo_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0;
        }
    }
    ~SemEco()
    {
        if (ativo_) {
            ::tcsetattr(STDIN_FILENO, TCSANOW, &antes_);
            // Moves to a new line, since the Enter the user typed was not echoed.
            std::fputs("\n", stderr);
        }
    }

private:
    termios antes_{};
    bool ativo_ = false;
};

} // namespace

// Example: "/x" gives "/x/Conf/Firebase_Login.Conf".
QString Arquivo_Conta_Firebase(const QString &diretorio) { return QDir(diretorio).absoluteFilePath(kArquivo); }

std::optional<Conta_Firebase> Le_Conta_Firebase(const QString &diretorio)
{
    QFile f(Arquivo_Conta_Firebase(diretorio));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reads at most 64 KiB. Line one is the e-mail and is trimmed. Line two is the password and
    // keeps its spaces, losing only a trailing '\r' from a CRLF file.
    const QList<QByteArray> linhas = f.read(64 * 1024).split('\n');
    // A file with no newline at all ("a") gives a single piece. The file "a\n" gives two pieces,
    // but its empty password is refused below.
    if (linhas.size() < 2)
        return std::nullopt;
    Conta_Firebase c{QString::fromUtf8(linhas[0]).trimmed(), QString::fromUtf8(linhas[1])};
    if (c.senha.endsWith(QLatin1Char('\r')))
        c.senha.chop(1);
    if (c.email.isEmpty() || c.senha.isEmpty())
        return std::nullopt;
    return c;
}

bool Grava_Conta_Firebase(const QString &diretorio, const Conta_Firebase &conta, QString *erro)
{
    auto falha = [erro](const QString &porque) {
        if (erro)
            *erro = porque;
        return false;
    };
    // The e-mail is checked in trimmed form and the password is not trimmed, matching how
    // Le_Conta_Firebase reads them back.
    if (conta.email.trimmed().isEmpty() || conta.email.contains(QLatin1Char('\n')))
        return falha(QStringLiteral("e-mail inválido"));
    if (conta.senha.isEmpty() || conta.senha.contains(QLatin1Char('\n')))
        return falha(QStringLiteral("senha vazia ou com quebra de linha"));
    const QString caminho = Arquivo_Conta_Firebase(diretorio);
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        return falha(QStringLiteral("não foi possível criar %1").arg(caminho));
    // Owner only, before a byte of the password is written.
    if (::fchmod(f.handle(), S_IRUSR | S_IWUSR) != 0) {
        // Drops the temporary file, so the old account file stays as it is.
        f.cancelWriting();
        return falha(QStringLiteral("não foi possível restringir as permissões de %1").arg(caminho));
    }
    // Each value is written on its own line, the layout Le_Conta_Firebase expects.
    const QByteArray texto = conta.email.trimmed().toUtf8() + '\n' + conta.senha.toUtf8() + '\n';
    if (f.write(texto) != texto.size() || !f.commit())
        return falha(QStringLiteral("não foi possível gravar %1").arg(caminho));
    return true;
}

bool Apaga_Conta_Firebase(const QString &diretorio)
{
    const QString caminho = Arquivo_Conta_Firebase(diretorio);
    // True when the file was never there or has been removed.
    return !QFile::exists(caminho) || QFile::remove(caminho);
}

std::optional<int> Executa_Config_Login_Firebase(const QStringList &args)
{
    // nullopt means the option is absent and the caller goes on as usual. Otherwise the value is
    // an exit status: 2 for bad arguments, 1 if writing failed, 0 on success.
    const int i = args.indexOf(kOpcao);
    if (i < 0)
        return std::nullopt;
    // The next argument is taken as the e-mail. If there is none, or it starts with "--", the
    // e-mail counts as missing.
    if (i + 1 >= args.size() || args.at(i + 1).startsWith(QLatin1String("--"))) {
        std::fprintf(stderr, "Calvetra: %s precisa do e-mail da conta (a senha vem da entrada padrão)\n",
                     qPrintable(kOpcao));
        return 2;
    }
    const QString email = args.at(i + 1);
    // Index 0 is skipped. Only "--pasta-usuario" may appear besides the option and its e-mail:
    // ["prog", opt, "a@b", "--pasta-usuario"] passes, and an extra "x" gives 2.
    for (int k = 1; k < args.size(); ++k)
        if (k != i && k != i + 1 && args.at(k) != QLatin1String("--pasta-usuario")) {
            std::fprintf(stderr, "Calvetra: unknown option or unexpected argument with %s: %s\n", qPrintable(kOpcao),
                         qPrintable(args.at(k)));
            return 2;
        }
    if (::isatty(STDIN_FILENO))
        std::fprintf(stderr, "Senha da conta Firebase %s: ", qPrintable(email));
    std::string linha;
    {
        // Scoped so that echo comes back as soon as the line is read.
        SemEco semEco;
        std::getline(std::cin, linha);
    }
    if (!linha.empty() && linha.back() == '\r')
        linha.pop_back();
    QString erro;
    // Written under the current directory.
    if (!Grava_Conta_Firebase(QDir::currentPath(), Conta_Firebase{email, QString::fromStdString(linha)}, &erro)) {
        std::fprintf(stderr, "Calvetra: conta Firebase não gravada: %s\n", qPrintable(erro));
        return 1;
    }
    std::printf("Conta Firebase %s gravada em %s (somente o dono pode ler).\n", qPrintable(email), qPrintable(kArquivo));
    return 0;
}

QString Mensagem_Erro_Login(const QByteArray &corpo, long status)
{
    // A body that is not JSON gives an empty object, and so an empty code.
    const QJsonObject erro = QJsonDocument::fromJson(corpo).object().value(QStringLiteral("error")).toObject();
    // The code may carry a detail after " : " ("TOO_MANY_ATTEMPTS_TRY_LATER : ...").
    const QString codigo = erro.value(QStringLiteral("message")).toString().section(QLatin1Char(' '), 0, 0);
    const QString onde = QStringLiteral("nas configurações de comunicação (Firebase) ou com --configure-firebase-login");
    if (codigo == QLatin1String("EMAIL_NOT_FOUND"))
        return QStringLiteral("Firebase: e-mail não cadastrado no projeto; confira o e-mail da conta %1").arg(onde);
    if (codigo == QLatin1String("INVALID_PASSWORD"))
        return QStringLiteral("Firebase: senha incorreta; corrija a senha da conta %1").arg(onde);
    if (codigo == QLatin1String("INVALID_LOGIN_CREDENTIALS") || codigo == QLatin1String("INVALID_EMAIL"))
        return QStringLiteral("Firebase: e-mail ou senha incorretos; corrija a conta %1").arg(onde);
    if (codigo == QLatin1String("USER_DISABLED"))
        return QStringLiteral("Firebase: a conta está desativada; reative-a no console do Firebase (Authentication)");
    if (codigo == QLatin1String("PASSWORD_LOGIN_DISABLED") || codigo == QLatin1String("OPERATION_NOT_ALLOWED"))
        return QStringLiteral("Firebase: o projeto não permite entrar com e-mail e senha; ative o provedor "
                              "E-mail/senha no console do Firebase (Authentication)");
    if (codigo == QLatin1String("TOKEN_EXPIRED") || codigo == QLatin1String("INVALID_REFRESH_TOKEN") ||
        codigo == QLatin1String("USER_NOT_FOUND"))
        return QStringLiteral("Firebase: a sessão expirou e não foi renovada; o programa entra de novo com e-mail e senha");
    if (codigo == QLatin1String("TOO_MANY_ATTEMPTS_TRY_LATER"))
        return QStringLiteral("Firebase: tentativas demais, o Firebase bloqueou a conta por um tempo; o programa tenta de novo mais tarde");
    // Also matched on the message text, since a key problem may not start the code with "API_KEY".
    if (codigo.startsWith(QLatin1String("API_KEY")) || erro.value(QStringLiteral("message")).toString().contains(QLatin1String("API key")))
        return QStringLiteral("Firebase: chave de API recusada; confira a chave nas configurações de comunicação (Firebase)");
    // Any other code gives the status and at most 60 characters of the code, for example "(HTTP
    // 400, ABC)". With no code it gives "(HTTP 400)".
    return QStringLiteral("Firebase: não foi possível entrar com a conta (HTTP %1%2)")
        .arg(status)
        .arg(codigo.isEmpty() ? QString() : QStringLiteral(", ") + codigo.left(60));
}

} // namespace calvetra
