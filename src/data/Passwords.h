#pragma once

#include <QByteArray>
#include <QString>

// Salted Argon2id hashes for user and table passwords. The clear text is never stored or logged.
namespace passwords {

QString hash(const QString& password);
// True when password matches the stored hash. A stored value that is not a hash never matches.
bool verify(const QString& storedHash, const QString& password);
// A quick confirmation beside the slow hash, for a password handed over at every start (the table
// password): HMAC-SHA256 under a random key of this installation over the stored hash and the
// password. It is made only after verify() accepted the password against that very hash, so it can
// confirm nothing verify() would refuse; a changed hash (new password, another database) no longer
// matches and the slow check runs again. The key must be kept apart from the database: beside the
// hash anyone holding a copy of the database could test guesses at HMAC speed.
QByteArray newProofKey();
QByteArray proof(const QByteArray& key, const QString& storedHash, const QString& password);
// Compares in constant time; a key or proof of the wrong size never matches.
bool proofMatches(const QByteArray& key, const QString& storedHash, const QString& password, const QByteArray& proof);
// A random password for settings that need one and have none yet.
QString random(int length = 20);

} // namespace passwords
