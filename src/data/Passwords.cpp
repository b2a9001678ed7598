/*
 * Wraps libsodium for password hashing, keyed proofs and random passwords, and each entry point
 * calls init() first. hash and verify use the library's self-describing hash strings. proof builds
 * an HMAC over the stored hash and the clear password, and proofMatches recomputes it and
 * compares.
 */
#include "data/Passwords.h"

#include <QByteArray>
#include <sodium.h>
#include <stdexcept>

namespace passwords {

namespace {
void init()
{
    // The static is initialised once. sodium_init returns 0 or 1 on success, and a failure is
    // remembered, so every later call throws.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}
}

QString hash(const QString& password)
{
    init();
    const QByteArray utf8 = password.toUtf8();
    // crypto_pwhash_str writes a NUL-terminated ASCII string holding algorithm, parameters, salt
    // and hash, which is why fromLatin1 reads it back whole.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool verify(const QString& storedHash, const QString& password)
{
    init();
    const QByteArray h = storedHash.toLatin1();
    // A value as long as the buffer cannot hold a real hash with its terminator, so it and the
    // empty value are refused before reaching the verifier.
    if (h.isEmpty() || h.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size())) == 0;
}

QByteArray newProofKey()
{
    init();
    QByteArray key(crypto_auth_hmacsha256_KEYBYTES, Qt::Uninitialized);
    crypto_auth_hmacsha256_keygen(reinterpret_cast<unsigned char*>(key.data()));
    return key;
}

QByteArray proof(const QByteArray& key, const QString& storedHash, const QString& password)
{
    init();
    if (key.size() != crypto_auth_hmacsha256_KEYBYTES)
        return {};
    // The hash's length goes first, so that no other split of the same bytes gives the same proof.
    const QByteArray hashBytes = storedHash.toUtf8();
    // For a stored hash "abc" the message is "3:abc" followed by the password's UTF-8 bytes.
    const QByteArray message = QByteArray::number(hashBytes.size()) + ':' + hashBytes + password.toUtf8();
    QByteArray out(crypto_auth_hmacsha256_BYTES, Qt::Uninitialized);
    crypto_auth_hmacsha256(reinterpret_cast<unsigned char*>(out.data()),
        reinterpret_cast<const unsigned char*>(message.constData()), static_cast<unsigned long long>(message.size()),
        reinterpret_cast<const unsigned char*>(key.constData()));
    return out;
}

bool proofMatches(const QByteArray& key, const QString& storedHash, const QString& password, const QByteArray& given)
{
    const QByteArray expected = proof(key, storedHash, password);
    // The size check must come first, because crypto_verify_32 always reads exactly 32 bytes from
    // each side.
    return !expected.isEmpty() && given.size() == expected.size()
        && crypto_verify_32(reinterpret_cast<const unsigned char*>(given.constData()),
               reinterpret_cast<const unsigned char*>(expected.constData()))
        == 0;
}

QString random(int length)
{
    init();
    static const char alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(alphabet[randombytes_uniform(sizeof alphabet - 1)]);
    return out;
}

} // namespace passwords
