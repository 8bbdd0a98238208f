// SPDX-License-Identifier: GPL-3.0-or-later
#include "Arquivo_Site.h"

#include "Arquivo_Texto.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringList>
#include <QTextCodec>

// Reads, checks and writes the site file. Le_Site splits the bytes into lines, decodes each line
// as UTF-8 and parses its three fields with leLinha. It then hands each parsed relay to a
// Conferencia, which remembers the line that used each address. Confere_Site runs the same
// Conferencia over an edited list, so a file and a list are judged alike. Carrega_Site adds file
// checks around Le_Site and keeps `padrao` unless some relay is read. Grava_Site writes through
// QSaveFile only a list that Confere_Site finds no fault in.
const QString ARQUIVO_SITE = QStringLiteral("Reles.Conf");

namespace {

// A line break of any kind, or another character that is no text.
bool quebraOuControle(QChar c)
{
    // Other_Control covers NUL, tab, CR and LF; the two Unicode separators are breaks outside that
    // category.
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

QString codigosConhecidos()
{
    // Codes in registry order, listed in the unknown-model message.
    QStringList codigos;
    for (const Modelo_Rele *m : todosModelos())
        codigos << QString::fromLatin1(m->code);
    return codigos.join(QStringLiteral(", "));
}

// The checks of a relay against the relays before it (a repeated address) and
// of its own fields. Kept in one place so a file and an edited list are judged
// alike. With one relay per address, no site can hold more than 247 relays.
class Conferencia {
public:
    // Why the relay of line `linha` cannot join the site, or nothing (it joins).
    std::optional<Linha_Ruim> confere(const Rele_Site &r, int linha)
    {
        // The model is checked again because an edited list may hold a relay without one, while
        // leLinha already refuses that for file lines.
        if (!r.modelo)
            return Linha_Ruim{linha, Defeito_Site::Modelo_Desconhecido, QString()};
        if (r.endereco < ENDERECO_MINIMO_SITE || r.endereco > ENDERECO_MAXIMO_SITE)
            return Linha_Ruim{linha, Defeito_Site::Endereco_Invalido, QString::number(r.endereco)};
        if (const auto d = Defeito_Nome(r.nome))
            return Linha_Ruim{linha, *d, r.nome};
        const auto antes = linhaDoEndereco_.constFind(r.endereco);
        if (antes != linhaDoEndereco_.cend())
            return Linha_Ruim{linha, Defeito_Site::Endereco_Repetido,
                              QStringLiteral("%1 (linha %2)").arg(r.endereco).arg(antes.value())};
        linhaDoEndereco_.insert(r.endereco, linha);
        return std::nullopt;
    }

private:
    QHash<int, int> linhaDoEndereco_;
};

// The fields of one line, or why it has none to give.
std::optional<Linha_Ruim> leLinha(const QString &texto, int linha, Rele_Site &r)
{
    // A name containing ';' gives more than three fields, so it is refused here as Campos; the
    // Campos text says so.
    const QStringList campos = texto.split(QLatin1Char(';'));
    if (campos.size() != 3)
        return Linha_Ruim{linha, Defeito_Site::Campos, texto};
    const QString codigo = campos[0].trimmed();
    r.modelo = Modelo_Do_Codigo(codigo);
    if (!r.modelo)
        return Linha_Ruim{linha, Defeito_Site::Modelo_Desconhecido, codigo};
    const QString endereco = campos[1].trimmed();
    bool ok = false;
    // toInt accepts a leading sign, so "+5" and "-0" are refused separately; the range is left to
    // Conferencia.
    r.endereco = endereco.toInt(&ok, 10);
    if (!ok || endereco.startsWith(QLatin1Char('+')) || endereco.startsWith(QLatin1Char('-')))
        return Linha_Ruim{linha, Defeito_Site::Endereco_Invalido, endereco};
    r.nome = campos[2].trimmed();
    return std::nullopt;
}

} // namespace

QString Texto_Defeito(Defeito_Site defeito)
{
    switch (defeito) {
    case Defeito_Site::Campos:
        return QStringLiteral("não são 3 campos MODELO;ENDERECO;NOME (um nome não pode conter ';')");
    case Defeito_Site::Modelo_Desconhecido:
        return QStringLiteral("modelo desconhecido (%1)").arg(codigosConhecidos());
    case Defeito_Site::Endereco_Invalido:
        return QStringLiteral("endereço fora de %1..%2").arg(ENDERECO_MINIMO_SITE).arg(ENDERECO_MAXIMO_SITE);
    case Defeito_Site::Endereco_Repetido:
        return QStringLiteral("endereço já usado por outro relé");
    case Defeito_Site::Nome_Vazio:
        return QStringLiteral("nome vazio");
    case Defeito_Site::Nome_Invalido:
        return QStringLiteral("nome com ';' ou quebra de linha");
    case Defeito_Site::Texto_Invalido:
        return QStringLiteral("texto que não é UTF-8");
    case Defeito_Site::Arquivo_Vazio:
        return QStringLiteral("nenhum relé no arquivo");
    case Defeito_Site::Arquivo_Binario:
        return QStringLiteral("arquivo binário (bytes nulos)");
    case Defeito_Site::Arquivo_Ilegivel:
        return QStringLiteral("arquivo não pode ser lido");
    }
    // Reached only for a value outside the enumerators.
    return QString();
}

namespace {

// "<onde>: <defect>: <value>".
QString textoRuim(const QString &onde, const Linha_Ruim &ruim)
{
    QString t = onde + QStringLiteral(": ") + Texto_Defeito(ruim.defeito);
    if (!ruim.detalhe.isEmpty()) {
        // A name with a line break is shown on one line.
        QString d = ruim.detalhe;
        // Each break or control character becomes U+FFFD, so the message stays on one line.
        for (QChar &c : d)
            if (quebraOuControle(c))
                c = QChar(0xFFFD);
        t += QStringLiteral(": ") + d;
    }
    return t;
}

} // namespace

QString Texto_Linha_Ruim(const Linha_Ruim &ruim)
{
    return textoRuim(ruim.linha > 0 ? QStringLiteral("linha %1").arg(ruim.linha) : QStringLiteral("arquivo"), ruim);
}

const Modelo_Rele *Modelo_Do_Codigo(const QString &codigo)
{
    // First model whose code matches, ignoring case.
    for (const Modelo_Rele *m : todosModelos())
        if (codigo.compare(QLatin1String(m->code), Qt::CaseInsensitive) == 0)
            return m;
    return nullptr;
}

std::optional<Defeito_Site> Defeito_Nome(const QString &nome)
{
    // A name of spaces only counts as empty.
    if (nome.trimmed().isEmpty())
        return Defeito_Site::Nome_Vazio;
    for (const QChar c : nome)
        if (c == QLatin1Char(';') || quebraOuControle(c))
            return Defeito_Site::Nome_Invalido;
    return std::nullopt;
}

Site_Lido Le_Site(const QByteArray &bytes)
{
    Site_Lido site;
    // A NUL byte anywhere refuses the whole file before any decoding, with no relays.
    if (bytes.contains('\0')) {
        site.ruins << Linha_Ruim{0, Defeito_Site::Arquivo_Binario, QString()};
        return site;
    }
    QByteArray texto = bytes;
    // The UTF-8 byte order mark is dropped so the first line's model code still matches.
    if (texto.startsWith("\xEF\xBB\xBF"))
        texto.remove(0, 3);
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    Conferencia conferencia;
    bool algumaLinha = false;
    // Splitting on '\n' and chopping a trailing '\r' reads both LF and CRLF files; the empty piece
    // after a final newline is skipped as blank.
    const QList<QByteArray> linhas = texto.split('\n');
    for (int i = 0; i < linhas.size(); ++i) {
        const int numero = i + 1;
        QByteArray b = linhas[i];
        if (b.endsWith('\r'))
            b.chop(1);
        QTextCodec::ConverterState estado;
        // Each line is decoded with a fresh state, so a bad sequence faults only its own line.
        const QString linha = utf8->toUnicode(b.constData(), b.size(), &estado).trimmed();
        // A sequence cut short at the line's end is held back as pending, not counted invalid.
        if (estado.invalidChars > 0 || estado.remainingChars > 0) {
            site.ruins << Linha_Ruim{numero, Defeito_Site::Texto_Invalido, QString()};
            // An undecodable line counts as a line, so Le_Site adds no Arquivo_Vazio for it.
            algumaLinha = true;
            continue;
        }
        if (linha.isEmpty() || linha.startsWith(QLatin1Char('#')))
            continue;
        algumaLinha = true;
        Rele_Site r;
        std::optional<Linha_Ruim> ruim = leLinha(linha, numero, r);
        // confere runs only when the fields parse, so a malformed line never claims an address.
        if (!ruim)
            ruim = conferencia.confere(r, numero);
        if (ruim)
            site.ruins << *ruim;
        else
            site.reles << r;
    }
    if (!algumaLinha)
        site.ruins << Linha_Ruim{0, Defeito_Site::Arquivo_Vazio, QString()};
    return site;
}

QList<Linha_Ruim> Confere_Site(const QList<Rele_Site> &reles)
{
    QList<Linha_Ruim> ruins;
    Conferencia conferencia;
    // Entries are numbered from 1, as file lines would be.
    for (int i = 0; i < reles.size(); ++i)
        if (const auto ruim = conferencia.confere(reles[i], i + 1))
            ruins << *ruim;
    return ruins;
}

QList<Rele_Site> Site_Padrao(const std::function<int(const Modelo_Rele &)> &endereco)
{
    QList<Rele_Site> site;
    for (const Modelo_Rele *m : todosModelos())
        site << Rele_Site{m, endereco(*m), QString::fromLatin1(m->code)};
    return site;
}

Site_Carregado Carrega_Site(const QString &arquivo, const QList<Rele_Site> &padrao)
{
    Site_Carregado site;
    site.reles = padrao;
    const QFileInfo info(arquivo);
    // A dangling symlink does not exist but is a link, so it goes on to be reported as unreadable
    // instead of quietly giving the standard site.
    if (!info.exists() && !info.isSymLink())
        return site;
    QFile f(arquivo);
    // Directories, devices and files over the limit are refused before reading.
    if (!info.isFile() || info.size() > TAMANHO_MAXIMO_ARQUIVO || !f.open(QIODevice::ReadOnly)) {
        site.ruins << Linha_Ruim{0, Defeito_Site::Arquivo_Ilegivel, QString()};
        return site;
    }
    // One byte past the limit is read so that a file grown after the size check is still caught.
    const QByteArray bytes = f.read(TAMANHO_MAXIMO_ARQUIVO + 1);
    if (f.error() != QFileDevice::NoError || bytes.size() > TAMANHO_MAXIMO_ARQUIVO) {
        site.ruins << Linha_Ruim{0, Defeito_Site::Arquivo_Ilegivel, QString()};
        return site;
    }
    Site_Lido lido = Le_Site(bytes);
    site.ruins = lido.ruins;
    // The standard site stays unless at least one relay was read.
    if (!lido.reles.isEmpty()) {
        site.reles = lido.reles;
        site.doArquivo = true;
    } else if (!lido.ruins.isEmpty() && lido.ruins.first().linha > 0) {
        // Every line was bad: said once more for the whole file.
        site.ruins << Linha_Ruim{0, Defeito_Site::Arquivo_Vazio, QString()};
    }
    return site;
}

QByteArray Texto_Site(const QList<Rele_Site> &reles)
{
    // A comment line, which Le_Site skips on reading.
    QByteArray texto = QByteArrayLiteral("# MODELO;ENDERECO;NOME") + FIM_DE_LINHA;
    for (const Rele_Site &r : reles)
        texto += QStringLiteral("%1;%2;%3")
                     .arg(QString::fromLatin1(r.modelo ? r.modelo->code : ""))
                     .arg(r.endereco)
                     .arg(r.nome.trimmed())
                     .toUtf8()
                 + FIM_DE_LINHA;
    return texto;
}

bool Grava_Site(const QString &arquivo, const QList<Rele_Site> &reles, QString *erro)
{
    const auto falha = [erro](const QString &porque) {
        if (erro)
            *erro = porque;
        return false;
    };
    const QList<Linha_Ruim> ruins = Confere_Site(reles);
    if (!ruins.isEmpty())
        return falha(textoRuim(QStringLiteral("relé %1").arg(ruins.first().linha), ruins.first()));
    // An empty list would be read back as Arquivo_Vazio and ignored, so it is not written.
    if (reles.isEmpty())
        return falha(Texto_Defeito(Defeito_Site::Arquivo_Vazio));
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly))
        return falha(f.errorString());
    const QByteArray bytes = Texto_Site(reles);
    if (f.write(bytes) != bytes.size()) {
        // Cancelling leaves the existing file untouched; only commit replaces it.
        f.cancelWriting();
        return falha(f.errorString());
    }
    if (!f.commit())
        return falha(f.errorString());
    return true;
}
