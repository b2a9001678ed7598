/*
 * Implements the command-line backup and restore of the database and reads passwords for it. run
 * checks the arguments and dispatches to backup or restore. Each builds its own TBackupFile with
 * the shared settings and writes any failure as one prefixed line to err before returning 1.
 * backup uses serverbackup when it is configured; otherwise it archives consistent copies of the
 * data folder's databases through replacingbackup. restore first settles an interrupted
 * replacement, then restores through serverbackup or StagedRestore, whose outcome picks the
 * message.
 */
#include "backup/DatabaseCommand.h"

#include "backup/BackupFile.h"
#include "backup/BackupMessages.h"
#include "backup/DatabaseCopies.h"
#include "backup/ReplacingBackup.h"
#include "backup/RestoreAccess.h"
#include "backup/ServerBackup.h"
#include "backup/StagedRestore.h"
#include "data/Database.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <iostream>
#include <string>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace databasecommand {

namespace {

    // Prefixes each message with the program name and flushes at once, so every line reaches the
    // stream as soon as it is said.
    class Reporter {
    public:
        explicit Reporter(QTextStream& err)
            : m_err(err)
        {
        }
        void say(const QString& text)
        {
            m_err << "kelvora-backup: " << text << "\n";
            m_err.flush();
        }

    private:
        QTextStream& m_err;
    };

    QString native(const QString& path) { return QDir::toNativeSeparators(path); }

    // Settings shared by both commands: fastest compression, a callback for event processing that
    // does nothing, and an error callback that discards the engine's reports.
    void configure(TBackupFile& engine)
    {
        engine.setBackupTitle(QStringLiteral("Back-up"));
        engine.setCompressionLevel(TBackupFile::clFastest);
        engine.OnProcessEvents = [](TBackupFile&) {};
        engine.OnError = [](TBackupFile&, int, const QString&) {}; // said once the run is over
    }

    int backup(const QString& archive, Reporter& out)
    {
        TBackupFile engine;
        configure(engine);
        engine.OnNeedDisk = [](TBackupFile&, int, bool&) {}; // volumes go beside the archive
        QString problem;
        QString error;
        bool ok = false;
        // A missing archive folder is reported before any database is looked at or copied.
        const QString destination = QFileInfo(archive).absolutePath();
        if (!QFileInfo(destination).isDir()) {
            out.say(QStringLiteral("Não foi possível realizar o Back-up em \"%1\". A pasta \"%2\" não existe.")
                        .arg(native(archive), native(destination)));
            return 1;
        }
        if (serverbackup::configured()) {
            ok = serverbackup::backup(
                [&](const QStringList& patterns) { return replacingbackup::run(engine, patterns, archive, &problem); },
                &error);
        } else {
            const QString folder = settings::aliasPath(QLatin1String(settings::dataAlias));
            // A missing folder stops the run here only when the data alias is configured;
            // otherwise the existsIn check below reports that there is no database.
            if (!QFileInfo(folder).isDir() && settings::aliasConfigured(QLatin1String(settings::dataAlias))) {
                folders::prepareDataFolder(nullptr, &error); // names the configured folder that is missing
                out.say(error);
                return 1;
            }
            if (!Database::existsIn(folder)) {
                out.say(QStringLiteral("Nenhum banco de dados encontrado em \"%1\"; nenhum Back-up foi gravado.")
                            .arg(native(folder)));
                return 1;
            }
            const QStringList patterns { folder + QStringLiteral("/*.*") };
            // The main program may be working on the database: it is archived from a consistent copy.
            databasefiles::ConsistentCopies copies(folders::priv());
            QString unread;
            if (!copies.prepare(engine, patterns, &unread)) {
                out.say(QStringLiteral("Não foi possível realizar o Back-up em \"%1\". O banco de dados não pôde ser "
                                       "lido por inteiro: %2")
                            .arg(native(archive), unread));
                return 1;
            }
            ok = replacingbackup::run(engine, patterns, archive, &problem);
        }
        if (ok)
            return 0;
        // The reason is chosen in order: the server backup's error, then the engine's reason, then
        // a note that the previous archive was kept when no file was written but a problem came
        // back, and last the problem text itself.
        QString why = error;
        if (why.isEmpty())
            why = backupmessages::engineReason(engine, false);
        if (why.isEmpty() && engine.FilesDone() == 0 && !problem.isEmpty())
            why = QStringLiteral("Nenhum arquivo foi gravado no Back-up; o Back-up anterior foi mantido.");
        if (why.isEmpty())
            why = problem;
        out.say(QStringLiteral("Não foi possível realizar o Back-up em \"%1\". %2").arg(native(archive), why));
        return 1;
    }

    int restore(const QString& archive, const ReadPassword& readPassword, Reporter& out)
    {
        TBackupFile engine;
        configure(engine);
        // Nobody is there to insert a disk: the volumes lie beside the archive.
        bool missingVolume = false;
        // Called when the engine wants a volume. continueRun is cleared only when the volume file
        // named beside the archive is absent, so a present one is read without any question.
        engine.OnNeedDisk = [&](TBackupFile&, int volume, bool& continueRun) {
            const QString name = TBackupFile::volumeName(archive, volume);
            if (!QFileInfo(name).isFile()) {
                out.say(QStringLiteral("Falta o volume \"%1\" do Back-up.").arg(native(name)));
                missingVolume = true;
                continueRun = false;
            }
        };
        // After a wrong answer this says so before asking again; without a reader it returns
        // nullopt at once.
        const restoreaccess::AskPassword ask = [&](bool previousWrong) -> std::optional<QString> {
            if (previousWrong)
                out.say(QStringLiteral("Senha incorreta."));
            return readPassword ? readPassword(restoreaccess::question(false)) : std::nullopt;
        };
        // A backup of that name cut short between its renames is settled first: one whole archive.
        replacingbackup::recover(archive);
        const QString failed = QStringLiteral("Não foi possível restaurar o banco de dados. ");
        // Checked after recover, which may have settled an archive under this very name.
        if (!QFileInfo(archive).isFile()) {
            out.say(failed + QStringLiteral("O arquivo de Back-up \"%1\" não existe.").arg(native(archive)));
            return 1;
        }

        if (serverbackup::configured()) {
            QString error;
            if (serverbackup::restore(engine, archive, &error, ask))
                return 0;
            out.say(failed + error);
            return 1;
        }

        QString folder;
        QString why;
        // prepareDataFolder supplies the target folder, or the reason it cannot be used.
        if (!folders::prepareDataFolder(&folder, &why)) {
            out.say(failed + why);
            return 1;
        }
        StagedRestore staged(folder);
        // The staged files are handed to restoreaccess::admit, which may ask for a password
        // through ask.
        staged.OnStaged = [&](const QString& staging, QString* problem) {
            return restoreaccess::admit(staging, ask, problem);
        };
        switch (staged.restore(engine, archive)) {
        case StagedRestore::Outcome::Restored:
            return 0;
        case StagedRestore::Outcome::MissingArchive:
            why = QStringLiteral("O arquivo de Back-up \"%1\" não existe.").arg(native(archive));
            break;
        case StagedRestore::Outcome::ArchiveFailed:
            why = backupmessages::engineReason(engine, true);
            // The engine's reason wins. Otherwise a missing volume, already named by the volume
            // callback, explains the failure, and the staged restore's problem comes last.
            if (why.isEmpty())
                why = missingVolume ? QStringLiteral("O Back-up está incompleto.") : staged.problem();
            why += QStringLiteral(" Nada foi alterado.");
            break;
        case StagedRestore::Outcome::DatabaseDamaged:
            why = QStringLiteral("O banco de dados do Back-up está danificado. Nada foi alterado.");
            break;
        case StagedRestore::Outcome::SwapFailed:
            why = QStringLiteral("Os arquivos restaurados não puderam ser postos na pasta de dados; os anteriores "
                                 "foram mantidos. (%1)")
                      .arg(staged.problem());
            break;
        case StagedRestore::Outcome::Refused:
            why = staged.problem();
            break;
        }
        out.say(failed + why);
        return 1;
    }

} // namespace

int run(const QStringList& args, const ReadPassword& readPassword, QTextStream& err)
{
    Reporter out(err);
    // Exactly two arguments are accepted, the first being backup or restore; for example "backup"
    // alone has size 1 and gets the usage line and status 2.
    if (args.size() != 2 || (args[0] != u"backup" && args[0] != u"restore")) {
        err << "usage: kelvora-backup database backup|restore ARCHIVE\n";
        err.flush();
        return 2;
    }
    return args[0] == u"backup" ? backup(args[1], out) : restore(args[1], readPassword, out);
}

std::optional<QString> readFromStandardInput(const QString& question, QTextStream& err)
{
    std::string line;
#ifdef Q_OS_UNIX
    // On a terminal the question goes to err and echo is switched off while the line is typed.
    if (::isatty(STDIN_FILENO)) {
        err << question << ' ';
        err.flush();
        termios before {};
        // Echo is changed and later restored only when the current attributes could be read, so a
        // failed tcgetattr leaves the terminal as it was.
        const bool quiet = ::tcgetattr(STDIN_FILENO, &before) == 0;
        if (quiet) {
            termios hidden = before;
            hidden.c_lflag &= ~tcflag_t(ECHO);
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
        }
        const bool got = bool(std::getline(std::cin, line));
        // The saved attributes are put back whether or not a line was read.
        if (quiet)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
        // Ends the prompt's line, since the typed newline was not echoed.
        err << "\n";
        err.flush();
        if (!got)
            return std::nullopt;
        return QString::fromLocal8Bit(line.c_str());
    }
#endif
    Q_UNUSED(question);
    Q_UNUSED(err);
    // Without a terminal there is no prompt: the first line of standard input is the password, and
    // end of input gives nullopt.
    if (!std::getline(std::cin, line))
        return std::nullopt;
    // A line ending in CRLF loses its carriage return, so a piped password does not keep it.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line.c_str());
}

} // namespace databasecommand
