// SPDX-License-Identifier: GPL-3.0-or-later
// A real mosquitto broker on a free loopback port for the MQTT tests, and
// mosquitto_sub as the independent client. Each is stopped by its process id.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

inline QString Executavel_Mosquitto(const QString &nome)
{
    const QString p = QStandardPaths::findExecutable(nome);
    return p.isEmpty() ? QStandardPaths::findExecutable(nome, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")})
                       : p;
}

inline int Porta_Livre()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Waits for a condition, looking every 20 ms, at most `segundos`.
inline bool Espera(const std::function<bool()> &cond, double segundos = 15.0)
{
    const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(segundos * 1000));
    while (std::chrono::steady_clock::now() < fim) {
        if (cond())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return cond();
}

// Starts a program with its output to a file; returns its pid (0: failed).
inline pid_t Inicia_Processo(const QString &exe, const QStringList &args, const QString &saida)
{
    std::vector<QByteArray> bytes;
    bytes.push_back(QFile::encodeName(exe));
    for (const QString &a : args)
        bytes.push_back(a.toUtf8());
    const QByteArray arquivo = QFile::encodeName(saida);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char *> argv;
        for (QByteArray &b : bytes)
            argv.push_back(b.data());
        argv.push_back(nullptr);
        const int fd = ::open(arquivo.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid > 0 ? pid : 0;
}

inline void Para_Processo(pid_t &pid, int sinal = SIGTERM)
{
    if (pid <= 0)
        return;
    ::kill(pid, sinal);
    int st = 0;
    ::waitpid(pid, &st, 0);
    pid = 0;
}

class BrokerTeste {
public:
    // `extra`: lines added to the listener's configuration (TLS, passwords).
    BrokerTeste(const QString &pasta, const QStringList &extra = {}, int porta = 0)
        : pasta_(pasta), porta_(porta ? porta : Porta_Livre()), extra_(extra)
    {
    }
    ~BrokerTeste() { para(); }

    bool inicia()
    {
        QDir().mkpath(pasta_);
        QFile conf(pasta_ + QStringLiteral("/mosquitto.conf"));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        QStringList linhas = {QStringLiteral("listener %1 127.0.0.1").arg(porta_), QStringLiteral("persistence true"),
                              QStringLiteral("persistence_location %1/").arg(pasta_)};
        // Started as root, mosquitto would turn into the user "mosquitto", who
        // cannot reach a private temporary folder: it stays who started it.
        if (::getuid() == 0)
            linhas << QStringLiteral("user root");
        if (!extra_.join(QString()).contains(QLatin1String("allow_anonymous")))
            linhas << QStringLiteral("allow_anonymous true");
        linhas += extra_;
        conf.write((linhas.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        conf.close();
        pid_ = Inicia_Processo(Executavel_Mosquitto(QStringLiteral("mosquitto")),
                               {QStringLiteral("-c"), conf.fileName()}, pasta_ + QStringLiteral("/mosquitto.log"));
        return pid_ > 0 && Espera([this] {
                   QTcpSocket s;
                   s.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(porta_));
                   return s.waitForConnected(200);
               }, 10);
    }
    // SIGTERM: the broker saves its sessions and queued messages, as a restart
    // would; SIGKILL: it dies.
    void para(int sinal = SIGTERM) { Para_Processo(pid_, sinal); }
    // SIGSTOP: a broker that takes bytes into its socket and answers nothing.
    void congela() { ::kill(pid_, SIGSTOP); }
    int porta() const { return porta_; }

private:
    QString pasta_;
    int porta_;
    QStringList extra_;
    pid_t pid_ = 0;
};

// mosquitto_sub as an independent subscriber: every message is one line
// "topic payload" in a file. With an id it keeps a persistent session.
class AssinanteTeste {
public:
    AssinanteTeste(const QString &arquivo, int porta, const QString &topico, const QString &id = QString(),
                   const QStringList &extra = {})
        : arquivo_(arquivo)
    {
        QStringList args = {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(porta),
                            QStringLiteral("-t"), topico, QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-v")};
        if (!id.isEmpty())
            args << QStringLiteral("-c") << QStringLiteral("-i") << id;
        args += extra;
        pid_ = Inicia_Processo(Executavel_Mosquitto(QStringLiteral("mosquitto_sub")), args, arquivo_);
    }
    ~AssinanteTeste() { para(); }
    void para() { Para_Processo(pid_); }

    // The whole lines received so far.
    QStringList linhas() const
    {
        QFile f(arquivo_);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList r;
        for (const QByteArray &l : f.readAll().split('\n'))
            if (!l.isEmpty())
                r << QString::fromUtf8(l);
        return r;
    }

private:
    QString arquivo_;
    pid_t pid_ = 0;
};

// Publishes probes on `topico` with mosquitto_pub until the subscriber shows
// one: from then on it receives everything published.
inline bool Assinante_Pronto(int porta, const QString &topico, const AssinanteTeste &a, const QString &pasta)
{
    const QString pub = Executavel_Mosquitto(QStringLiteral("mosquitto_pub"));
    return Espera([&] {
        pid_t p = Inicia_Processo(pub, {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                        QString::number(porta), QStringLiteral("-t"), topico, QStringLiteral("-m"),
                                        QStringLiteral("sonda")},
                                  pasta + QStringLiteral("/mosquitto_pub.log"));
        int st = 0;
        if (p > 0)
            ::waitpid(p, &st, 0);
        return Espera([&] { return a.linhas().join(QLatin1Char('\n')).contains(QLatin1String("sonda")); }, 0.3);
    }, 15);
}
