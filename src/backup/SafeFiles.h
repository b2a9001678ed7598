#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>

// Opening files on behalf of an archive, whose names and whose target folder may have been
// prepared by someone else: nothing is ever written through a symbolic link, into a special file
// (FIFO, device, socket) or outside the folder it belongs to.
namespace safefiles {

// What is at a path now, without following a link in its last part.
struct Entry {
    bool exists = false;
    bool regular = false; // a plain file (not a link, folder or special file)
    QDateTime modified;
};
Entry inspect(const QString& path);

// A file restored under a temporary name in its final folder and renamed over the final name only
// when complete, so an interrupted restore never leaves a half-written file under that name, and a
// link or hard link in the target is replaced rather than written through.
//
// `root` is the folder the caller chose: it is used as it is (links included). Every folder of
// `path` below it must be a real folder; missing ones are created (0700). With an empty root the
// path is absolute and walked from "/", and a symbolic link anywhere on the way is refused: the
// stored path names where the file goes, and a folder that has since become a link (whoever made
// it) would send it elsewhere.
class RestoredFile {
public:
    RestoredFile();
    ~RestoredFile(); // discards an uncommitted file
    RestoredFile(const RestoredFile&) = delete;
    RestoredFile& operator=(const RestoredFile&) = delete;

    // False with a reason in error() when the path cannot be written safely. `announce`, when
    // given, hears the temporary file's path before the file is made.
    bool open(const QString& root, const QString& path, const std::function<void(const QString&)>& announce = {});
    QFile& file() { return *m_file; }
    // Sets the date, syncs and renames the file into place.
    bool commit(const QDateTime& modified);
    // Sets the date and syncs, but leaves the file under its temporary name (tempPath()) for the
    // caller to move in later with moveIntoPlace().
    bool finish(const QDateTime& modified);
    QString tempPath() const { return m_tempPath; }
    void discard();
    QString error() const { return m_error; }

private:
    bool fail(const QString& what, int errorNumber);

    bool flushAndDate(const QDateTime& modified);

    std::unique_ptr<QFile> m_file;
    QString m_path;
    QString m_tempPath;
    QString m_error;
#ifdef Q_OS_UNIX
    int m_folder = -1;
    QByteArray m_name;
    QByteArray m_tempName;
#endif
};

// Whether a restored file could be put at the absolute `path` now: no link on the way, and nothing
// but a regular file (or nothing) under the name. False with the reason in `why`.
bool checkTarget(const QString& path, QString* why);
// Renames a file finished beside its target (RestoredFile::finish) over the target, in one step.
// The folders are walked again without following any link, and only a regular file, a link (which is
// replaced, never written through) or nothing may be under the target's name.
bool moveIntoPlace(const QString& temporary, const QString& path, QString* why);

// Opens a file to be stored in an archive. Without followLinks a symbolic link is refused; a FIFO,
// device or socket always is (reading one could block forever or have side effects).
// `why` gets the reason when it returns false.
bool openSource(QFile& file, const QString& path, bool followLinks, QString* why);

// Text of an errno value, for messages.
QString systemError(int errorNumber);

} // namespace safefiles
