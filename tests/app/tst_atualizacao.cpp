// SPDX-License-Identifier: GPL-3.0-or-later
// The update client against a local HTTPS server with a certificate and
// signing keys made for each test: what is installed, what is refused, and
// that a refusal or a dead server leaves the installed files as they were.
#include "Cliente_Atualizacao.h"
#include "Clock.h"
#include "Manifesto_Atualizacao.h"
#include "Pacote_Tar.h"
#include "Programa_Rele.h"
#include "TestSupport.h"
#include "Versao_Programa.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <memory>

// Readable failure messages.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Every name in a folder, hidden ones included, in byte order.
QStringList conteudo(const QString &pasta)
{
    // Hidden entries are listed so leftover staging or backup items would show; sorting makes the
    // result comparable with a fixed expected list.
    QStringList r = QDir(pasta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    std::sort(r.begin(), r.end());
    return r;
}

// ---------------------------------------------------------------- small tar writer
struct EntradaTar {
    // The defaults describe a plain file: type '0', mode 0644, no link target.
    EntradaTar(QByteArray n, QByteArray d = {}, char t = '0', int m = 0644, QByteArray a = {})
        : nome(std::move(n)), dados(std::move(d)), tipo(t), modo(m), alvo(std::move(a))
    {
    }
    QByteArray nome;
    QByteArray dados;
    char tipo;                // '0' file, '5' folder, '1' hard link, '2' symbolic link, others
    int modo;
    QByteArray alvo;          // of a link
};

// Writes v as n-1 zero-padded octal digits plus the closing NUL, filling the field exactly; mode
// 0644 in an 8-byte field becomes "0000644".
void octal(char *p, int n, qint64 v)
{
    std::snprintf(p, static_cast<size_t>(n), "%0*llo", n - 1, static_cast<unsigned long long>(v));
}

// Builds a ustar archive in memory: one 512-byte header per entry, data blocks only for regular
// files, then two zero blocks of 512 as the end marker.
QByteArray tar(const QVector<EntradaTar> &entradas)
{
    QByteArray out;
    for (const EntradaTar &e : entradas) {
        char h[512];
        std::memset(h, 0, sizeof h);
        // Name and link target are cut at 100 bytes, the size of those header fields.
        std::memcpy(h, e.nome.constData(), static_cast<size_t>(std::min(100, static_cast<int>(e.nome.size()))));
        octal(h + 100, 8, e.modo);
        octal(h + 108, 8, 0);
        octal(h + 116, 8, 0);
        // Only a regular file carries data, so every other type has size 0 and no data blocks
        // follow its header.
        octal(h + 124, 12, e.tipo == '0' ? e.dados.size() : 0);
        octal(h + 136, 12, 1700000000);
        h[156] = e.tipo;
        std::memcpy(h + 157, e.alvo.constData(), static_cast<size_t>(std::min(100, static_cast<int>(e.alvo.size()))));
        std::memcpy(h + 257, "ustar", 6);
        std::memcpy(h + 263, "00", 2);
        // The checksum is the byte sum of the header taken while its own 8 bytes are spaces; it is
        // then written as six octal digits and a NUL, leaving the field's last byte a space.
        std::memset(h + 148, ' ', 8);
        unsigned soma = 0;
        for (unsigned char c : h)
            soma += c;
        std::snprintf(h + 148, 8, "%06o", soma);
        out.append(h, 512);
        if (e.tipo == '0') {
            out += e.dados;
            // Pads the data to a whole block: 700 bytes give 700 % 512 = 188, so 324 zero bytes
            // follow; a multiple of 512 gives (512 - 0) % 512 = 0, so no padding.
            out += QByteArray((512 - e.dados.size() % 512) % 512, '\0');
        }
    }
    out += QByteArray(1024, '\0');
    return out;
}

// Base64 without '=' padding, the form the client takes a key in: 32 key bytes become 43
// characters.
QString base64SemPreenchimento(const unsigned char *p, size_t n)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(p), static_cast<int>(n))
                                   .toBase64(QByteArray::OmitTrailingEquals));
}

// A fresh Ed25519 key pair from libsodium for each fixture; publica gives the public half as the
// client expects it, assina a detached 64-byte signature.
struct Chaves {
    unsigned char pub[crypto_sign_PUBLICKEYBYTES];
    unsigned char sec[crypto_sign_SECRETKEYBYTES];
    Chaves() { crypto_sign_keypair(pub, sec); }
    QString publica() const { return base64SemPreenchimento(pub, sizeof pub); }
    QByteArray assina(const QByteArray &mensagem) const
    {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char *>(mensagem.constData()),
                             static_cast<unsigned long long>(mensagem.size()), sec);
        return QByteArray(reinterpret_cast<const char *>(sig), sizeof sig);
    }
};

// Empty when the file cannot be opened, so a missing file never compares equal to program bytes.
QByteArray le(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void grava(const QString &caminho, const QByteArray &dados)
{
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    // ASSERT_TRUE inside a void helper ends only the helper when it fails; the calling test goes
    // on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

// The program's name as published, installed and restarted.
const QString APP = QStringLiteral("Rele_RVA");
const QString CANAL = QStringLiteral("stable");
const QByteArray PROGRAMA_NOVO = QByteArrayLiteral("#!/bin/sh\necho nova\n");
const QByteArray PROGRAMA_VELHO = QByteArrayLiteral("#!/bin/sh\necho velha\n");

// ---------------------------------------------------------------- the fixture
class Atualizacao : public ::testing::Test {
protected:
    // Everything one test touches lives under raiz_: the served site, the installation, the
    // certificate and its key, all removed with the fixture.
    QTemporaryDir raiz_;
    QString site_, instalacao_, cert_;
    Chaves chaves_;
    std::unique_ptr<QProcess> servidor_;
    int porta_ = 0;
    QStringList reinicios_;

    void SetUp() override
    {
        // A negative result from sodium_init means libsodium cannot be used, so no key or
        // signature step would mean anything.
        ASSERT_GE(sodium_init(), 0);
        ASSERT_TRUE(raiz_.isValid());
        site_ = raiz_.path() + QStringLiteral("/site");
        instalacao_ = raiz_.path() + QStringLiteral("/instalado");
        QDir().mkpath(site_ + QStringLiteral("/oficial/stable"));
        QDir().mkpath(instalacao_);
        // The installation starts with only the old program in it, the state instalacaoIntacta
        // checks for.
        grava(instalacao_ + QStringLiteral("/Rele_RVA"), PROGRAMA_VELHO);

        cert_ = raiz_.path() + QStringLiteral("/cert.pem");
        const QString chave = raiz_.path() + QStringLiteral("/key.pem");
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"),
                       QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), chave,
                       QStringLiteral("-out"), cert_});
        ASSERT_TRUE(openssl.waitForFinished(20000));
        ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();

        servidor_ = std::make_unique<QProcess>();
        // The Python server gets the site folder, the certificate and the key, and announces its
        // port on stdout as "PORT n"; lines are read until that one comes or 10 s pass with no
        // output.
        servidor_->start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(SERVIDOR_ATUALIZACAO), site_, cert_, chave});
        ASSERT_TRUE(servidor_->waitForStarted(5000));
        while (porta_ == 0 && servidor_->waitForReadyRead(10000)) {
            const QByteArray linha = servidor_->readLine().trimmed();
            if (linha.startsWith("PORT "))
                porta_ = linha.mid(5).toInt();
        }
        // porta_ stays 0 when no port was announced, and the server's error output is shown with
        // the failure.
        ASSERT_GT(porta_, 0) << servidor_->readAllStandardError().toStdString();
    }

    void TearDown() override
    {
        // The server is killed, not asked to stop, and waited for, so each test starts with a new
        // one.
        if (servidor_) {
            servidor_->kill();
            servidor_->waitForFinished(5000);
        }
    }

    QString url(const QString &pasta = QStringLiteral("oficial")) const
    {
        // The address ends in a slash; the default folder "oficial" matches where publica writes.
        return QStringLiteral("https://127.0.0.1:%1/%2/").arg(porta_).arg(pasta);
    }

    ClientConfig config(const QString &chave) const
    {
        // Short limits keep the failure tests quick, and CA_FILE names exactly the certificate
        // made in SetUp as the one to trust.
        ClientConfig c;
        c.PUBLIC_KEY = chave;
        c.APP_NAME = APP;
        c.UPDATE_URLS = QStringList{url()};
        c.CA_FILE = cert_;
        c.INSTALL_DIR = instalacao_;
        c.PROGRAM = APP;
        c.CONNECT_TIMEOUT = 2;
        c.CHECK_TIMEOUT = 2;
        c.HTTP_TIMEOUT = 2;
        c.RETRY_PAUSE = 1;
        return c;
    }

    ClientConfig config()
    {
        ClientConfig c = config(chaves_.publica());
        // RESTART only records the program path and reports success, so nothing is started and
        // reinicios_ shows what would have been.
        c.RESTART = [this](const QString &p, const QStringList &) {
            reinicios_ << p;
            return true;
        };
        return c;
    }

    // Publishes an archive as `versao` on the server; `assinado` is what the signature covers.
    void publica(const QString &versao, const QByteArray &pacote, const QByteArray *assinado = nullptr,
                 qint64 tamanho = -1, const QString &app = APP)
    {
        // The archive is named app-version.tar; each publish overwrites manifest.json, so only the
        // latest call is offered.
        const QString arquivo = QStringLiteral("%1-%2.tar").arg(app, versao);
        grava(site_ + QStringLiteral("/oficial/stable/") + arquivo, pacote);
        // By default the signature covers Mensagem_Assinada of app, channel, version and archive;
        // passing `assinado` signs other bytes so a mismatch can be staged.
        const QByteArray sig =
            chaves_.assina(assinado ? *assinado : Mensagem_Assinada(app, CANAL, versao, pacote));
        // A tamanho of -1 announces the archive's real size; any other value announces a size that
        // does not match.
        QJsonObject o{{QStringLiteral("app"), app},
                      {QStringLiteral("channel"), CANAL},
                      {QStringLiteral("version"), versao},
                      {QStringLiteral("file"), arquivo},
                      {QStringLiteral("size"), static_cast<double>(tamanho >= 0 ? tamanho : pacote.size())},
                      {QStringLiteral("signature"), QString::fromLatin1(sig.toBase64())}};
        grava(site_ + QStringLiteral("/oficial/stable/manifest.json"), QJsonDocument(o).toJson());
    }

    QByteArray pacoteBom() const
    {
        // A good archive: the executable program, a folder, and a file inside that folder.
        return tar({{"Rele_RVA", PROGRAMA_NOVO, '0', 0755, {}},
                    {"Imagem/", {}, '5', 0755, {}},
                    {"Imagem/RVA.png", QByteArrayLiteral("png"), '0', 0644, {}}});
    }

    QStringList pedidos()
    {
        // Waits up to 200 ms for output, then takes every "GET path" line logged so far; the call
        // consumes them, so it also serves to forget earlier requests.
        servidor_->waitForReadyRead(200);
        QStringList r;
        for (const QByteArray &l : servidor_->readAllStandardOutput().split('\n'))
            if (l.startsWith("GET "))
                r << QString::fromLatin1(l.mid(4));
        return r;
    }

    // The installation holds exactly the old program and nothing else.
    void instalacaoIntacta()
    {
        EXPECT_EQ(le(instalacao_ + QStringLiteral("/Rele_RVA")), PROGRAMA_VELHO);
        EXPECT_EQ(conteudo(instalacao_),
                  QStringList{QStringLiteral("Rele_RVA")});
        EXPECT_TRUE(reinicios_.isEmpty());
    }
};

// ---------------------------------------------------------------- pure parts

TEST(VersaoPrograma, ComparadasNumeroANumero)
{
    struct Caso {
        const char *candidata, *atual;
        bool maisNova;
    } casos[] = {
        {"1.0.10", "1.0.9", true}, {"1.0.9", "1.0.10", false}, {"1.0.4", "1.0.3", true},
        {"1.0.3", "1.0.3", false}, {"1.0", "1.0.0", false},    {"1.0.0.1", "1.0", true},
        {"2", "1.99.99", true},    {"1.0.3", "", false},       {"1.0.x", "1.0.0", false},
        {"1..2", "1.0", false},    {" 1.1 ", "1.0", true},     {"-1.0", "0.1", false},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(Versao_Mais_Nova(QString::fromLatin1(c.candidata), QString::fromLatin1(c.atual)), c.maisNova)
            << c.candidata << " vs " << c.atual;
}

TEST(ManifestoAtualizacao, CamposRecusados)
{
    // 64 bytes, the length of an Ed25519 signature, base64-encoded; only the manifest's reading is
    // tested here, not the signature's check.
    const QByteArray sig = QByteArray(64, 'x').toBase64();
    // Each case rewrites one field of an otherwise valid manifest; a null campo leaves it valid.
    auto manifesto = [&](const char *campo, const QJsonValue &valor) {
        QJsonObject o{{"app", "Rele_RVA"},  {"channel", "stable"}, {"version", "1.0.4"},
                      {"file", "a.tar"},    {"size", 10},          {"signature", QString::fromLatin1(sig)}};
        if (campo)
            o[QLatin1String(campo)] = valor;
        return QJsonDocument(o).toJson();
    };
    auto lido = Le_Manifesto(manifesto(nullptr, {}));
    ASSERT_TRUE(std::holds_alternative<Manifesto_Atualizacao>(lido));
    EXPECT_EQ(std::get<Manifesto_Atualizacao>(lido).tamanho, 10);

    struct Caso {
        const char *campo;
        QJsonValue valor;
    } casos[] = {
        {"version", "1.0.x"},  {"version", 104},          {"file", "../a.tar"},   {"file", "pasta/a.tar"},
        {"file", ".."},        {"size", 0},               {"size", 1.5},          {"size", 1e12},
        {"size", "10"},        {"signature", "!!"},       {"signature", QString::fromLatin1(QByteArray(63, 'x').toBase64())},
        {"app", ""},
    };
    // Every case must fail as Manifesto_Invalido: a bad or numeric version, a file name with a
    // folder or "..", a size that is zero, fractional, text or too large, a signature that is not
    // base64 or is 63 bytes, an empty app.
    for (const Caso &c : casos) {
        auto r = Le_Manifesto(manifesto(c.campo, c.valor));
        ASSERT_TRUE(std::holds_alternative<Falha_Atualizacao>(r)) << c.campo;
        EXPECT_EQ(std::get<Falha_Atualizacao>(r), Falha_Atualizacao::Manifesto_Invalido) << c.campo;
    }
    EXPECT_EQ(std::get<Falha_Atualizacao>(Le_Manifesto("[1,2]")), Falha_Atualizacao::Manifesto_Invalido);
    // One byte over TAMANHO_MAXIMO_MANIFESTO is reported as Muito_Grande although the content, all
    // spaces, would not parse either, so the size is judged first.
    EXPECT_EQ(std::get<Falha_Atualizacao>(Le_Manifesto(QByteArray(TAMANHO_MAXIMO_MANIFESTO + 1, ' '))),
              Falha_Atualizacao::Muito_Grande);
}

TEST(PacoteTar, EntradasAceitasERecusadas)
{
    // The leading "./" and trailing "/" are dropped, giving "bin"; mode 0755 makes an entry
    // executable; 700 bytes span two data blocks and come back whole.
    const Pacote_Lido bom = Le_Pacote_Tar(tar({{"./bin/", {}, '5', 0755, {}},
                                               {"bin/Rele_RVA", "abc", '0', 0755, {}},
                                               {"leia.txt", QByteArray(700, 'z'), '0', 0644, {}}}));
    ASSERT_TRUE(bom.problema.isEmpty()) << bom.problema.toStdString();
    ASSERT_EQ(bom.entradas.size(), 3);
    EXPECT_EQ(bom.entradas[0].caminho, QStringLiteral("bin"));
    EXPECT_TRUE(bom.entradas[0].pasta);
    EXPECT_EQ(bom.entradas[1].dados, QByteArray("abc"));
    EXPECT_TRUE(bom.entradas[1].executavel);
    EXPECT_EQ(bom.entradas[2].dados.size(), 700);
    EXPECT_FALSE(bom.entradas[2].executavel);

    // Each of these archives must be refused: a path leaving the root or absolute, a "." or ".."
    // component, symbolic and hard links, a fifo ('6'), and one name given twice.
    const QVector<QVector<EntradaTar>> recusados = {
        {{"../fora", "x"}},
        {{"/tmp/absoluto", "x"}},
        {{"a/../../fora", "x"}},
        {{"a/./b", "x"}},
        {{"link", {}, '2', 0777, "/etc/passwd"}},
        {{"duro", {}, '1', 0644, "Rele_RVA"}},
        {{"fifo", {}, '6', 0644, {}}},
        {{"dois", "x"}, {"dois", "y"}},
    };
    for (const auto &entradas : recusados)
        EXPECT_FALSE(Le_Pacote_Tar(tar(entradas)).problema.isEmpty()) << entradas[0].nome.constData();

    // Broken archives: cut short, a bad header checksum, nothing at all.
    const QByteArray t = tar({{"a", QByteArray(600, 'a')}});
    // t is 512 header + 1024 data + 1024 end = 2560 bytes; 700 cuts the data short and 300 cuts
    // the header; byte 10 lies in the zeroed rest of the name field, so changing it breaks the
    // checksum; a lone end marker holds no entry.
    EXPECT_FALSE(Le_Pacote_Tar(t.left(700)).problema.isEmpty());
    EXPECT_FALSE(Le_Pacote_Tar(t.left(300)).problema.isEmpty());
    QByteArray soma = t;
    soma[10] = 'Z';
    EXPECT_FALSE(Le_Pacote_Tar(soma).problema.isEmpty());
    EXPECT_FALSE(Le_Pacote_Tar(QByteArray(1024, '\0')).problema.isEmpty());
    EXPECT_FALSE(Le_Pacote_Tar(QByteArray()).problema.isEmpty());
}

// ---------------------------------------------------------------- against the server

TEST_F(Atualizacao, EncontradaInstaladaEReiniciada)
{
    // The whole path: find a newer version, fetch and check it, then install and restart.
    publica(QStringLiteral("1.0.10"), pacoteBom());
    Cliente_Atualizacao cliente(config());
    auto u = cliente.update_check(APP, QStringLiteral("1.0.9"), CANAL);
    ASSERT_TRUE(u) << cliente.descricaoFalha().toStdString();
    EXPECT_EQ(u->versaoNova, QStringLiteral("1.0.10"));
    ASSERT_TRUE(cliente.download(*u)) << cliente.descricaoFalha().toStdString();
    ASSERT_TRUE(cliente.extract_restart(*u)) << cliente.descricaoFalha().toStdString();

    EXPECT_EQ(le(instalacao_ + QStringLiteral("/Rele_RVA")), PROGRAMA_NOVO);
    EXPECT_TRUE(QFileInfo(instalacao_ + QStringLiteral("/Rele_RVA")).isExecutable());
    EXPECT_EQ(le(instalacao_ + QStringLiteral("/Imagem/RVA.png")), QByteArray("png"));
    // The restart goes to the installed program's path, and the installation holds only the new
    // files.
    EXPECT_EQ(reinicios_, QStringList{instalacao_ + QStringLiteral("/Rele_RVA")});
    // The staging and the old copies are gone once the new version is in place.
    EXPECT_EQ(conteudo(instalacao_),
              (QStringList{QStringLiteral("Imagem"), QStringLiteral("Rele_RVA")}));
    // Exactly two requests: the manifest, then the archive it named.
    EXPECT_EQ(pedidos(), (QStringList{QStringLiteral("/oficial/stable/manifest.json"),
                                      QStringLiteral("/oficial/stable/Rele_RVA-1.0.10.tar")}));
}

TEST_F(Atualizacao, VersaoIgualOuMaisVelhaIgnorada)
{
    // None of these is newer than 1.0.3; that gives no update and no failure (Nenhuma).
    for (const char *v : {"1.0.3", "1.0.2", "1.0", "0.9.99"}) {
        publica(QString::fromLatin1(v), pacoteBom());
        Cliente_Atualizacao cliente(config());
        EXPECT_FALSE(cliente.update_check(APP, QStringLiteral("1.0.3"), CANAL)) << v;
        EXPECT_EQ(cliente.falha(), Falha_Atualizacao::Nenhuma) << v;
    }
    // Only manifests were asked for, never an archive.
    for (const QString &p : pedidos())
        EXPECT_TRUE(p.endsWith(QLatin1String("manifest.json"))) << p.toStdString();
    instalacaoIntacta();
}

TEST_F(Atualizacao, AssinaturaQueNaoConfereNadaInstala)
{
    const QByteArray pacote = pacoteBom();
    QByteArray adulterado = pacote;
    // Flips one bit of the served archive, here a padding byte after the program's 20 data bytes,
    // while the signature still covers the intact bytes.
    adulterado[600] = static_cast<char>(adulterado[600] ^ 1);
    // The other two cases serve the intact archive with a signature made for another version or
    // another program, so app and version are part of what is signed.
    const QByteArray outraVersao = Mensagem_Assinada(APP, CANAL, QStringLiteral("1.0.1"), pacote);
    const QByteArray outroPrograma = Mensagem_Assinada(QStringLiteral("Rele_RVB"), CANAL, QStringLiteral("1.0.4"), pacote);
    const QByteArray assinadoOriginal = Mensagem_Assinada(APP, CANAL, QStringLiteral("1.0.4"), pacote);
    struct Caso {
        const char *nome;
        QByteArray servido;
        const QByteArray *assinado;
    } casos[] = {
        {"arquivo adulterado depois de assinado", adulterado, &assinadoOriginal},
        {"assinatura de uma versão mais velha", pacote, &outraVersao},
        {"assinatura de outro programa", pacote, &outroPrograma},
    };
    // In every case the manifest is accepted and the update found, but download refuses the
    // archive and extract_restart then installs nothing.
    for (const Caso &c : casos) {
        publica(QStringLiteral("1.0.4"), c.servido, c.assinado);
        Cliente_Atualizacao cliente(config());
        auto u = cliente.update_check(APP, QStringLiteral("1.0.3"), CANAL);
        ASSERT_TRUE(u) << c.nome;
        EXPECT_FALSE(cliente.download(*u)) << c.nome;
        EXPECT_EQ(cliente.falha(), Falha_Atualizacao::Assinatura_Invalida) << c.nome;
        EXPECT_FALSE(cliente.extract_restart(*u)) << c.nome;
        instalacaoIntacta();
    }
}

TEST_F(Atualizacao, ChaveErradaOuAusente)
{
    publica(QStringLiteral("1.0.4"), pacoteBom());

    // Another publisher's key: fetched, refused.
    Chaves outra;
    // A key pair unrelated to the one that signed stands for another publisher.
    ClientConfig c = config();
    c.PUBLIC_KEY = outra.publica();
    Cliente_Atualizacao errada(c);
    auto u = errada.update_check(APP, QStringLiteral("1.0.3"), CANAL);
    ASSERT_TRUE(u);
    EXPECT_FALSE(errada.download(*u));
    EXPECT_EQ(errada.falha(), Falha_Atualizacao::Assinatura_Invalida);
    EXPECT_FALSE(errada.extract_restart(*u));
    instalacaoIntacta();
    pedidos();

    // No key, or not one: the server is not even asked.
    const QString chave = chaves_.publica();
    // Keys that cannot be 32 bytes of unpadded base64: empty, 42 characters (one short of 43), 44
    // characters, a '=' pad, and 43 characters outside the alphabet.
    for (const QString &k : {QString(), chave.left(42), chave + QLatin1Char('A'), chave + QLatin1Char('='),
                             QString(43, QLatin1Char('!'))}) {
        ClientConfig sem = config();
        sem.PUBLIC_KEY = k;
        Cliente_Atualizacao cliente(sem);
        EXPECT_FALSE(cliente.update_check(APP, QStringLiteral("1.0.3"), CANAL)) << k.toStdString();
        EXPECT_EQ(cliente.falha(), Falha_Atualizacao::Sem_Chave) << k.toStdString();
        // Even an update in hand is not fetched without a key.
        Atualizacao_Disponivel achada = *u;
        // The update found by the wrong-key client is reused, so download and install are tried
        // without a check first.
        EXPECT_FALSE(cliente.download(achada));
        EXPECT_FALSE(cliente.extract_restart(achada));
    }
    // None of these clients reached the server, since the earlier pedidos() call had already
    // drained the log.
    EXPECT_EQ(pedidos(), QStringList());
    instalacaoIntacta();
}

TEST_F(Atualizacao, EntradasQueSaemDaPastaRecusadas)
{
    const QString fora = raiz_.path() + QStringLiteral("/fora");
    // A symbolic link named lib already in the installation points at fora, so an entry "lib/x"
    // would write outside through it.
    QDir().mkpath(fora);
    // A link already in the program's folder that points out of it.
    ASSERT_TRUE(QFile::link(fora, instalacao_ + QStringLiteral("/lib")));
    const QVector<QVector<EntradaTar>> casos = {
        {{"Rele_RVA", PROGRAMA_NOVO, '0', 0755, {}}, {"../fora/x", "mal"}},
        {{"Rele_RVA", PROGRAMA_NOVO, '0', 0755, {}}, {(fora + QStringLiteral("/x")).toUtf8(), "mal"}},
        {{"Rele_RVA", PROGRAMA_NOVO, '0', 0755, {}}, {"Imagem/../../fora/x", "mal"}},
        {{"Rele_RVA", PROGRAMA_NOVO, '0', 0755, {}}, {"sai", {}, '2', 0777, fora.toUtf8()}},
        {{"Rele_RVA", PROGRAMA_NOVO, '0', 0755, {}}, {"lib/x", "mal"}},
        {{"Rele_RVA", {}, '2', 0777, "/bin/sh"}},
        {{"outro", PROGRAMA_NOVO, '0', 0755, {}}},    // without the program to restart into
    };
    int n = 0;
    // Each case gets its own version 1.1.n, newer than 1.0.3; n also tags the failure messages.
    for (const auto &entradas : casos) {
        const QString versao = QStringLiteral("1.1.%1").arg(++n);
        publica(versao, tar(entradas));
        Cliente_Atualizacao cliente(config());
        auto u = cliente.update_check(APP, QStringLiteral("1.0.3"), CANAL);
        ASSERT_TRUE(u) << n;
        ASSERT_TRUE(cliente.download(*u)) << n;   // well signed: the archive itself is refused
        EXPECT_FALSE(cliente.extract_restart(*u)) << n;
        EXPECT_EQ(cliente.falha(), Falha_Atualizacao::Pacote_Invalido) << n;
        // After every refusal fora stays empty and the old program stays in place.
        EXPECT_EQ(conteudo(fora), QStringList()) << n;
        EXPECT_EQ(le(instalacao_ + QStringLiteral("/Rele_RVA")), PROGRAMA_VELHO) << n;
        EXPECT_TRUE(reinicios_.isEmpty());
    }
}

TEST_F(Atualizacao, FalhaAoMoverRepoeAVersaoAntiga)
{
    // "dados" is a file in the installation and a folder in the archive: the
    // program has already been moved in when that fails, and must come back.
    grava(instalacao_ + QStringLiteral("/dados"), "arquivo");
    publica(QStringLiteral("1.0.4"), tar({{"Rele_RVA", PROGRAMA_NOVO, '0', 0755, {}}, {"dados/x", "y"}}));
    Cliente_Atualizacao cliente(config());
    auto u = cliente.update_check(APP, QStringLiteral("1.0.3"), CANAL);
    ASSERT_TRUE(u);
    ASSERT_TRUE(cliente.download(*u));
    EXPECT_FALSE(cliente.extract_restart(*u));
    EXPECT_EQ(cliente.falha(), Falha_Atualizacao::Escrita);
    // Both the old program and the file dados are back, and nothing else is left in the
    // installation.
    EXPECT_EQ(le(instalacao_ + QStringLiteral("/Rele_RVA")), PROGRAMA_VELHO);
    EXPECT_EQ(le(instalacao_ + QStringLiteral("/dados")), QByteArray("arquivo"));
    EXPECT_EQ(conteudo(instalacao_),
              (QStringList{QStringLiteral("Rele_RVA"), QStringLiteral("dados")}));
    EXPECT_TRUE(reinicios_.isEmpty());
}

TEST_F(Atualizacao, ServidorParadoOuAusenteNaoSegura)
{
    // A manifest that never comes: the check gives up at its limit (2 s here).
    {
        // Points the check at the folder parado, where the test expects no manifest to arrive; the
        // check must give up well within 6 s.
        ClientConfig c = config();
        c.UPDATE_URLS = QStringList{url(QStringLiteral("parado"))};
        Cliente_Atualizacao cliente(c);
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(cliente.update_check(APP, QStringLiteral("1.0.3"), CANAL));
        EXPECT_EQ(cliente.falha(), Falha_Atualizacao::Rede);
        EXPECT_LT(t.elapsed(), 6000);
    }
    // An archive that never comes: every attempt times out, the pauses go through the clock.
    {
        publica(QStringLiteral("1.0.4"), pacoteBom());
        Cliente_Atualizacao procura(config());
        auto u = procura.update_check(APP, QStringLiteral("1.0.3"), CANAL);
        ASSERT_TRUE(u);
        // The archive's address is moved to the parado folder, and HTTP_TIMEOUT 1 shortens each
        // try.
        u->enderecoPacote = url(QStringLiteral("parado")) + QStringLiteral("x.tar");
        ClientConfig c = config();
        c.HTTP_TIMEOUT = 1;
        Cliente_Atualizacao cliente(c);
        // With the fake clock in scope the pauses between tries are counted rather than waited:
        // three requests with two pauses between them.
        calvetra::FakeClock relogio;
        calvetra::ScopedClock escopo(relogio);
        pedidos();
        EXPECT_FALSE(cliente.download(*u));
        EXPECT_EQ(cliente.falha(), Falha_Atualizacao::Rede);
        EXPECT_EQ(pedidos().size(), 3);
        EXPECT_EQ(relogio.sleepCount(), 2);
        EXPECT_FALSE(cliente.extract_restart(*u));
    }
    // Nobody listening; plain HTTP; our certificate without being told to trust it.
    publica(QStringLiteral("1.0.4"), pacoteBom());
    // Three addresses that must fail as Rede: a port nobody listens on, plain http, and the right
    // server with CA_FILE cleared so its self-signed certificate is not trusted.
    const QString semTls = url().replace(QStringLiteral("https:"), QStringLiteral("http:"));
    for (const QString &endereco : {QStringLiteral("https://127.0.0.1:1/oficial/"), semTls, url()}) {
        ClientConfig c = config();
        c.UPDATE_URLS = QStringList{endereco};
        if (endereco == url())
            c.CA_FILE.clear();
        Cliente_Atualizacao cliente(c);
        EXPECT_FALSE(cliente.update_check(APP, QStringLiteral("1.0.3"), CANAL)) << endereco.toStdString();
        EXPECT_EQ(cliente.falha(), Falha_Atualizacao::Rede) << endereco.toStdString();
    }
    instalacaoIntacta();
}

TEST_F(Atualizacao, ArquivoDeTamanhoDiferenteRecusado)
{
    const QByteArray pacote = pacoteBom();
    // The announced size is one byte short or one byte over the archive; both are refused as
    // Tamanho_Errado.
    for (qint64 tamanho : {pacote.size() - 1, pacote.size() + 1}) {
        publica(QStringLiteral("1.0.4"), pacote, nullptr, tamanho);
        Cliente_Atualizacao cliente(config());
        auto u = cliente.update_check(APP, QStringLiteral("1.0.3"), CANAL);
        ASSERT_TRUE(u);
        // The fake clock keeps any pause inside download from costing real time.
        calvetra::FakeClock relogio;
        calvetra::ScopedClock escopo(relogio);
        EXPECT_FALSE(cliente.download(*u));
        EXPECT_EQ(cliente.falha(), Falha_Atualizacao::Tamanho_Errado);
    }
    instalacaoIntacta();
}

// The programs' start: the question (its exact title and text per model),
// then No keeps the running version and Yes installs and restarts.
TEST_F(Atualizacao, ProgramaPerguntaEInstala)
{
    struct Caso {
        int device;
        const char *titulo;
        const char *texto;
        const char *pasta;
    } casos[] = {
        {EQ_RVA, "Relé RVA Updater",
         "Você está executando a versão 1.0.3, a versão 1.0.10 está disponível. Gostaria de atualizar?",
         "/software/oficial/Rele_Rva/"},
        {EQ_RVB, "Rele_RVB Updater",
         "Você está executando a versão 1.0.3 a versão 1.0.10 está disponível. Gostaria de atualizar?",
         "/software/oficial/Rele_Rvb/"},
        {EQ_RVC, "Rele_RVC Updater",
         "Você está executando a versão 1.0.0 a versão 1.0.10 está disponível. Gostaria de atualizar?",
         "/software/oficial/Rele_Rvc/"},
    };
    for (const Caso &c : casos) {
        const Modelo_Rele &m = modeloRele(c.device);
        const QString app = QString::fromUtf8(m.programa.nome);
        // Each model starts from an installation holding only its old program under its own name.
        QDir(instalacao_).removeRecursively();
        grava(instalacao_ + QLatin1Char('/') + app, PROGRAMA_VELHO);
        publica(QStringLiteral("1.0.10"), tar({{app.toUtf8(), PROGRAMA_NOVO, '0', 0755, {}}}), nullptr, -1, app);
        Ajustes_Atualizacao ajustes{QStringLiteral("https://127.0.0.1:%1/").arg(porta_), chaves_.publica(), cert_};
        // The settings derived from the model point at its folder under /software/oficial/ on the
        // base address; the test then redirects them to the local site and installation.
        ClientConfig cfg = Configuracao_Atualizacao(m, ajustes, {QStringLiteral("programa"), QStringLiteral("-x")});
        EXPECT_EQ(cfg.UPDATE_URLS, QStringList{QStringLiteral("https://127.0.0.1:%1").arg(porta_) + QString::fromUtf8(c.pasta)});
        cfg.UPDATE_URLS = QStringList{url()};
        cfg.INSTALL_DIR = instalacao_;
        QStringList reinicios;
        // Records each restart as "path args"; with start arguments {"programa", "-x"} the
        // expected line is the installed path followed by " -x", so the first argument is not
        // passed on.
        cfg.RESTART = [&](const QString &p, const QStringList &a) {
            reinicios << p + QLatin1Char(' ') + a.join(QLatin1Char(' '));
            return true;
        };
        QStringList perguntas;
        bool resposta = false;
        // Records the title and text of each question and answers with resposta.
        auto pergunta = [&](const QString &titulo, const QString &texto) {
            perguntas << titulo << texto;
            return resposta;
        };

        {
            Cliente_Atualizacao cliente(cfg);
            // Answer No: the returned line reports the refusal and the old program stays.
            const QString linha = Verifica_Atualizacao(m, cliente, true, pergunta);
            EXPECT_EQ(perguntas, (QStringList{QString::fromUtf8(c.titulo), QString::fromUtf8(c.texto)})) << c.titulo;
            EXPECT_TRUE(linha.contains(QStringLiteral("recusada"))) << linha.toStdString();
            EXPECT_EQ(le(instalacao_ + QLatin1Char('/') + app), PROGRAMA_VELHO);
        }
        {
            // A build tree is never offered an update.
            perguntas.clear();
            Cliente_Atualizacao cliente(cfg);
            // With the flag false no question is asked at all.
            Verifica_Atualizacao(m, cliente, false, pergunta);
            EXPECT_TRUE(perguntas.isEmpty());
        }
        resposta = true;
        Cliente_Atualizacao cliente(cfg);
        const QString linha = Verifica_Atualizacao(m, cliente, true, pergunta);
        // Answer Yes: the new version is installed and its program restarted with the remaining
        // arguments.
        EXPECT_EQ(linha, QStringLiteral("Versão 1.0.10 instalada"));
        EXPECT_EQ(le(instalacao_ + QLatin1Char('/') + app), PROGRAMA_NOVO);
        EXPECT_EQ(reinicios, QStringList{instalacao_ + QLatin1Char('/') + app + QStringLiteral(" -x")});
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The QCoreApplication exists before any test runs, and the TempWorkDir lives for the whole
    // run around every test.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    TempWorkDir dir;
    return RUN_ALL_TESTS();
}
