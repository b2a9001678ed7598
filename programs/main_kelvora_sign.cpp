// The vendor's release tool. The secret key file never leaves the vendor's machine; the public key
// it prints goes into the shops' [Settings] UpdatePublicKey.
//
//   kelvora-sign keygen SECRET_KEY_FILE
//       makes a key pair, prints the public key (base64)
//   kelvora-sign manifest SECRET_KEY_FILE PROGRAM [--platform P] [--date YYYY-MM-DD]
//       writes PROGRAM.release (name, platform, version, size, SHA-512, date) and its signature
//       PROGRAM.release.sig; the name and version are read from the program file itself
//   kelvora-sign verify PUBLIC_KEY PROGRAM
//       checks PROGRAM.release against its signature and PROGRAM against it, and prints it

#include "platform/Clock.h"
#include "platform/System.h"
#include "updater/ReleaseSigning.h"
#include "updater/UpdateDownload.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

namespace {

int usage()
{
    QTextStream(stderr)
        << "uso: kelvora-sign keygen CHAVE_SECRETA\n"
           "     kelvora-sign manifest CHAVE_SECRETA PROGRAMA [--platform PLATAFORMA] [--date AAAA-MM-DD]\n"
           "     kelvora-sign verify CHAVE_PUBLICA PROGRAMA\n";
    return 2;
}

int fail(const QString& text)
{
    QTextStream(stderr) << "kelvora-sign: " << text << '\n';
    return 1;
}

int keygen(const QString& path)
{
    QFile out(path);
    // Never over an existing key: losing it would strand every shop on the old one.
    if (out.exists())
        return fail(QStringLiteral("%1 já existe").arg(path));
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(QStringLiteral("não foi possível criar %1").arg(path));
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const release::KeyPair keys = release::generateKeys();
    if (out.write(keys.secretKey) != keys.secretKey.size() || !out.flush())
        return fail(QStringLiteral("não foi possível gravar %1").arg(path));
    QTextStream(stdout) << keys.publicKey.toBase64() << '\n';
    return 0;
}

int manifest(const QStringList& args)
{
    QString platform = release::currentPlatform();
    QDate date = Clock::instance().today();
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--platform") && i + 1 < args.size()) {
            platform = args[++i];
        } else if (args[i] == QLatin1String("--date") && i + 1 < args.size()) {
            date = QDate::fromString(args[++i], QStringLiteral("yyyy-MM-dd"));
            if (!date.isValid())
                return fail(QStringLiteral("data inválida: %1").arg(args[i]));
        } else if (args[i].startsWith(QLatin1String("--"))) {
            return usage();
        } else {
            positional << args[i];
        }
    }
    if (positional.size() != 2)
        return usage();
    QFile keyFile(positional[0]);
    if (!keyFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("não foi possível ler %1").arg(positional[0]));
    QString error;
    if (!release::publish(
            positional[1], QString::fromLatin1(update::programName), keyFile.readAll(), platform, date, &error))
        return fail(error);
    QTextStream(stdout) << "gravados " << positional[1] + QLatin1String(release::manifestSuffix) << " e "
                        << positional[1] + QLatin1String(release::signatureSuffix) << '\n';
    return 0;
}

int verify(const QString& publicKey, const QString& program)
{
    const QByteArray key = QByteArray::fromBase64(publicKey.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    QString error;
    const std::optional<release::Manifest> m = release::checkPublished(program, key, &error);
    if (!m)
        return fail(error);
    QTextStream(stdout) << "assinatura e arquivo conferem: " << m->program << ' ' << m->version << " para "
                        << m->platform << ", " << m->size << " bytes, de " << m->date.toString(Qt::ISODate) << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    sys::keepNewFilesPrivate();
    sys::ignoreBrokenPipe();
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString command = args.value(0);
    if (command == QLatin1String("keygen") && args.size() == 2)
        return keygen(args[1]);
    if (command == QLatin1String("manifest") && args.size() >= 3)
        return manifest(args.mid(1));
    if (command == QLatin1String("verify") && args.size() == 3)
        return verify(args[1], args[2]);
    return usage();
}
