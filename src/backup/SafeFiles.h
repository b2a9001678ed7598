#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>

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
// path is absolute and walked from "/"; a link in one of its folders is followed only when the
// link belongs to root or to us, so that another user's link cannot redirect the restore.
class RestoredFile {
public:
    RestoredFile();
    ~RestoredFile(); // discards an uncommitted file
    RestoredFile(const RestoredFile&) = delete;
    RestoredFile& operator=(const RestoredFile&) = delete;

    // False with a reason in error() when the path cannot be written safely.
    bool open(const QString& root, const QString& path);
    QFile& file() { return *m_file; }
    // Sets the date, syncs and renames the file into place.
    bool commit(const QDateTime& modified);
    void discard();
    QString error() const { return m_error; }

private:
    bool fail(const QString& what, int errorNumber);

    std::unique_ptr<QFile> m_file;
    QString m_path;
    QString m_error;
#ifdef Q_OS_UNIX
    int m_folder = -1;
    QByteArray m_name;
    QByteArray m_tempName;
#endif
};

// Opens a file to be stored in an archive. Without followLinks a symbolic link is refused; a FIFO,
// device or socket always is (reading one could block forever or have side effects).
// `why` gets the reason when it returns false.
bool openSource(QFile& file, const QString& path, bool followLinks, QString* why);

// Text of an errno value, for messages.
QString systemError(int errorNumber);

} // namespace safefiles
