#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TBackupFile;

// Restores an archive into the data folder so that a damaged archive, a cancelled run or a
// program killed half-way never leaves a half-restored database behind.
//
// The archive is unpacked into a staging folder beside the data folder (same file system, so the
// final moves are plain renames). Only when the engine read the whole archive without error, and
// the database file in it passes SQLite's own check, do the files move in:
//   1. a manifest listing every move is written into the "previous" folder;
//   2. each other file moves in, the file it replaces going to the previous folder first;
//   3. a journal, write-ahead log or its index left beside the old database goes to the previous
//      folder (SQLite would apply them to the restored file);
//   4. the database file moves in with one rename over the old one: the commit.
// Up to step 4 the data folder holds the previous database, from step 4 on the restored one, so
// either opens as a whole. recover() puts back the files of steps 2 and 3 when the commit was not
// reached, and removes the leftovers either way.
class StagedRestore {
public:
    enum class Outcome {
        Restored,
        MissingArchive, // nothing was read
        ArchiveFailed, // the engine reported an error or the run was cancelled
        DatabaseDamaged, // the archive was read but its database file does not pass the check
        SwapFailed, // a move into the data folder failed; the previous files were put back
        Refused, // OnStaged refused what the archive holds; problem() says why
    };

    explicit StagedRestore(const QString& dataFolder);

    // The engine's restore mode is applied to what the data folder holds.
    Outcome restore(TBackupFile& engine, const QString& archive);
    // What went wrong outside the engine (the engine keeps its own ErrorDetail()).
    QString problem() const { return m_problem; }

    QString dataFolder() const { return m_dataFolder; }
    static QString stagingFolder(const QString& dataFolder); // <data>.restore
    static QString previousFolder(const QString& dataFolder); // <data>.previous

    // Finishes or undoes what an interrupted restore left beside the data folder. Cheap when there is
    // nothing left over, so the programs call it before they touch the data folder.
    static void recover(const QString& dataFolder);

    // Called after each change on disk while the files move in, with a label such as "manifest",
    // "aside:notas.txt", "in:notas.txt", "commit". The crash tests stop the process there (the same
    // labels reach steps::reached()).
    std::function<void(const QString& step)> OnStep;
    // Called once the archive was unpacked whole and its database passed the check, before anything
    // moves in: the last word on the staged files, which it may also change. False (with the reason
    // in `problem`) leaves the data folder as it was.
    std::function<bool(const QString& stagingFolder, QString* problem)> OnStaged;

    static constexpr const char* databaseFile = "kelvora.db";
    static constexpr const char* journalFile = "kelvora.db-journal";
    static constexpr const char* manifestFile = "restore.manifest";

private:
    bool checkStagedDatabase(const QString& staging);
    bool swapIn(const QString& staging, const QString& previous);
    void step(const QString& label);

    QString m_dataFolder;
    QString m_problem;
};
