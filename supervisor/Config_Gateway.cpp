// SPDX-License-Identifier: GPL-3.0-or-later
#include "Config_Gateway.h"

#include "Defaut_Setup.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QSaveFile>

#include <mutex>

const QString COM_Gateway = QStringLiteral("COM_Gateway");
const QString ARQUIVO_GATEWAY = QStringLiteral("Gateway.Conf");

namespace {

// Keys are compared exactly, case included; only the values are lower-cased before they are
// compared.
const QByteArray kGateway = "Gateway";
const QByteArray kBloco = "Leitura_Bloco";

// Guards g_atual, the settings in force that Atual copies out and Define replaces, from any
// thread.
std::mutex g_mutex;
Config_Gateway g_atual;

} // namespace

Config_Gateway Config_Gateway::De_Texto(const QByteArray &texto, QString *erro)
{
    Config_Gateway c;
    // Counts every line, blank and comment lines too, so the number put in `erro` is the line's
    // number in the file, counting from 1.
    int numero = 0;
    const auto falha = [&](const QString &porque) {
        // Only the first failure is kept, and only when the caller passed an empty string.
        if (erro && erro->isEmpty())
            *erro = QStringLiteral("linha %1: %2").arg(numero).arg(porque);
    };
    for (QByteArray linha : texto.split('\n')) {
        ++numero;
        const int comentario = linha.indexOf('#');
        if (comentario >= 0)
            linha.truncate(comentario);
        linha = linha.trimmed();
        if (linha.isEmpty())
            continue;
        const int igual = linha.indexOf('=');
        // No '=' (-1) or an empty key ('=' at 0) makes the line unusable, and the settings keep
        // their values.
        if (igual <= 0) {
            falha(QStringLiteral("'chave=valor' esperado"));
            continue;
        }
        const QByteArray chave = linha.left(igual).trimmed();
        const QByteArray valor = linha.mid(igual + 1).trimmed().toLower();
        if (chave == kGateway) {
            // Values are lower-cased, so "Espelho" and "TRANSPARENTE" are accepted. A key not
            // matched here is passed over without an error.
            if (valor == "transparente" || valor == "espelho")
                c.transparente = valor == "transparente";
            else
                falha(QStringLiteral("Gateway é transparente ou espelho"));
        } else if (chave == kBloco) {
            if (valor == "1" || valor == "0")
                c.leituraEmBloco = valor == "1";
            else
                falha(QStringLiteral("Leitura_Bloco é 1 ou 0"));
        }
    }
    return c;
}

QByteArray Config_Gateway::Texto() const
{
    // Writes both keys with their comments, in the form De_Texto reads back to the same two
    // settings.
    return QByteArray("# Estrada Modbus TCP e leitura dos relés (Calvetra)\n")
           + "# Gateway: transparente (unidade = endereço do relé) ou espelho (registros 0..99)\n" + kGateway + "="
           + (transparente ? "transparente" : "espelho") + "\n"
           + "# Leitura_Bloco: 1 lê os registros de cada relé em blocos; 0 um registro por pedido\n" + kBloco
           + "=" + (leituraEmBloco ? "1" : "0") + "\n";
}

QString Config_Gateway::Arquivo(const QString &dir)
{
    return QDir(dir).filePath(DIR_CONF + QLatin1Char('/') + ARQUIVO_GATEWAY);
}

Config_Gateway Config_Gateway::Le(const QString &dir, QString *erro)
{
    QFile f(Arquivo(dir));
    // A missing file is not an error: the built-in settings are returned and `erro` is left
    // untouched.
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly)) {
        if (erro)
            *erro = QStringLiteral("%1: %2").arg(f.fileName(), f.errorString());
        return {};
    }
    QString porque;
    // At most 64 KiB is read; text past that is never parsed.
    const Config_Gateway c = De_Texto(f.read(64 * 1024), &porque);
    if (erro && !porque.isEmpty())
        *erro = QStringLiteral("%1: %2").arg(f.fileName(), porque);
    return c;
}

bool Config_Gateway::Grava(const QString &dir) const
{
    if (!QDir(dir).mkpath(DIR_CONF))
        return false;
    QSaveFile f(Arquivo(dir));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray t = Texto();
    // QSaveFile replaces the file only on commit. A short write skips the commit, so the old file
    // stays as it was.
    return f.write(t) == t.size() && f.commit();
}

Config_Gateway Config_Gateway::Atual()
{
    std::lock_guard<std::mutex> g(g_mutex);
    return g_atual;
}

void Config_Gateway::Define(const Config_Gateway &c)
{
    std::lock_guard<std::mutex> g(g_mutex);
    g_atual = c;
}

// True for RS-485 and the transparent gateway; COM_TCP (mirror gateway) and COM_Firebase give
// false.
bool Via_Numeros_Proprios(const QString &via) { return via == COM_RS485 || via == COM_Gateway; }

QString Via_Leitura(const Config_Comunicacao &config)
{
    const QString via = config.Get_SerialEnable();
    // Example: selector COM_TCP with a transparent gateway in force gives COM_Gateway; COM_RS485
    // and COM_Firebase pass through unchanged.
    return via == COM_TCP && Config_Gateway::Atual().transparente ? COM_Gateway : via;
}
