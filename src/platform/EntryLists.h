#pragma once

#include <QString>
#include <QStringList>

// The remembered-entry lists of the work folder ("lista_saida.txt", "emitente_nome.txt" …): plain
// UTF-8 text, one entry per line, that feed the drop-downs of the cash and receipt screens.
namespace entrylists {

// The entries of a list, in file order, blank lines left out; empty when the file is missing.
QStringList read(const QString& fileName);
// Whether the list's file exists in the work folder (some screens offer their lists only then).
bool exists(const QString& fileName);
// Writes the list whole, replacing the file in one step so a failure never leaves half a list.
bool write(const QString& fileName, const QStringList& entries);
// Adds an entry at the end unless the list already holds it (compared without regard to case or
// surrounding blanks). True when the entry is in the list afterwards.
bool remember(const QString& fileName, const QString& entry);

} // namespace entrylists
