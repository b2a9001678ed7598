#pragma once

#include "updater/ReleaseManifest.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>

// The vendor's side of updates, and the signature check the updater shares with it: a release is
// the program file, its manifest (file + ".release") and the Ed25519 detached signature of the
// manifest's bytes (file + ".release.sig", 64 raw bytes).
namespace release {

inline constexpr const char* manifestSuffix = ".release";
inline constexpr const char* signatureSuffix = ".release.sig";

struct KeyPair {
    QByteArray publicKey; // 32 bytes
    QByteArray secretKey; // 64 bytes; stays with the vendor
};
KeyPair generateKeys();

// The 64-byte signature of message, empty when the secret key has the wrong size.
QByteArray sign(const QByteArray& message, const QByteArray& secretKey);
bool verify(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey);
// A published signature is its 64 raw bytes or their base64 text; empty when it is neither.
QByteArray decodeSignature(const QByteArray& published);

// The SHA-512 of a file, read in pieces; empty when it cannot be read.
QByteArray fileSha512(const QString& path, qint64* size);

// Writes the manifest and its signature beside a main program file. The name and version come
// from the file's own marker (which must name program), so a manifest can only say what the file is; the size and hash
// from its bytes. False with the reason in error.
bool publish(const QString& programPath, const QString& program, const QByteArray& secretKey, const QString& platform,
    const QDate& date, QString* error);
// Checks a published release beside programPath: the signature over the manifest, the manifest's
// form, and the file against it. The manifest, or nothing with the reason in error.
std::optional<Manifest> checkPublished(const QString& programPath, const QByteArray& publicKey, QString* error);

} // namespace release
