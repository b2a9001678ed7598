/*
 * Converts a QDateTime to the archive's packed 32-bit date-time word and back. pack works in local
 * time and clamps to the range the fields can hold. unpack builds a local QDateTime only when the
 * bit fields form a real date and time.
 */
#include "backup/DosDate.h"

namespace dosdate {

quint32 pack(const QDateTime& when)
{
    if (!when.isValid())
        return pack(QDateTime(QDate(1980, 1, 1), QTime(0, 0)));
    const QDateTime local = when.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    if (d.year() < 1980)
        return (1u << 5 | 1u) << 16;
    if (d.year() > 2107)
        return ((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u);
    const quint32 date = quint32(d.year() - 1980) << 9 | quint32(d.month()) << 5 | quint32(d.day());
    // Seconds are halved: 13:45:59 packs as 13 << 11 | 45 << 5 | 29.
    const quint32 time = quint32(t.hour()) << 11 | quint32(t.minute()) << 5 | quint32(t.second() / 2);
    return date << 16 | time;
}

QDateTime unpack(quint32 packed)
{
    const quint32 date = packed >> 16;
    const quint32 time = packed & 0xFFFF;
    const QDate d(int(date >> 9) + 1980, int(date >> 5 & 0x0F), int(date & 0x1F));
    const int hour = int(time >> 11), minute = int(time >> 5 & 0x3F), second = int(time & 0x1F) * 2;
    if (!d.isValid() || !QTime::isValid(hour, minute, second, 0))
        return {};
    return QDateTime(d, QTime(hour, minute, second));
}

} // namespace dosdate
