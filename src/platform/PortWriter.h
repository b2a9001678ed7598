#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// Writes a coupon printer's byte stream to where the shop's printer setting points. A setting is
// one of:
//   - a device path: /dev/usb/lp0, /dev/ttyS0, /dev/ttyUSB0...
//   - a classic port name: LPT1..LPT9 → /dev/lp0.., COM1..COM99 → /dev/ttyS0.. (case ignored, an
//     ending ':' allowed)
//   - a print queue written raw: "cups:QUEUE", handed to `lp -d QUEUE -o raw`
//   - any other path: a file, replaced from its start
//
// A printer must never be able to hold the till: the port is opened without waiting, and every
// wait (a pipe nobody reads yet, a printer out of paper) has a deadline. Nothing is ever created
// under /dev: a device that is not there is an error that names it.
namespace port {

struct Destination {
    enum Kind { Path, Queue };
    Kind kind = Path;
    QString target; // the path to open, or the queue's name
};

Destination resolve(const QString& setting);

// Folders a coupon may never land in: a mistyped setting such as "tbVendas.db" would otherwise
// replace a table, the settings file or the program itself with a coupon. The data folder, the work
// folder and the program folder by default.
QStringList guardedFolders();

// Why the setting cannot be used (a Portuguese text for the user), or empty when it can.
QString refusal(const QString& setting, const QStringList& guarded = guardedFolders());

// How long the port may keep us waiting: for the device to let us in (a pipe whose reader has not
// come yet), and for it to take more bytes (a printer out of paper, a serial cable pulled).
struct Deadlines {
    int openMs = 5000;
    int writeMs = 8000;
};
Deadlines defaultDeadlines();
// Tests shorten them.
void setDefaultDeadlines(const Deadlines& deadlines);

// Called every tenth of a second or so while the port keeps us waiting, so the window can repaint.
using Waiting = std::function<void()>;

// Opens the destination, writes every byte and closes it. On failure returns false and puts the
// system's reason, in Portuguese, in error; when some bytes had already gone out the text says the
// coupon was cut short, so nobody takes a half-printed coupon for a whole one.
bool write(const QString& setting, const QByteArray& bytes, QString* error,
    const QStringList& guarded = guardedFolders(), const Deadlines& deadlines = defaultDeadlines(),
    const Waiting& waiting = {});

// The reason behind a system error number, in words for the shop.
QString reason(int errorNumber);

} // namespace port
