/*
 * Signs, verifies and checks releases with libsodium. publish reads a program file's marker and
 * hashes its bytes. It writes the manifest, parses it back so nothing the updater would refuse
 * goes out, then signs it and saves both files beside the program. checkPublished runs the same
 * steps from the other end. It verifies the signature before trusting any field, then parses the
 * manifest, then matches the file's size, hash and marker version against it.
 */
#include "updater/ReleaseSigning.h"

#include <QFile>
#include <QSaveFile>

#include <sodium.h>

namespace release {

namespace {

    void init()
    {
        // sodium_init returns 1 when already initialised, so calling this before every operation
        // is harmless; only a negative result stops the program.
        if (sodium_init() < 0)
            qFatal("libsodium could not be initialised");
    }

    const unsigned char* bytes(const QByteArray& a) { return reinterpret_cast<const unsigned char*>(a.constData()); }

    bool save(const QString& path, const QByteArray& data)
    {
        QSaveFile out(path);
        // QSaveFile writes to a temporary file and commit puts it in place, so a failed write
        // leaves any earlier file as it was.
        return out.open(QIODevice::WriteOnly) && out.write(data) == data.size() && out.commit();
    }

    QByteArray readSmall(const QString& path, qint64 limit, bool* ok)
    {
        QFile f(path);
        *ok = f.open(QIODevice::ReadOnly);
        // One byte past the limit is read so an oversize file is seen as oversize by the checks
        // after it. ok is false only when the file cannot be opened.
        const QByteArray data = *ok ? f.read(limit + 1) : QByteArray();
        return data;
    }

} // namespace

KeyPair generateKeys()
{
    init();
    KeyPair k { QByteArray(crypto_sign_PUBLICKEYBYTES, 0), QByteArray(crypto_sign_SECRETKEYBYTES, 0) };
    crypto_sign_keypair(
        reinterpret_cast<unsigned char*>(k.publicKey.data()), reinterpret_cast<unsigned char*>(k.secretKey.data()));
    return k;
}

QByteArray sign(const QByteArray& message, const QByteArray& secretKey)
{
    init();
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    QByteArray sig(crypto_sign_BYTES, 0);
    // The length pointer is null because a detached signature always has crypto_sign_BYTES bytes.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr, bytes(message), size_t(message.size()),
        bytes(secretKey));
    return sig;
}

bool verify(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey)
{
    init();
    // Sizes are checked first because libsodium reads fixed lengths from these pointers.
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(bytes(signature), bytes(message), size_t(message.size()), bytes(publicKey)) == 0;
}

QByteArray decodeSignature(const QByteArray& published)
{
    // Exactly 64 bytes are taken as raw. Base64 of 64 bytes is 88 characters, so the two forms
    // cannot be confused. trimmed drops a line end, and any bad base64 character gives an empty
    // result.
    if (published.size() == crypto_sign_BYTES)
        return published;
    const QByteArray decoded = QByteArray::fromBase64(published.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded.size() == crypto_sign_BYTES ? decoded : QByteArray();
}

QByteArray fileSha512(const QString& path, qint64* size)
{
    init();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    crypto_hash_sha512_state state;
    crypto_hash_sha512_init(&state);
    qint64 total = 0;
    while (true) {
        const QByteArray chunk = f.read(1 << 20);
        // An empty chunk is either the end of the file or a read error; error() tells which, and
        // on error no digest and no size are given.
        if (chunk.isEmpty()) {
            if (f.error() != QFileDevice::NoError)
                return {};
            break;
        }
        crypto_hash_sha512_update(&state, bytes(chunk), size_t(chunk.size()));
        total += chunk.size();
    }
    QByteArray digest(crypto_hash_sha512_BYTES, 0);
    crypto_hash_sha512_final(&state, reinterpret_cast<unsigned char*>(digest.data()));
    if (size)
        *size = total;
    return digest;
}

bool publish(const QString& programPath, const QString& program, const QByteArray& secretKey, const QString& platform,
    const QDate& date, QString* error)
{
    Manifest m;
    m.program = program;
    m.platform = platform;
    m.date = date;
    m.version = programVersionInFile(programPath, program);
    // error is written without a check, so callers must pass one.
    if (m.version.isEmpty()) {
        *error = QStringLiteral("%1 não traz a marca de versão do %2 (não é o programa principal?)")
                     .arg(programPath, program);
        return false;
    }
    m.sha512 = fileSha512(programPath, &m.size);
    if (m.sha512.isEmpty()) {
        *error = QStringLiteral("não foi possível ler %1").arg(programPath);
        return false;
    }
    const QByteArray text = writeManifest(m);
    // What the updater will refuse is not published: an empty or oversize file, a bad platform name.
    if (!parseManifest(text, error))
        return false;
    const QByteArray signature = sign(text, secretKey);
    if (signature.isEmpty()) {
        *error = QStringLiteral("chave secreta inválida");
        return false;
    }
    const QString manifestPath = programPath + QLatin1String(manifestSuffix);
    const QString signaturePath = programPath + QLatin1String(signatureSuffix);
    // The manifest is saved before its signature; each file is written through QSaveFile.
    if (!save(manifestPath, text) || !save(signaturePath, signature)) {
        *error = QStringLiteral("não foi possível gravar %1 e %2").arg(manifestPath, signaturePath);
        return false;
    }
    return true;
}

std::optional<Manifest> checkPublished(const QString& programPath, const QByteArray& publicKey, QString* error)
{
    const QString manifestPath = programPath + QLatin1String(manifestSuffix);
    const QString signaturePath = programPath + QLatin1String(signatureSuffix);
    bool ok = false;
    const QByteArray text = readSmall(manifestPath, maxManifestBytes, &ok);
    if (!ok) {
        *error = QStringLiteral("não foi possível ler %1").arg(manifestPath);
        return std::nullopt;
    }
    // A valid signature is 64 raw bytes or 88 base64 characters, well within 256; anything larger
    // fails to decode.
    const QByteArray signature = decodeSignature(readSmall(signaturePath, 256, &ok));
    if (!ok) {
        *error = QStringLiteral("não foi possível ler %1").arg(signaturePath);
        return std::nullopt;
    }
    // The signature is checked before the manifest is parsed, so no field of an unsigned text is
    // used.
    if (!verify(text, signature, publicKey)) {
        *error = QStringLiteral("a assinatura não confere com o manifesto");
        return std::nullopt;
    }
    std::optional<Manifest> m = parseManifest(text, error);
    if (!m)
        return std::nullopt;
    qint64 size = -1;
    const QByteArray digest = fileSha512(programPath, &size);
    if (digest.isEmpty()) {
        *error = QStringLiteral("não foi possível ler %1").arg(programPath);
        return std::nullopt;
    }
    if (size != m->size || digest != m->sha512) {
        *error = QStringLiteral("o arquivo não confere com o manifesto (tamanho ou SHA-512)");
        return std::nullopt;
    }
    // This compares against the marker for the program the manifest names. A file whose marker is
    // missing or disagrees gives an empty or different version, and is refused.
    const QString carried = programVersionInFile(programPath, m->program);
    if (carried != m->version) {
        *error = QStringLiteral("o arquivo traz a versão \"%1\", o manifesto diz %2").arg(carried, m->version);
        return std::nullopt;
    }
    return m;
}

} // namespace release
