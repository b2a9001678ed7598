#pragma once

#include <QString>
#include <QStringList>

class TBackupFile;

// Restores an archive to the stored paths themselves (no target folder), so that the files it
// concerns end up either all as they were or all restored, whatever stops the run.
//
// There is no one folder to stage beside, so every file is first written complete (synced, dated)
// under a temporary name beside its own target. A journal in the work folder's private folder lists
// each temporary file before it is made. When the whole archive was read and checked, the journal
// gets the list of moves and then its commit line; only then are the files renamed over their
// targets. recover() (run by the next restore) removes the temporary files of a journal without
// commit, and finishes the moves of one with it.
class InPlaceRestore {
public:
    explicit InPlaceRestore(const QString& journalFolder);

    // False when the archive could not be read whole (the engine says why) or a file could not be
    // put in place (problem() says which).
    bool restore(TBackupFile& engine, const QString& archive);
    QString problem() const { return m_problem; }

    // Settles what interrupted restores left; journals of a restore still running are left alone.
    // What could not be finished is appended to problems.
    static void recover(const QString& journalFolder, QStringList* problems = nullptr);
    // <work folder>/Priv
    static QString defaultJournalFolder();

private:
    QString m_folder;
    QString m_problem;
};
