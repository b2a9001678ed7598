#pragma once

#include <QString>

// Salted Argon2id hashes for user and table passwords. The clear text is never stored or logged.
namespace passwords {

QString hash(const QString& password);
// True when password matches the stored hash. A stored value that is not a hash never matches.
bool verify(const QString& storedHash, const QString& password);
// A random password for settings that need one and have none yet.
QString random(int length = 20);

} // namespace passwords
