/*
 * Keeps each list as a UTF-8 text file in the work folder, one entry per line. read skips blank
 * lines, and remember reads the whole list, checks for the entry and rewrites the file whole
 * through write.
 */
#include "platform/EntryLists.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringConverter>
#include <QTextStream>

namespace entrylists {

namespace {

    QString pathOf(const QString& fileName) { return QDir(folders::work()).filePath(fileName); }

} // namespace

QStringList read(const QString& fileName)
{
    QFile file(pathOf(fileName));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList out;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

bool exists(const QString& fileName) { return QFile::exists(pathOf(fileName)); }

bool write(const QString& fileName, const QStringList& entries)
{
    // QSaveFile writes aside and replaces the file only on commit, so a failed write leaves the
    // old list.
    QSaveFile file(pathOf(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    // Owner-only permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const QString& entry : entries) {
        // One entry is one line: a line break typed into an entry must not split it in two.
        QString line = entry;
        line.replace(u'\n', u' ').replace(u'\r', u' ');
        file.write(line.trimmed().toUtf8() + '\n');
    }
    return file.commit();
}

bool remember(const QString& fileName, const QString& entry)
{
    const QString text = entry.trimmed();
    if (text.isEmpty())
        return false;
    QStringList entries = read(fileName);
    // With "Loja" already listed, remember(" loja ") returns true without rewriting the file.
    for (const QString& e : entries)
        if (e.compare(text, Qt::CaseInsensitive) == 0)
            return true;
    entries << text;
    return write(fileName, entries);
}

} // namespace entrylists
