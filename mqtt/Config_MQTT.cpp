// SPDX-License-Identifier: GPL-3.0-or-later
#include "Config_MQTT.h"

#include "Arquivo_Texto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Used in the default prefix and client id; an empty host name gives "local".
QString nomeMaquina()
{
    const QString h = QHostInfo::localHostName();
    return h.isEmpty() ? QStringLiteral("local") : h;
}

// True only for "1", or for "sim" in any case; every other value, the empty one included, is
// false.
bool simNao(const QString &v) { return v == QLatin1String("1") || v.compare(QLatin1String("sim"), Qt::CaseInsensitive) == 0; }

} // namespace

QString Config_MQTT::prefixoEfetivo() const
{
    // Trailing slashes are cut, so "planta/linha1//" gives "planta/linha1"; a prefix made only of
    // slashes becomes empty and takes the default.
    QString p = prefixo.trimmed();
    while (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.isEmpty() ? QStringLiteral("calvetra/") + nomeMaquina() : p;
}

QString Config_MQTT::clientIdEfetivo() const
{
    // The trimmed id, or the default when the id is blank.
    return clientId.trimmed().isEmpty() ? QStringLiteral("calvetra-") + nomeMaquina() : clientId.trimmed();
}

QString Config_MQTT::describe() const
{
    // e.g. "broker:8883 (TLS)", or "broker:1883" without TLS.
    return QStringLiteral("%1:%2%3").arg(host).arg(porta).arg(tls ? QStringLiteral(" (TLS)") : QString());
}

QString Arquivo_Config_MQTT(const QString &pasta)
{
    // An empty pasta means the working directory at the time of the call.
    return QDir(pasta.isEmpty() ? QDir::currentPath() : pasta).filePath(QStringLiteral("Conf/MQTT.Conf"));
}

Config_MQTT Le_Texto_Config_MQTT(const QByteArray &texto)
{
    Config_MQTT c;
    // Kept apart from c.ativo because publishing also needs a host; it defaults to on.
    bool publicar = true;
    for (const QString &linha : Read_Config_Save(QString::fromUtf8(texto))) {
        const int igual = linha.indexOf(QLatin1Char('='));
        // Skips lines with no '=' and lines that start with '=' (no name).
        if (igual <= 0)
            continue;
        const QString nome = linha.left(igual).trimmed();
        // The password keeps its blanks: they may be part of it.
        const QString valor = nome == QLatin1String("senha") ? linha.mid(igual + 1) : linha.mid(igual + 1).trimmed();
        // When a name appears twice, its last value wins.
        if (nome == QLatin1String("publicar"))
            publicar = simNao(valor);
        else if (nome == QLatin1String("host"))
            c.host = valor;
        else if (nome == QLatin1String("porta")) {
            const std::optional<int> p = Converte_Inteiro(valor);
            // Only ports 1..65535 replace the default.
            if (p && *p > 0 && *p < 65536)
                c.porta = *p;
        } else if (nome == QLatin1String("tls"))
            c.tls = simNao(valor);
        else if (nome == QLatin1String("ca"))
            c.ca = valor;
        else if (nome == QLatin1String("certificado"))
            c.certificado = valor;
        else if (nome == QLatin1String("chave"))
            c.chave = valor;
        else if (nome == QLatin1String("usuario"))
            c.usuario = valor;
        else if (nome == QLatin1String("senha"))
            c.senha = valor;
        else if (nome == QLatin1String("client_id"))
            c.clientId = valor;
        else if (nome == QLatin1String("prefixo"))
            c.prefixo = valor;
        else if (nome == QLatin1String("fila_mb")) {
            const std::optional<double> mb = Converte_Real(valor);
            // Accepts at most 64 GiB; e.g. fila_mb=0.5 gives 524288 bytes.
            if (mb && *mb > 0 && *mb <= 64 * 1024)
                c.filaBytes = static_cast<qint64>(*mb * 1024 * 1024);
        } else if (nome == QLatin1String("fila_horas")) {
            const std::optional<double> h = Converte_Real(valor);
            // At most ten years; e.g. fila_horas=48 gives 172800 seconds.
            if (h && *h > 0 && *h <= 24 * 3650)
                c.filaIdade = *h * 3600;
        }
    }
    // So publicar=1 without a host still leaves publishing off.
    c.ativo = publicar && !c.host.isEmpty();
    return c;
}

Config_MQTT Le_Config_MQTT(const QString &arquivo)
{
    QFile f(arquivo);
    // A file over the size limit counts as unreadable and gives the defaults, with publishing off.
    if (!f.open(QIODevice::ReadOnly) || f.size() > TAMANHO_MAXIMO_ARQUIVO)
        return {};
    return Le_Texto_Config_MQTT(f.readAll());
}

QByteArray Texto_Config_MQTT(const Config_MQTT &c)
{
    const QString fim = QString::fromLatin1(FIM_DE_LINHA);
    QString t;
    const auto linha = [&](const char *nome, const QString &valor) { t += QLatin1String(nome) + QLatin1Char('=') + valor + fim; };
    // ativo is written as publicar, so settings with an empty host come back with publicar=0.
    linha("publicar", c.ativo ? QStringLiteral("1") : QStringLiteral("0"));
    linha("host", c.host);
    linha("porta", QString::number(c.porta));
    linha("tls", c.tls ? QStringLiteral("1") : QStringLiteral("0"));
    linha("ca", c.ca);
    linha("certificado", c.certificado);
    linha("chave", c.chave);
    linha("usuario", c.usuario);
    linha("senha", c.senha);
    linha("client_id", c.clientId);
    linha("prefixo", c.prefixo);
    // The queue limits go back as megabytes and hours, the units Le_Texto_Config_MQTT reads.
    linha("fila_mb", Texto_Real(static_cast<double>(c.filaBytes) / (1024.0 * 1024.0), Forma_Real::Geral));
    linha("fila_horas", Texto_Real(c.filaIdade / 3600.0, Forma_Real::Geral));
    return t.toUtf8();
}

bool Grava_Config_MQTT(const QString &arquivo, const Config_MQTT &c, QString *porque)
{
    // Reads errno at the moment it is called, so each path sets errno to the error it reports
    // before calling it.
    const auto falha = [porque](const QString &oque) {
        if (porque)
            *porque = QStringLiteral("%1 (%2)").arg(oque, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    };
    const QString dir = QFileInfo(arquivo).absolutePath();
    if (!QDir().mkpath(dir))
        return falha(QStringLiteral("o diretório %1 não pode ser criado").arg(dir));
    // The temporary file is private from its first byte: the password never
    // sits in a file others may read, not even for a moment.
    const QByteArray tmp = QFile::encodeName(arquivo + QStringLiteral(".tmp"));
    ::unlink(tmp.constData());
    // A leftover temporary file is removed first so that O_EXCL can create a fresh one; O_EXCL
    // refuses to open any existing file or link.
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return falha(QStringLiteral("não abre"));
    const QByteArray texto = Texto_Config_MQTT(c);
    const char *p = texto.constData();
    std::size_t falta = static_cast<std::size_t>(texto.size());
    // open's mode is reduced by the umask, and fchmod sets it to exactly 0600.
    bool ok = ::fchmod(fd, 0600) == 0;
    while (ok && falta > 0) {
        const ssize_t n = ::write(fd, p, falta);
        // A write interrupted by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that writes nothing is reported as a full disk, so the message has an error
            // to show.
            if (n == 0)
                errno = ENOSPC;
            ok = false;
            break;
        }
        p += n;
        falta -= static_cast<std::size_t>(n);
    }
    // The data reaches the disk before the rename makes it the configuration file.
    ok = ok && ::fsync(fd) == 0;
    // close may change errno, so the write or fsync error is kept for the message.
    const int e = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmp.constData(), QFile::encodeName(arquivo).constData()) == 0)
        return true;
    // After a failed rename, errno comes from rename; otherwise it is the saved write error.
    const int e2 = ok ? errno : e;
    ::unlink(tmp.constData());
    // Restored because unlink may overwrite errno.
    errno = e2;
    return falha(QStringLiteral("falha de escrita"));
}
