#pragma once

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Services of the operating system the programs use, behind one seam so tests can stand in.
namespace sys {

// Starts one of our programs (by base name, from the folder of the running one) as a separate
// process, with no arguments, and does not wait for it. False when it could not be started.
bool startProgram(const QString& baseName);
// Opens an address (web page, "mailto:") with the desktop's default program.
bool openUrl(const QString& url);

// Every program calls this first: a printer pipe or socket whose reader went away must fail the
// write with an error the user is shown, not end the program (Unix sends SIGPIPE by default).
void ignoreBrokenPipe();

// Tests replace both with recorders.
struct Hooks {
    std::function<bool(const QString&)> startProgram;
    std::function<bool(const QString&)> openUrl;
};
void setHooks(Hooks hooks);

// What the programs write holds the shop's clients, notes and password hashes: every file and
// folder made from here on is private to the user who runs them (umask 077), whatever the session's
// umask. Each program calls this first thing; the explicit modes elsewhere stay as a second line.
void keepNewFilesPrivate();

} // namespace sys

// One running copy per machine, whoever runs it: a lock named after the program, held until exit.
//
// On Unix the lock is flock() on a file in /tmp (never $TMPDIR, which differs between users). The
// kernel drops the lock when its process ends, however it ends, so a copy that crashed leaves no
// stale lock behind whichever user ran it: the file may stay, but nobody holds it. The file is
// made 0666 so that every user can open it to lock it; /tmp is sticky, so only its owner could
// remove it, and nobody needs to. It is opened without following a link and must be a regular
// file, so a link planted there cannot make us create or truncate anything elsewhere.
//
// Another user can make that file unusable for us (created with no permissions, or a folder in its
// place). Then the lock falls back to one of this user's own, in the session's runtime folder
// ($XDG_RUNTIME_DIR, else the work folder): still one copy per user, and the program says so once
// per session (fallbackNotice()).
class SingleInstance {
public:
    explicit SingleInstance(const QString& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now holds the lock (or already did).
    bool tryLock();
    QString lockPath() const { return m_path; }

    // Whether the lock taken is this user's own, because the machine-wide file could not be used.
    bool usingPersonalLock() const { return m_personal; }
    QString personalLockPath() const;
    // The Portuguese text that says the fallback happened, the first time in this session; empty
    // when there is nothing to say (the machine-wide lock was taken, or this was already said).
    QString fallbackNotice();

private:
    QString m_path;
    bool m_personal = false;
    QString m_why; // why the machine-wide file could not be used
#ifdef Q_OS_UNIX
    int m_fd = -1;
#else
    std::unique_ptr<QLockFile> m_lock;
#endif
};
