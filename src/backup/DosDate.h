#pragma once

#include <QDateTime>
#include <QtGlobal>

// Packed DOS date and time as the archive stores them: date in the high 16 bits
// (year-1980 << 9 | month << 5 | day), time in the low 16 bits (hour << 11 | minute << 5 | second / 2),
// in local time. Two-second resolution; years outside 1980..2107 are clamped to the ends.
namespace dosdate {

quint32 pack(const QDateTime& when);
// An invalid QDateTime when the value holds no real date (month 0, day 31 of April, ...).
QDateTime unpack(quint32 packed);

} // namespace dosdate
