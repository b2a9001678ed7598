#pragma once

#include <QByteArray>
#include <QString>

// The vendor's side of updates: a key pair and the detached signature of a release file, in the
// form the updater checks (Ed25519 over the file's SHA-512, 64 raw bytes in file + ".sig").
namespace release {

struct KeyPair {
    QByteArray publicKey; // 32 bytes
    QByteArray secretKey; // 64 bytes; stays with the vendor
};
KeyPair generateKeys();

// Writes path + ".sig". False (with the reason in error) when the file cannot be read or the
// signature written, or the secret key has the wrong size.
bool signFile(const QString& path, const QByteArray& secretKey, QString* error);
// Checks path against path + ".sig".
bool verifyFile(const QString& path, const QByteArray& publicKey);

} // namespace release
