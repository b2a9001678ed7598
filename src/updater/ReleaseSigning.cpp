#include "updater/ReleaseSigning.h"

#include <QFile>
#include <QSaveFile>

#include <sodium.h>

namespace release {

namespace {

// Feeds the whole file to the multi-part state, so large releases need not fit in memory.
bool hashFile(const QString& path, crypto_sign_state* state)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    crypto_sign_init(state);
    while (!f.atEnd()) {
        const QByteArray chunk = f.read(1 << 16);
        if (chunk.isEmpty() && f.error() != QFile::NoError)
            return false;
        crypto_sign_update(state, reinterpret_cast<const unsigned char*>(chunk.constData()), size_t(chunk.size()));
    }
    return true;
}

void init()
{
    if (sodium_init() < 0)
        qFatal("libsodium could not be initialised");
}

} // namespace

KeyPair generateKeys()
{
    init();
    KeyPair k { QByteArray(crypto_sign_PUBLICKEYBYTES, 0), QByteArray(crypto_sign_SECRETKEYBYTES, 0) };
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(k.publicKey.data()), reinterpret_cast<unsigned char*>(k.secretKey.data()));
    return k;
}

bool signFile(const QString& path, const QByteArray& secretKey, QString* error)
{
    init();
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES) {
        *error = QStringLiteral("chave secreta inválida");
        return false;
    }
    crypto_sign_state state;
    if (!hashFile(path, &state)) {
        *error = QStringLiteral("não foi possível ler %1").arg(path);
        return false;
    }
    QByteArray sig(crypto_sign_BYTES, 0);
    crypto_sign_final_create(&state, reinterpret_cast<unsigned char*>(sig.data()), nullptr,
        reinterpret_cast<const unsigned char*>(secretKey.constData()));
    QSaveFile out(path + QStringLiteral(".sig"));
    if (!out.open(QIODevice::WriteOnly) || out.write(sig) != sig.size() || !out.commit()) {
        *error = QStringLiteral("não foi possível gravar %1.sig").arg(path);
        return false;
    }
    return true;
}

bool verifyFile(const QString& path, const QByteArray& publicKey)
{
    init();
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    QFile sigFile(path + QStringLiteral(".sig"));
    if (!sigFile.open(QIODevice::ReadOnly))
        return false;
    QByteArray sig = sigFile.readAll();
    crypto_sign_state state;
    if (sig.size() != crypto_sign_BYTES || !hashFile(path, &state))
        return false;
    return crypto_sign_final_verify(&state, reinterpret_cast<unsigned char*>(sig.data()),
               reinterpret_cast<const unsigned char*>(publicKey.constData()))
        == 0;
}

} // namespace release
