// The vendor's release signer. The secret key file never leaves the vendor's machine; the public
// key it prints goes into the shops' [Settings] UpdatePublicKey.
//
//   kelvora-sign keygen SECRET_KEY_FILE        makes a key pair, prints the public key (base64)
//   kelvora-sign sign SECRET_KEY_FILE PROGRAM  writes PROGRAM.sig
//   kelvora-sign verify PUBLIC_KEY PROGRAM     checks PROGRAM against PROGRAM.sig

#include "platform/System.h"
#include "updater/ReleaseSigning.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

namespace {

int usage()
{
    QTextStream(stderr) << "uso: kelvora-sign keygen CHAVE_SECRETA\n"
                           "     kelvora-sign sign CHAVE_SECRETA PROGRAMA\n"
                           "     kelvora-sign verify CHAVE_PUBLICA PROGRAMA\n";
    return 2;
}

int fail(const QString& text)
{
    QTextStream(stderr) << "kelvora-sign: " << text << '\n';
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    sys::keepNewFilesPrivate();
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString command = args.value(0);
    if (command == QLatin1String("keygen") && args.size() == 2) {
        QFile out(args[1]);
        // Never over an existing key: losing it would strand every shop on the old one.
        if (out.exists())
            return fail(QStringLiteral("%1 já existe").arg(args[1]));
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return fail(QStringLiteral("não foi possível criar %1").arg(args[1]));
        out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        const release::KeyPair keys = release::generateKeys();
        if (out.write(keys.secretKey) != keys.secretKey.size() || !out.flush())
            return fail(QStringLiteral("não foi possível gravar %1").arg(args[1]));
        QTextStream(stdout) << keys.publicKey.toBase64() << '\n';
        return 0;
    }
    if (command == QLatin1String("sign") && args.size() == 3) {
        QFile keyFile(args[1]);
        if (!keyFile.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("não foi possível ler %1").arg(args[1]));
        QString error;
        if (!release::signFile(args[2], keyFile.readAll(), &error))
            return fail(error);
        return 0;
    }
    if (command == QLatin1String("verify") && args.size() == 3) {
        const QByteArray key = QByteArray::fromBase64(args[1].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!release::verifyFile(args[2], key))
            return fail(QStringLiteral("assinatura não confere"));
        QTextStream(stdout) << "assinatura confere\n";
        return 0;
    }
    return usage();
}
