/*
 * Builds an old installation, backs it up, and restores the archive into a fresh installation with
 * its own work folder and its own data folder or server database. It does this through the backup
 * screen, Vera-Vo and the backup program. Every way pins down two outcomes: the old
 * administrator's password works afterwards and the new one does not, or the restore is refused
 * and the current data, login and table password stay as they were. `Installation` switches
 * KELVORA_HOME to its own folder before each action, so two of them can live side by side in one
 * process.
 */
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "TestFiles.h"
#include "app/LoginDialog.h"
#include "app/Startup.h"
#include "backup/BackupPanel.h"
#include "backup/BackupScreen.h"
#include "backup/DatabaseCommand.h"
#include "backup/VeraVoWindow.h"
#include "data/Query.h"
#include "platform/Folders.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <sys/stat.h>

// A shop's computer dies: the archive made there restores into a new installation (another work
// folder, on its own data folder or server database), and the people who worked on the old one log
// in with their passwords. Through the backup screen, Vera-Vo and the command line, on both engines.

namespace {

// Both passwords belong to the built-in administrator QZW, which the tests log in as.
const QString earlier = QStringLiteral("antiga"); // the administrator's password where the archive was made
const QString newer = QStringLiteral("nova"); // the one of the installation it is restored into
const QString restoredText = QStringLiteral("Back-up restaurado com sucesso.");

// Selects the restore path a data row exercises; its int value also names the archive file, so
// each row writes its own.
enum class Way { Screen, VeraVo, CommandLine };

// One installation: a work folder and, on PostgreSQL, a server database of its own that its
// Kelvora.ini names.
class Installation {
public:
    // Calls use() before building the scratch location so the data alias resolves under this
    // installation's folder. m_dir is declared before m_scratch, so its folder already exists
    // here.
    Installation()
    {
        use();
        m_scratch = std::make_unique<ScratchLocation>(settings::aliasPath(QLatin1String(settings::dataAlias)));
        // On PostgreSQL the ini written here sends every later start in this installation to its
        // own scratch database instead of a data folder.
        if (testengine::postgres()) {
            const DatabaseLocation& l = m_scratch->location();
            QSettings ini(folders::iniFile(), QSettings::IniFormat);
            ini.setValue(QStringLiteral("Database/Driver"), QStringLiteral("postgresql"));
            ini.setValue(QStringLiteral("Database/Host"), l.host);
            ini.setValue(QStringLiteral("Database/Port"), l.port);
            ini.setValue(QStringLiteral("Database/Name"), l.name);
            ini.setValue(QStringLiteral("Database/User"), l.user);
        }
    }
    // Points KELVORA_HOME back at this installation before tearing down its scratch location,
    // because another installation may have called use() since.
    ~Installation()
    {
        use();
        m_scratch.reset();
    }
    void use() const { qputenv("KELVORA_HOME", m_dir.path().toUtf8()); }
    QString path() const { return m_dir.path(); }
    // Reads the setting with this installation's home in force, so two installations give their
    // own values.
    QString tablePassword() const
    {
        use();
        return settings::value(QLatin1String(settings::tablePassword)).toString();
    }

    // The program's first start: the database made with this administrator password.
    bool start(const QString& admin) const
    {
        use();
        Database db;
        // The callback answers the first-start question with `admin`; only `ok` is returned, not
        // whether a database was created.
        return startup::openMainDatabase(db, [&] { return std::optional<QString>(admin); }).ok;
    }
    // The program's start on what is there: the database opens without asking anything.
    bool open(Database& db) const
    {
        use();
        // A restored installation must already hold its administrator, so any request for one
        // fails the running test on the spot.
        const auto r = startup::openMainDatabase(db, [] {
            QTest::qFail("a start on a restored installation must not ask for a new administrator", __FILE__, __LINE__);
            return std::optional<QString>();
        });
        if (!r.ok)
            qWarning("start: %s", qPrintable(r.error));
        // A database created by this start counts as a failure, so a restore that left nothing
        // behind cannot pass as a successful open.
        return r.ok && !r.created;
    }
    // The login dialog, as the user fills it in.
    bool logsIn(const QString& user, const QString& password) const
    {
        Database db;
        if (!open(db))
            return false;
        ScriptedPrompt quiet; // a refused login shows its box
        TFLogin login(db);
        login.prepare();
        QTest::keyClicks(login.userBox(), user);
        QTest::keyClicks(login.passwordBox(), password);
        QTest::mouseClick(login.okButton(), Qt::LeftButton);
        // Only an accepted dialog counts; a refused one leaves the dialog open with its box
        // swallowed by `quiet`.
        return login.result() == QDialog::Accepted;
    }
    QStringList clients() const
    {
        Database db;
        if (!open(db))
            return { QStringLiteral("<does not open>") };
        QStringList out;
        for (const QVariantList& row : sql::select(db, QStringLiteral("SELECT Nome FROM tbCliente ORDER BY Nome")).rows)
            out << row.value(0).toString();
        return out;
    }
    bool run(const QString& statement, const QVariantList& binds = {}) const
    {
        Database db;
        if (!open(db))
            return false;
        // The statement runs with the table password from this installation's settings, as the
        // program would use it.
        db.setTablePassword(tablePassword());
        return sql::exec(db, statement, binds).ok();
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ScratchLocation> m_scratch;
};

// The backup command of each way, into a chosen archive.
bool backUp(Way way, const Installation& from, const QString& archive)
{
    // Sets KELVORA_HOME in this process; the backup program started below inherits it, so it backs
    // up `from`.
    from.use();
    if (way == Way::CommandLine) {
        QProcess program;
        program.start(QStringLiteral(KELVORA_BACKUP_PROGRAM), { "database", "backup", archive });
        // Waits at most two minutes. A crash or a non-zero exit code both count as a failed
        // backup.
        return program.waitForFinished(120000) && program.exitStatus() == QProcess::NormalExit
            && program.exitCode() == 0;
    }
    ScriptedPrompt prompt;
    std::unique_ptr<QWidget> window;
    BackupPanel* panel;
    if (way == Way::Screen) {
        auto* screen = new TFBackup;
        panel = screen->panel();
        window.reset(screen);
    } else {
        auto* veraVo = new TFBackupVeraVo;
        panel = veraVo->panel();
        window.reset(veraVo);
    }
    // The manual option makes the panel ask for the archive path, which prompt.file has queued to
    // answer.
    QTest::mouseClick(panel->manualOption(), Qt::LeftButton);
    prompt.file(archive);
    QTest::mouseClick(panel->backupButton(), Qt::LeftButton);
    // Success is judged only by the text of the last message box.
    return prompt.lastMessage() == QStringLiteral("Back-up efetuado com sucesso.");
}

// The restore through a screen: the texts of every box and question the user met, in order.
QStringList restoreOnScreen(Way way, const QString& archive, const QList<std::optional<QString>>& passwords)
{
    ScriptedPrompt prompt;
    std::unique_ptr<QWidget> window;
    BackupPanel* panel;
    if (way == Way::Screen) {
        auto* screen = new TFBackup;
        panel = screen->panel();
        window.reset(screen);
    } else {
        auto* veraVo = new TFBackupVeraVo;
        panel = veraVo->panel();
        window.reset(veraVo);
    }
    QTest::mouseClick(panel->manualOption(), Qt::LeftButton);
    // Answers are queued before the click: the archive path first, then one per password question.
    // A nullopt entry answers the question with no password, as the "question cancelled" row uses
    // it.
    prompt.file(archive);
    for (const auto& password : passwords)
        prompt.input(password);
    QTest::mouseClick(panel->restoreButton(), Qt::LeftButton);
    QStringList seen;
    // Only message boxes and input questions are kept, each as "title | text", so rows compare
    // against exact strings.
    for (const auto& s : prompt.shown) {
        if (s.kind == ScriptedPrompt::Shown::Message || s.kind == ScriptedPrompt::Shown::Input)
            seen << s.title + " | " + s.text;
    }
    // Queued answers that were never asked for show up as an extra entry, so asking too few
    // questions fails the comparison.
    if (!prompt.queueEmpty())
        seen << QStringLiteral("<answers left over>");
    // The progress bar must stand at 100 after a successful restore and at 0 after any other
    // ending; a mismatch adds its value to the list.
    if (panel->progressBar()->value() != (seen.last().endsWith(restoredText) ? 100 : 0))
        seen << QStringLiteral("<progress %1>").arg(panel->progressBar()->value());
    return seen;
}

// Every file and folder below `folder` that the group or others may read, write or enter.
QStringList openToOthers(const QString& folder)
{
    QStringList open;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        // lstat checks a link itself, not its target. The mask 077 takes the group and other bits,
        // so 0600 gives 0 and is not listed, while 0644 gives 044 and is. A path that cannot be
        // stat'ed is listed too.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || (st.st_mode & 077) != 0)
            open << path;
    }
    return open;
}

// The expected "title | text" of the question a screen restore asks for an archive from another
// installation.
const QString question = QStringLiteral("Back-up de outra instalação | Este Back-up foi feito em outra instalação (outro "
                                        "computador ou outra pasta de trabalho).\nPara restaurá-lo aqui, digite a "
                                        "senha de um administrador do Back-up:");

} // namespace

// Lets QTest data columns hold `Way` values.
Q_DECLARE_METATYPE(Way)

class TestMovedInstallation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { KV_REQUIRE_TEST_ENGINE(); }
    // Clears the variable before each row, so no row sees a value left by an earlier one or by the
    // calling environment.
    void init() { qunsetenv("KELVORA_ADMIN_PASSWORD"); }
    void earlierAdministratorLogsInAfterARestoreElsewhere_data();
    void earlierAdministratorLogsInAfterARestoreElsewhere();
    void restoreThatWouldLockEveryoneOutChangesNothing_data();
    void restoreThatWouldLockEveryoneOutChangesNothing();

private:
    QTemporaryDir m_archives; // outside both work folders, as a memory stick would be
};

void TestMovedInstallation::earlierAdministratorLogsInAfterARestoreElsewhere_data()
{
    QTest::addColumn<Way>("way");
    QTest::newRow("backup screen, installation already in use") << Way::Screen;
    QTest::newRow("Vera-Vo on a new computer") << Way::VeraVo;
    QTest::newRow("command line on a new computer") << Way::CommandLine;
}

void TestMovedInstallation::earlierAdministratorLogsInAfterARestoreElsewhere()
{
    QFETCH(Way, way);
    // Screen, VeraVo and CommandLine give loja-0.bck, loja-1.bck and loja-2.bck in the shared
    // archive folder.
    const QString archive = m_archives.filePath(QStringLiteral("loja-%1.bck").arg(int(way)));
    {
        // The old installation lives only in this block, so its scratch database is gone before
        // the new one is made.
        Installation old;
        QVERIFY(old.start(earlier));
        QVERIFY(old.run(QStringLiteral("INSERT INTO tbCliente (Codigo, Nome) VALUES (1, 'ANA')")));
        QVERIFY(backUp(way, old, archive));
    }
    QVERIFY(QFileInfo(archive).isFile());

    // A new computer: a server database has to be set up by a first start; a data folder does not.
    Installation fresh;
    // The screen needs a running installation, and a server database needs a first start to exist.
    // Vera-Vo and the backup program on a data folder restore into an empty one.
    const bool inUse = way == Way::Screen || testengine::postgres();
    if (inUse)
        QVERIFY(fresh.start(newer));
    // Read before the restore, so afterwards it can be shown that the restore did not carry the
    // archive's table password over.
    const QString tablePassword = fresh.tablePassword();

    fresh.use();
    if (way == Way::CommandLine) {
        // The program itself, as a session with the usual umask starts it, the password typed in.
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KELVORA_HOME"), fresh.path());
        program.setProcessEnvironment(env);
        // umask is process-wide and the child takes it when it starts, so 022 is set only around
        // start() and the test's own mask is put back.
        const mode_t session = ::umask(022);
        program.start(QStringLiteral(KELVORA_BACKUP_PROGRAM), { "database", "restore", archive });
        ::umask(session);
        // The program reads the archive administrator's password from standard input; closing the
        // channel signals that nothing more comes.
        program.write((earlier + u'\n').toUtf8());
        program.closeWriteChannel();
        QVERIFY(program.waitForFinished(120000));
        QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());
        // Even under umask 022, which would allow group and others to read, nothing in the
        // restored work folder may be open to them.
        QCOMPARE(openToOthers(fresh.path()), QStringList());
    } else {
        // Exactly one password question, then the success box; another question or a leftover
        // answer would change the list.
        QCOMPARE(restoreOnScreen(way, archive, { earlier }),
            QStringList({ question, "Back-up Restaurado | " + restoredText }));
    }

    QVERIFY(fresh.logsIn(QStringLiteral("QZW"), earlier));
    // The new administrator password no longer works: the archive's users replaced the
    // installation's.
    QVERIFY(!fresh.logsIn(QStringLiteral("QZW"), newer));
    QCOMPARE(fresh.clients(), QStringList({ "ANA" }));
    // The installation keeps its own table password; a new one made it for the restore.
    if (inUse)
        QCOMPARE(fresh.tablePassword(), tablePassword);
    QVERIFY(!fresh.tablePassword().isEmpty());
}

void TestMovedInstallation::restoreThatWouldLockEveryoneOutChangesNothing_data()
{
    QTest::addColumn<Way>("way");
    // The `passwords` answers are consumed in order, one per question the restore asks.
    QTest::addColumn<QString>("archiveAdmin"); // "blocked": the archive's only administrator is blocked
    QTest::addColumn<QList<std::optional<QString>>>("passwords");
    QTest::addColumn<QString>("reason");
    const QString wrong = QStringLiteral("A senha informada não é a de um administrador do Back-up. Nada foi alterado.");
    const QString none = QStringLiteral("O Back-up foi feito em outra instalação e a senha de um administrador dele não "
                                        "foi informada. Nada foi alterado.");
    const QString noAdmin = QStringLiteral("O Back-up foi feito em outra instalação e não tem nenhum administrador "
                                           "ativo: ninguém conseguiria entrar no sistema depois da restauração. Nada "
                                           "foi alterado.");
    using Answers = QList<std::optional<QString>>;
    // `newer` is the current installation's administrator password, yet it is refused, because
    // only an administrator of the archive counts.
    QTest::newRow("screen, three wrong passwords")
        << Way::Screen << "active" << Answers { "errada", "outra", newer } << wrong;
    QTest::newRow("screen, question cancelled") << Way::Screen << "active" << Answers { std::nullopt } << none;
    // An empty answer list: with no active administrator in the archive, the restore must refuse
    // without asking for a password.
    QTest::newRow("Vera-Vo, archive without an active administrator")
        << Way::VeraVo << "blocked" << Answers {} << noAdmin;
    QTest::newRow("command line, three wrong passwords")
        << Way::CommandLine << "active" << Answers { "errada", "outra", newer } << wrong;
    QTest::newRow("command line, nothing typed") << Way::CommandLine << "active" << Answers { std::nullopt } << none;
}

// A restore after which nobody could log in is refused before anything changes, and says why.
void TestMovedInstallation::restoreThatWouldLockEveryoneOutChangesNothing()
{
    QFETCH(Way, way);
    QFETCH(QString, archiveAdmin);
    QFETCH(QList<std::optional<QString>>, passwords);
    QFETCH(QString, reason);
    // The archive file is named after the data tag, so each row writes its own.
    const QString archive = m_archives.filePath(QStringLiteral("recusado-%1.bck").arg(QTest::currentDataTag()));
    {
        Installation old;
        QVERIFY(old.start(earlier));
        QVERIFY(old.run(QStringLiteral("INSERT INTO tbCliente (Codigo, Nome) VALUES (1, 'ANA')")));
        // Setting STATUS to 'N' on QZW leaves the archive without an active administrator, which
        // the "blocked" row needs.
        if (archiveAdmin == u"blocked")
            QVERIFY(old.run(QStringLiteral("UPDATE USUARIOS SET STATUS = 'N' WHERE LOGIN = 'QZW'")));
        // Every row's archive is made through the screen; only the restore path varies.
        QVERIFY(backUp(Way::Screen, old, archive));
    }
    Installation current;
    QVERIFY(current.start(newer));
    QVERIFY(current.run(QStringLiteral("INSERT INTO tbCliente (Codigo, Nome) VALUES (7, 'BIA')")));
    const QString tablePassword = current.tablePassword();
    current.use();
    const QString data = settings::aliasPath(QLatin1String(settings::dataAlias));
    // The raw bytes of the data-folder database are kept so that a refused restore can be shown to
    // leave the file byte for byte as it was.
    const QByteArray before = testfiles::readAll(data + "/kelvora.db");

    if (way == Way::CommandLine) {
        QString err;
        QTextStream errors(&err);
        qsizetype asked = 0;
        // The command runs in this process. Its asker answers only the administrator password
        // question, from `passwords` in order, and gives nullopt to any other question or once the
        // list is used up.
        const int status = databasecommand::run({ "restore", archive },
            [&](const QString& text) -> std::optional<QString> {
                if (!text.contains(QStringLiteral("senha de um administrador do Back-up")))
                    return std::nullopt;
                return asked < passwords.size() ? passwords[asked++] : std::nullopt;
            },
            errors);
        QCOMPARE(status, 1);
        // The password question was asked exactly as many times as answers were given. For the
        // blocked row that is zero.
        QCOMPARE(asked, passwords.size());
        QVERIFY2(err.endsWith(QStringLiteral("Não foi possível restaurar o banco de dados. ") + reason + u'\n'),
            qPrintable(err));
    } else {
        QStringList expected;
        // The first question is the plain one. Each later one repeats its title and puts "Senha
        // incorreta." before the text; mid(1) drops the space left after the "|". The loop uses
        // only the number of answers, not their values.
        for (const auto& password : passwords) {
            expected << (expected.isEmpty() ? question
                                            : question.section(u'|', 0, 0) + "| Senha incorreta.\n\n"
                                                + question.section(u'|', 1).mid(1));
            Q_UNUSED(password);
        }
        expected << "A Restauração Falhou | Não foi Possivel restaurar o Banco de dados.\nO arquivo de Back-up pode "
                    "estar corrompido, ou o disco danificado.\nTente outro arquivo.\n\n"
                + reason;
        QCOMPARE(restoreOnScreen(way, archive, passwords), expected);
    }

    // Only a data folder has a file to compare byte for byte; on PostgreSQL, the clients and the
    // login below check the server database.
    if (!testengine::postgres())
        QCOMPARE(testfiles::readAll(data + "/kelvora.db"), before);
    QCOMPARE(current.clients(), QStringList({ "BIA" }));
    QVERIFY(current.logsIn(QStringLiteral("QZW"), newer));
    QCOMPARE(current.tablePassword(), tablePassword);
}

QTEST_MAIN(TestMovedInstallation)
#include "tst_movedinstallation.moc"
