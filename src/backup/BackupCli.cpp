/*
 * Turns an argument list into one of three commands (backup, restore, list) run on the archive
 * engine TBackupFile, and returns 0 for success, 1 for a failed run and 2 for a usage error. Each
 * command parses its own options with parse, builds an engine and attaches a Console that routes
 * the engine's error and progress callbacks to the error stream. The work itself goes to helpers:
 * replacingbackup for a backup, and StagedRestore or InPlaceRestore for a restore. Restore and
 * list first recover what an interrupted run left, and take continuation volumes only from beside
 * the archive.
 */
#include "backup/BackupCli.h"

#include "backup/BackupFile.h"
#include "backup/DatabaseCopies.h"
#include "backup/DosDate.h"
#include "backup/InPlaceRestore.h"
#include "backup/ReplacingBackup.h"
#include "backup/StagedRestore.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTextStream>

#include <limits>
#include <optional>
#include <utility>

namespace backupcli {

namespace {

    // Prefix of every line written by Console::say and usageError.
    const QString programName = QStringLiteral("kelvora-backup");

    // What parse yields: the words not starting with "--" in their order, the last value given for
    // each value option, and each flag once per time it appeared.
    struct Arguments {
        QStringList positional;
        QMap<QString, QString> values;
        QStringList flags;
    };

    // Options may come anywhere after the command, as "--name value" or "--name=value".
    std::optional<Arguments> parse(
        const QStringList& args, const QStringList& valueOptions, const QStringList& flagOptions, QString& problem)
    {
        Arguments parsed;
        for (qsizetype i = 0; i < args.size(); ++i) {
            const QString& arg = args[i];
            if (!arg.startsWith(QStringLiteral("--"))) {
                parsed.positional.append(arg);
                continue;
            }
            const qsizetype equals = arg.indexOf(u'=');
            const QString name = equals < 0 ? arg : arg.left(equals);
            // A flag written with "=value" is not taken as a flag; unless the same name is also a
            // value option, it ends as an unknown option.
            if (flagOptions.contains(name) && equals < 0) {
                parsed.flags.append(name);
            } else if (valueOptions.contains(name)) {
                if (equals >= 0) {
                    parsed.values[name] = arg.mid(equals + 1);
                } else if (i + 1 < args.size()) {
                    // The next word is the value whatever it looks like, so "--title --level" sets
                    // the title to "--level".
                    parsed.values[name] = args[++i];
                } else {
                    problem = QStringLiteral("%1 needs a value").arg(name);
                    // problem is set only on failure, and the callers pass it straight to
                    // usageError.
                    return std::nullopt;
                }
            } else {
                problem = QStringLiteral("unknown option %1").arg(arg);
                return std::nullopt;
            }
        }
        return parsed;
    }

    // Reports the engine's words on stderr and, on a terminal, a running percentage.
    class Console {
    public:
        // Replaces the engine's OnError, OnProcessEvents and, when asked, OnProgress callbacks.
        // The lambdas capture this, so the engine must not report through them once the Console is
        // gone.
        Console(TBackupFile& engine, QTextStream& err, bool showProgress)
            : m_err(err)
        {
            // The engine's words, then what they were about: the file and the system's reason.
            engine.OnError = [this](TBackupFile& sender, int, const QString& text) {
                const QString detail = sender.ErrorDetail();
                // The engine's text, followed by its ErrorDetail when that detail is not empty.
                say(detail.isEmpty() ? text : text + QStringLiteral(": ") + detail);
            };
            engine.OnProcessEvents = [](TBackupFile&) {};
            if (showProgress) {
                engine.OnProgress = [this](TBackupFile&, const QString& name, int percent, bool&) {
                    // Redraws only when the percentage changes: reports of 41, 41, 42 give two
                    // writes. "\r" returns to the line start and "\x1b[K" erases what a longer
                    // earlier name left. The cancel flag is never touched, so the run goes on.
                    if (percent == m_lastPercent)
                        return;
                    m_lastPercent = percent;
                    m_err << "\r" << QString::number(percent).rightJustified(3) << "% " << name << "\x1b[K";
                    m_err.flush();
                    m_progressShown = true;
                };
            }
        }

        void say(const QString& text)
        {
            // A message never lands in the middle of a progress line: any open one is ended first.
            endProgressLine();
            m_err << programName << ": " << text << "\n";
            m_err.flush();
        }

        void endProgressLine()
        {
            if (m_progressShown)
                m_err << "\n";
            m_progressShown = false;
            // With the last percentage forgotten, the next progress report draws a fresh line even
            // at the same percentage.
            m_lastPercent = -1;
        }

    private:
        QTextStream& m_err;
        int m_lastPercent = -1;
        bool m_progressShown = false;
    };

    int usageError(QTextStream& err, const QString& problem)
    {
        err << programName << ": " << problem << "\n" << usage();
        err.flush();
        // Exit code 2 keeps a wrong command line apart from a run that failed (1).
        return 2;
    }

    int backup(const QStringList& args, QTextStream& err, bool showProgress)
    {
        QString problem;
        const auto parsed
            = parse(args, { QStringLiteral("--level"), QStringLiteral("--max-size"), QStringLiteral("--title") },
                { QStringLiteral("--no-file-list"), QStringLiteral("--follow-links") }, problem);
        if (!parsed)
            return usageError(err, problem);
        if (parsed->positional.size() < 2)
            return usageError(err, QStringLiteral("backup needs an archive and at least one file pattern"));

        TBackupFile engine;
        engine.setBackupTitle(parsed->values.value(QStringLiteral("--title"), QStringLiteral("Back-up")));
        engine.setCompressionLevel(TBackupFile::clFastest);
        const QString level = parsed->values.value(QStringLiteral("--level"), QStringLiteral("fastest"));
        static const QMap<QString, TBackupFile::TCompressionLevel> levels = {
            { QStringLiteral("fastest"), TBackupFile::clFastest },
            { QStringLiteral("none"), TBackupFile::clNone },
            { QStringLiteral("default"), TBackupFile::clDefault },
            { QStringLiteral("max"), TBackupFile::clMax },
        };
        if (!levels.contains(level))
            return usageError(err, QStringLiteral("unknown level %1").arg(level));
        engine.setCompressionLevel(levels.value(level));
        if (parsed->values.contains(QStringLiteral("--max-size"))) {
            bool ok = false;
            const qint64 maxSize = parsed->values.value(QStringLiteral("--max-size")).toLongLong(&ok);
            // Accepts 0 up to the largest qint32, because the setter takes a qint32. "abc", "-1"
            // and "3000000000" are all refused.
            if (!ok || maxSize < 0 || maxSize > std::numeric_limits<qint32>::max())
                return usageError(err, QStringLiteral("--max-size takes a number of bytes up to 2147483647"));
            engine.setMaxSize(qint32(maxSize));
        }
        engine.setSaveFileID(!parsed->flags.contains(QStringLiteral("--no-file-list")));
        engine.setFollowLinks(parsed->flags.contains(QStringLiteral("--follow-links")));
        // A split archive's volumes only restore together.
        engine.setTieVolumes(true); // a split archive's volumes only restore together

        // "/s" given as its own word belongs to the pattern before it.
        QStringList patterns;
        for (const QString& pattern : parsed->positional.mid(1)) {
            if (pattern.compare(QStringLiteral("/s"), Qt::CaseInsensitive) == 0 && !patterns.isEmpty())
                patterns.last() += QStringLiteral(" /s");
            else
                patterns.append(pattern);
        }

        Console console(engine, err, showProgress);
        const QString archive = parsed->positional.first();
        // A pattern that matches nothing is a typing error or a folder that is not there (a share
        // that did not mount): an archive without those files must not pass for a backup.
        for (const QString& pattern : std::as_const(patterns)) {
            // Every pattern is checked before anything is written, so one empty pattern stops the
            // whole backup with exit code 1.
            if (TBackupFile::listFiles(pattern, false, engine.FollowLinks()).isEmpty()) {
                console.say(QStringLiteral("no file matches %1; no archive was written").arg(pattern));
                return 1;
            }
        }
        // The handler leaves continueRun as it is, so each new volume is opened without a
        // question.
        engine.OnNeedDisk = [](TBackupFile&, int, bool&) {}; // volumes go beside the archive
        // A database among the files may be in use: it is stored from a consistent copy of itself.
        databasefiles::ConsistentCopies copies(folders::priv());
        QString unread;
        // On failure, unread names the database that could not be copied, and nothing has been
        // written yet.
        if (!copies.prepare(engine, patterns, &unread)) {
            console.say(QStringLiteral("cannot read the database %1 consistently; no archive was written").arg(unread));
            return 1;
        }
        QString moveProblem;
        const bool ok = replacingbackup::run(engine, patterns, archive, &moveProblem);
        console.endProgressLine();
        for (const QString& skipped : engine.SkippedFiles())
            console.say(QStringLiteral("skipped %1").arg(TBackupFile::printableName(skipped)));
        // The first matching case is reported. Nothing stored and no engine error, with a move
        // problem, means the old archive stayed. Any other move problem means the placement
        // failed. No error and no move problem means the run was stopped. Engine errors were
        // already printed through OnError.
        if (!ok && engine.ErrorCode() == TBackupFile::errNone && engine.FilesDone() == 0 && !moveProblem.isEmpty())
            console.say(QStringLiteral("nothing was stored in %1; the previous archive was kept").arg(archive));
        else if (!ok && !moveProblem.isEmpty())
            console.say(QStringLiteral("the archive could not be put in place: %1").arg(moveProblem));
        else if (!ok && engine.ErrorCode() == TBackupFile::errNone)
            console.say(QStringLiteral("backup stopped"));
        return ok ? 0 : 1;
    }

    // Continuation volumes must lie beside the archive; nobody is there to insert a disk.
    void takeVolumesFromBeside(TBackupFile& engine, const QString& archive, Console& console)
    {
        // console is captured by reference: in restore and list it lives until the function
        // returns, after the engine's last read.
        engine.OnNeedDisk = [archive, &console](TBackupFile&, int volume, bool& continueRun) {
            const QString name = TBackupFile::volumeName(archive, volume);
            if (!QFileInfo(name).isFile()) {
                console.say(QStringLiteral("missing volume %1").arg(name));
                // Clearing continueRun makes the engine stop reading instead of opening a file
                // that is not there.
                continueRun = false;
            }
        };
    }

    bool archiveReadable(const QString& archive, Console& console)
    {
        QFile file(archive);
        // Checked apart from open so that a missing path or a folder gets its own message. The
        // QFile is only a probe and closes when the function returns.
        if (!QFileInfo(archive).isFile()) {
            console.say(QStringLiteral("archive not found: %1").arg(archive));
            return false;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            console.say(QStringLiteral("cannot open archive %1: %2").arg(archive, file.errorString()));
            return false;
        }
        return true;
    }

    int restore(const QStringList& args, QTextStream& err, bool showProgress)
    {
        QString problem;
        const auto parsed = parse(args, { QStringLiteral("--mode") }, { QStringLiteral("--full-path") }, problem);
        if (!parsed)
            return usageError(err, problem);
        // One archive, with an optional target folder: zero or three words are usage errors.
        if (parsed->positional.isEmpty() || parsed->positional.size() > 2)
            return usageError(err, QStringLiteral("restore needs an archive and at most one target folder"));
        static const QMap<QString, TBackupFile::TRestoreMode> modes = {
            { QStringLiteral("all"), TBackupFile::rmAll },
            { QStringLiteral("no-overwrite"), TBackupFile::rmNoOverwrite },
            { QStringLiteral("newer"), TBackupFile::rmNewer },
            { QStringLiteral("existing"), TBackupFile::rmExisting },
            { QStringLiteral("existing-newer"), TBackupFile::rmExistingNewer },
        };
        const QString mode = parsed->values.value(QStringLiteral("--mode"), QStringLiteral("all"));
        if (!modes.contains(mode))
            return usageError(err, QStringLiteral("unknown mode %1").arg(mode));

        const QString archive = parsed->positional.first();
        // value(1) is an empty string when no target was given, which selects the in-place restore
        // below.
        const QString target = parsed->positional.value(1);
        TBackupFile engine;
        Console console(engine, err, showProgress);
        takeVolumesFromBeside(engine, archive, console);
        // What an interrupted run left is settled first: a restore to the stored paths is finished
        // or undone, and a backup into this archive cut short between its renames leaves one whole
        // archive again.
        QStringList leftovers;
        // Runs before the archive is even checked, so a leftover journal is settled even when this
        // archive turns out to be missing.
        InPlaceRestore::recover(InPlaceRestore::defaultJournalFolder(), &leftovers);
        for (const QString& problem : std::as_const(leftovers))
            console.say(QStringLiteral("an interrupted restore could not be finished: %1").arg(problem));
        replacingbackup::recover(archive);
        if (!archiveReadable(archive, console))
            return 1;

        // The whole archive is read and checked first: a damaged or cut archive changes nothing.
        if (!engine.List(archive, nullptr, nullptr)) {
            // The engine has already printed its own error; only a run stopped without one needs a
            // message here.
            console.endProgressLine();
            if (engine.ErrorCode() == TBackupFile::errNone)
                console.say(QStringLiteral("%1: reading stopped; nothing was restored").arg(archive));
            return 1;
        }
        // Mode and full-path are set only after the whole archive listed without error.
        engine.setRestoreMode(modes.value(mode));
        engine.setRestoreFullPath(parsed->flags.contains(QStringLiteral("--full-path")));
        if (!target.isEmpty()) {
            // Into a folder: staged beside it and moved in only when complete and, for a database,
            // sound; the same restore as the backup screens'.
            if (!QDir().mkpath(target)) {
                // mkpath also creates missing parent folders; failing here leaves nothing
                // restored.
                console.say(QStringLiteral("%1: the target folder cannot be created").arg(target));
                return 1;
            }
            StagedRestore staged(target);
            // Anything other than Outcome::Restored leaves the target folder as it was, whichever
            // message is shown.
            const StagedRestore::Outcome outcome = staged.restore(engine, archive);
            console.endProgressLine();
            if (outcome == StagedRestore::Outcome::Restored)
                return 0;
            // The helper's own problem text comes first; otherwise an engine error was already
            // printed, and only a stop without one is reported.
            if (!staged.problem().isEmpty())
                console.say(staged.problem() + QStringLiteral("; nothing was changed"));
            else if (engine.ErrorCode() == TBackupFile::errNone)
                console.say(QStringLiteral("restore stopped; nothing was changed"));
            return 1;
        }
        // To the stored paths themselves there is no one folder to stage beside: every file is written
        // beside its final name, and all are renamed in at the end under a journal.
        InPlaceRestore inPlace(InPlaceRestore::defaultJournalFolder());
        // Returns false both on an engine error and on a journal or rename problem; the latter
        // arrives through problem().
        const bool ok = inPlace.restore(engine, archive);
        console.endProgressLine();
        if (!ok && !inPlace.problem().isEmpty())
            console.say(inPlace.problem());
        else if (!ok && engine.ErrorCode() == TBackupFile::errNone)
            console.say(QStringLiteral("restore stopped; nothing was changed"));
        return ok ? 0 : 1;
    }

    int list(const QStringList& args, QTextStream& out, QTextStream& err)
    {
        QString problem;
        // list takes no options, so any word starting with "--" is reported as unknown.
        const auto parsed = parse(args, {}, {}, problem);
        if (!parsed)
            return usageError(err, problem);
        if (parsed->positional.size() != 1)
            return usageError(err, QStringLiteral("list needs exactly one archive"));
        const QString archive = parsed->positional.first();
        TBackupFile engine;
        Console console(engine, err, false);
        takeVolumesFromBeside(engine, archive, console);
        replacingbackup::recover(archive);
        if (!archiveReadable(archive, console))
            return 1;
        TBackupHeader header;
        QList<TBackupEntry> entries;
        // Header and entries are printed even when List fails, and the exit code still reports the
        // failure.
        const bool ok = engine.List(archive, &header, &entries);
        // Names come from the archive: printed escaped, so none can move the cursor or forge a line.
        out << "title: " << TBackupFile::printableName(header.title) << "\n"
            << "files: " << header.fileCount << "\n"
            << "bytes: " << header.totalBytes << "\n";
        for (const TBackupEntry& entry : std::as_const(entries)) {
            // An invalid DOS date prints a 19-character placeholder, the width of "yyyy-MM-dd
            // HH:mm:ss", so the size and name columns stay aligned.
            const QDateTime when = dosdate::unpack(entry.date);
            out << (when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                   : QStringLiteral("(no valid date)    "))
                << "  " << QString::number(entry.size).rightJustified(12) << "  "
                << TBackupFile::printableName(entry.name) << "\n";
        }
        out.flush();
        return ok ? 0 : 1;
    }

}

QString usage()
{
    // Printed after every usage error, and to out for help.
    return QStringLiteral(
        "usage: kelvora-backup backup ARCHIVE PATTERN... [--level fastest|none|default|max] [--max-size BYTES]\n"
        "                             [--title TEXT] [--no-file-list] [--follow-links]\n"
        "       kelvora-backup restore ARCHIVE [TARGET] [--mode all|no-overwrite|newer|existing|existing-newer]\n"
        "                              [--full-path]\n"
        "       kelvora-backup list ARCHIVE\n"
        "       kelvora-backup database backup|restore ARCHIVE\n"
        "PATTERN is a folder and a mask, e.g. '/data/*.*'; add ' /s' to include subfolders: '/data/*.* /s'.\n"
        "database backs up or restores this installation's own database (the data folder of Kelvora.ini, or its\n"
        "server); a restore of another installation's archive asks for the password of one of its administrators.\n");
}

int run(const QStringList& args, QTextStream& out, QTextStream& err, bool showProgress)
{
    // An empty argument list is a usage error, exit code 2.
    if (args.isEmpty())
        return usageError(err, QStringLiteral("no command"));
    const QString command = args.first();
    const QStringList rest = args.mid(1);
    // Commands match exactly and case-sensitively, so "Backup" is an unknown command.
    if (command == u"backup")
        return backup(rest, err, showProgress);
    if (command == u"restore")
        return restore(rest, err, showProgress);
    if (command == u"list")
        return list(rest, out, err);
    // Help goes to out with exit code 0; every other path writes its messages to err.
    if (command == u"--help" || command == u"-h" || command == u"help") {
        out << usage();
        out.flush();
        return 0;
    }
    return usageError(err, QStringLiteral("unknown command %1").arg(command));
}

} // namespace backupcli
