#pragma once

#include <QByteArray>
#include <QString>

// Names and titles inside an archive are 8-bit text in the Windows Western code page (1252), the
// code page the archives of the shops' Windows machines were written in.
namespace archivetext {

QByteArray encode(const QString& text); // characters outside the code page become '?'
QString decode(const QByteArray& bytes);

} // namespace archivetext
