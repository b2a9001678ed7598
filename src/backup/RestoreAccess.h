#pragma once

#include <QString>

#include <functional>
#include <optional>

// Whether a restored database lets this installation in, decided before it replaces anything.
//
// The users table opens only with the installation's table password (Kelvora.ini), and a database
// keeps just a salted hash of the password it was made with. An archive made on another computer,
// or before the work folder was set up again, carries another one's hash: restored as it is, nobody
// could log in. So the staged database is checked first:
//   - made with this installation's table password: it must have an active user, or nobody could
//     log in after the restore;
//   - made with another one: the password of one of the archive's own active administrators is
//     asked for (checked against the archive's users, as a login is) and the database is re-keyed
//     to this installation's table password (one is made up and saved when the installation has
//     none yet). The archive never holds the table password itself.
// Whatever is refused leaves the data folder and the server database as they were.
namespace restoreaccess {

// Asks for the password of an administrator of the archive; `previousWrong` says the last one
// typed did not match. nullopt when the person gives up.
using AskPassword = std::function<std::optional<QString>(bool previousWrong)>;

// The database file in `folder` (unpacked from an archive, not yet in place): true when this
// installation can log in to it, after re-keying it when needed. Without a database file there is
// nothing to decide. False with a Portuguese reason in `problem`.
bool admit(const QString& folder, const AskPassword& askPassword, QString* problem);

// How many passwords are taken before the restore is refused.
inline constexpr int attempts = 3;

// The question the screens ask, and its title.
QString questionTitle();
QString question(bool previousWrong);

} // namespace restoreaccess
