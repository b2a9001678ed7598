#pragma once

// A data folder with a known database and an archive of a different state of it, for the restore
// tests: the archive holds the role "NOVO", new notes and a file the folder lacks; the folder holds
// the role "ANTIGO", old notes, a file the archive lacks and an empty journal beside the database.

#include "TestFiles.h"
#include "data/Database.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>
#include <QStringList>

namespace restorefixture {

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) { return testfiles::readAll(path); }

// Every file of a folder with its bytes.
inline QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names)
        files.insert(name, readFile(folder + u'/' + name));
    return files;
}

inline QStringList roles(Database& db)
{
    QStringList out;
    QSqlQuery q(db.sql());
    if (!q.exec(QStringLiteral("SELECT \"Funcao\" FROM \"tbFuncao\" ORDER BY \"Funcao\"")))
        return { QStringLiteral("<query failed>") };
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Opens the database of folder the way the programs do; the roles it holds, or the reason it
// did not open.
inline QStringList rolesIn(const QString& folder)
{
    Database probe;
    if (!probe.open(folder))
        return { QStringLiteral("<does not open: %1>").arg(probe.errorText()) };
    const QStringList out = roles(probe);
    probe.close();
    return out;
}

inline bool setRole(Database& db, const QString& from, const QString& to)
{
    QSqlQuery q(db.sql());
    if (!from.isEmpty()) {
        q.prepare(QStringLiteral("DELETE FROM \"tbFuncao\" WHERE \"Funcao\" = ?"));
        q.addBindValue(from);
        if (!q.exec())
            return false;
    }
    q.prepare(QStringLiteral("INSERT INTO \"tbFuncao\" VALUES (?)"));
    q.addBindValue(to);
    return q.exec();
}

const QStringList oldRoles { QStringLiteral("ANTIGO"), QStringLiteral("ATENDENTE"), QStringLiteral("TÉCNICO") };
const QStringList newRoles { QStringLiteral("ATENDENTE"), QStringLiteral("NOVO"), QStringLiteral("TÉCNICO") };
const QByteArray oldNotes("notas antigas\n");
const QByteArray newNotes("notas novas\n");

// Leaves db closed, its folder in the "old" state. makeArchive(folder) stores the folder's files
// in the "new" state and returns whether it succeeded.
template <typename MakeArchive> bool prepare(Database& db, MakeArchive makeArchive)
{
    const QString folder = db.folder();
    if (!setRole(db, {}, QStringLiteral("NOVO")))
        return false;
    db.close();
    if (!writeFile(folder + QStringLiteral("/notas.txt"), newNotes)
        || !writeFile(folder + QStringLiteral("/novo.txt"), "so no arquivo\n") || !makeArchive(folder))
        return false;
    if (!QFile::remove(folder + QStringLiteral("/novo.txt")) || !db.reopen()
        || !setRole(db, QStringLiteral("NOVO"), QStringLiteral("ANTIGO")))
        return false;
    db.close();
    return writeFile(folder + QStringLiteral("/notas.txt"), oldNotes)
        && writeFile(folder + QStringLiteral("/solto.txt"), "fora do arquivo\n")
        && writeFile(folder + QStringLiteral("/kelvora.db-journal"), {});
}

} // namespace restorefixture
