// SPDX-License-Identifier: GPL-3.0-or-later
// Firebase_Login: the optional sign-in of the Firebase road with an e-mail
// and password account of Firebase Authentication, over its documented REST
// interface (accounts:signInWithPassword, and the secure token service to
// refresh the ID token), with the project's API key.
//
// The account lives in "Conf/Firebase_Login.Conf" (two lines: e-mail, then
// password), a file of its own readable only by its owner (0600), never in
// Config.Conf. No account file: no sign-in, the road works as before. The
// password and the tokens are never printed, logged or put in an error text.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace calvetra {

struct Conta_Firebase {
    QString email;
    QString senha;
};

// "Conf/Firebase_Login.Conf" under `diretorio`.
QString Arquivo_Conta_Firebase(const QString &diretorio);
// The account of the file, or none (no file, or not two non-empty lines).
std::optional<Conta_Firebase> Le_Conta_Firebase(const QString &diretorio);
// Writes the file whole, mode 0600; false with why in `erro`.
bool Grava_Conta_Firebase(const QString &diretorio, const Conta_Firebase &conta, QString *erro = nullptr);
// Removes the account (sign-in off).
bool Apaga_Conta_Firebase(const QString &diretorio);

// "Calvetra --configure-firebase-login EMAIL": the password from standard
// input (one line), the account file written in the working directory.
// None when `args` does not ask for it; otherwise the exit status.
std::optional<int> Executa_Config_Login_Firebase(const QStringList &args);

// The answer of the sign-in service to a failed request: the Portuguese text
// for the operator, naming what to fix ("error": {"message": CODE}).
QString Mensagem_Erro_Login(const QByteArray &corpo, long status);

} // namespace calvetra
