/*
 * Drives the two backup screens, TFBackup and TFBackupVeraVo, through a ScriptedPrompt and checks
 * four things: the boxes the user is shown, the archives left on disk, the progress bar, and
 * whether the data folder changed. init gives each test a fresh TestDatabase and a fixed clock,
 * and cleanup releases them in the reverse order. Screen wraps whichever screen a data row picks,
 * so one test body covers both. seen flattens the prompt's record into "title | text" lines for
 * comparison. BarWatch sits between a screen and the prompt to sample the bar whenever a message
 * box comes up.
 */
#include "ForwardingPrompt.h"
#include "RestoreFixture.h"
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "backup/BackupFile.h"
#include "backup/BackupPanel.h"
#include "backup/BackupScreen.h"
#include "backup/VeraVoWindow.h"
#include "platform/Folders.h"
#include "widgets/Screens.h"

#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTest>

using namespace restorefixture;

namespace {

// The screens' texts are compared verbatim, so these must match character for character, including
// capitalisation and spelling.
const QString backupFailed = QStringLiteral("Não foi possível realizar o Back-up.");
const QString restored = QStringLiteral("Back-up restaurado com sucesso.");
// restoreMessages picks this failure text for automatic restores and manualFailed for manual ones.
const QString automaticFailed
    = QStringLiteral("Não foi Possivel restaurar o Banco de dados automaticamente.\nTente de forma manual");
const QString manualFailed = QStringLiteral("Não foi Possivel restaurar o Banco de dados.\nO arquivo de Back-up pode "
                                            "estar corrompido, ou o disco danificado.\nTente outro arquivo.");

// A split archive asks this before each further volume; the tests expect it with an empty title,
// as " | " plus this text.
QString diskPrompt(int disk) { return QStringLiteral("Please insert disk %1 and click OK to continue.").arg(disk); }

// What the user saw: titles and texts of every box and question, in order.
QStringList seen(const ScriptedPrompt& prompt)
{
    QStringList out;
    // Only messages, questions and OK/Cancel boxes are kept; any other kind the prompt records is
    // skipped, so a cancelled file dialog leaves an empty list.
    for (const auto& s : prompt.shown) {
        if (s.kind == ScriptedPrompt::Shown::Message || s.kind == ScriptedPrompt::Shown::Question
            || s.kind == ScriptedPrompt::Shown::OkCancel)
            out << s.title + " | " + s.text;
    }
    return out;
}

QByteArray randomBytes(qsizetype size)
{
    // The fixed seed 7 makes every call return the same bytes, so the split test can compare a
    // restored fotos.bin with a second call.
    QRandomGenerator generator(7);
    QByteArray bytes(size, Qt::Uninitialized);
    for (auto& b : bytes)
        b = char(generator.bounded(256));
    return bytes;
}

// One of the two screens, for the cases both must pass.
struct Screen {
    // Exactly one of the two pointers is set, chosen by the constructor's flag.
    std::unique_ptr<TFBackup> main;
    std::unique_ptr<TFBackupVeraVo> veraVo;
    explicit Screen(bool isVeraVo)
    {
        if (isVeraVo)
            veraVo = std::make_unique<TFBackupVeraVo>();
        else
            main = std::make_unique<TFBackup>();
    }
    // Returns the panel of whichever screen was created; the other pointer is null.
    BackupPanel& panel() const { return main ? *main->panel() : *veraVo->panel(); }
    void choose(bool automatic) const
    {
        QTest::mouseClick(automatic ? panel().automaticOption() : panel().manualOption(), Qt::LeftButton);
    }
    void clickBackup() const { QTest::mouseClick(panel().backupButton(), Qt::LeftButton); }
    void clickRestore() const { QTest::mouseClick(panel().restoreButton(), Qt::LeftButton); }
    // True only when both the backup and the restore button are enabled, which each test expects
    // once a command has finished.
    bool buttonsEnabled() const { return panel().backupButton()->isEnabled() && panel().restoreButton()->isEnabled(); }
};

// Stands between the screen and the scripted prompt to note what the progress bar shows whenever a
// box comes up.
class BarWatch final : public ForwardingPrompt {
public:
    BarWatch(ScriptedPrompt& inner, const QProgressBar* bar)
        : ForwardingPrompt(inner)
        , m_bar(bar)
    {
    }

    // One entry per message box, in order; only message() is overridden, so questions and disk
    // prompts are not sampled.
    QList<int> atMessages;

    void message(const QString& text, const QString& title, PromptIcon icon) override
    {
        // The value is read before forwarding, so it is what the bar showed while the box was up,
        // before the user answered.
        atMessages << m_bar->value();
        ForwardingPrompt::message(text, title, icon);
    }

private:
    const QProgressBar* m_bar;
};

} // namespace

class TestBackupScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void automaticBackupNamesItsArchive_data();
    void automaticBackupNamesItsArchive();
    void veraVoStartsWithTheBackup();
    void manualBackup();
    void restoreMessages_data();
    void restoreMessages();
    void splitArchiveAsksForEachDiskThroughThePrompt();
    void menuCommandClosesAndReopensTheDatabase();
    void failureNeverShowsAFullBar_data();
    void failureNeverShowsAFullBar();

private:
    QString archiveOf(const QString& name) const { return m_db->work().file(name); }
    bool makeNewStateArchive(const QString& archive);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScopedClock> m_clock;
};

void TestBackupScreens::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_clock = std::make_unique<ScopedClock>(QDateTime(QDate(2024, 3, 15), QTime(18, 0)));
}

void TestBackupScreens::cleanup()
{
    // Released in the reverse order of init, the clock before the database.
    m_clock.reset();
    m_db.reset();
}

bool TestBackupScreens::makeNewStateArchive(const QString& archive)
{
    return prepare(m_db->db(), [&](const QString& folder) {
        TBackupFile engine;
        return engine.Backup({ folder + "/*.*" }, archive);
    });
}

void TestBackupScreens::automaticBackupNamesItsArchive_data()
{
    QTest::addColumn<bool>("veraVo");
    QTest::addColumn<QString>("archive");
    // The main program's automatic archive keeps one fixed name.
    QTest::newRow("main program") << false << "Orvel_DaVazuvi.bck";
    // The other screen names its automatic archive after the day of the fixed clock, so each day
    // gets a file of its own.
    QTest::newRow("Vera-Vo, one a day") << true << "15-03-2024.bck";
}

void TestBackupScreens::automaticBackupNamesItsArchive()
{
    QFETCH(bool, veraVo);
    QFETCH(QString, archive);
    m_db->db().close();
    ScriptedPrompt prompt;
    const Screen screen(veraVo);
    // Automatic is the option checked when a screen opens.
    QVERIFY(screen.panel().automaticOption()->isChecked());

    // Each run scripts one yes and checks the answer was used up.
    for (int run = 0; run < 2; ++run) { // the second one overwrites the first
        prompt.yes();
        screen.clickBackup();
        QVERIFY(prompt.queueEmpty());
    }

    // The folder appears with native separators and a trailing separator, as the screen writes it.
    const QString folder = QDir::toNativeSeparators(m_db->work().path() + '/');
    const QString done = "Back-up automático efetuado | Arquivo gravado em\n\"" + folder + "\"";
    QCOMPARE(seen(prompt),
        QStringList({ "Back-up Automático | Realizar Back-up automático?", done,
            "Back-up Automático | Realizar Back-up automático?", done }));
    QCOMPARE(prompt.shown.last().icon, PromptIcon::Information);
    QVERIFY(QFileInfo(archiveOf(archive)).isFile());
    // A single .bck file after two runs shows the second run reused the name instead of adding a
    // file.
    QCOMPARE(QDir(m_db->work().path()).entryList({ "*.bck" }), QStringList(archive));
    QCOMPARE(screen.panel().progressBar()->value(), 100);
    QVERIFY(screen.buttonsEnabled());

    // What was written is the database as it stands.
    TBackupFile engine;
    QList<TBackupEntry> entries;
    // Lists the archive and requires a non-empty kelvora.db entry, so the backup really held the
    // database.
    QVERIFY(engine.List(archiveOf(archive), nullptr, &entries));
    QVERIFY(std::any_of(entries.cbegin(), entries.cend(),
        [](const TBackupEntry& e) { return e.name.endsWith("kelvora.db") && e.size > 0; }));
}

void TestBackupScreens::veraVoStartsWithTheBackup()
{
    m_db->db().close();
    ScriptedPrompt prompt;
    TFBackupVeraVo window;
    // Answering no to the start-up question must write no archive and leave the screen usable.
    prompt.no();
    window.start();
    QCOMPARE(seen(prompt), QStringList("Back-up Automático | Realizar Back-up automático?"));
    QVERIFY(QDir(m_db->work().path()).entryList({ "*.bck" }).isEmpty());
    QVERIFY(window.panel()->backupButton()->isEnabled());
    QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
}

void TestBackupScreens::manualBackup()
{
    m_db->db().close();
    ScriptedPrompt prompt;
    const Screen screen(false);
    screen.choose(false);

    // Cancelling the dialog does nothing.
    prompt.file({});
    screen.clickBackup();
    QCOMPARE(seen(prompt), QStringList());
    QVERIFY(screen.buttonsEnabled());

    // A name typed without an extension gets ".bck".
    prompt.file(archiveOf("copia"));
    screen.clickBackup();
    QCOMPARE(prompt.shown.last().title, QString("Back-up efetuado"));
    QCOMPARE(prompt.lastMessage(), QString("Back-up efetuado com sucesso."));
    QVERIFY(QFileInfo(archiveOf("copia.bck")).isFile());

    // An archive that cannot be written: the screen's error box says why, no success.
    prompt.clear();
    prompt.file(archiveOf("nao-existe/copia.bck"));
    screen.clickBackup();
    QCOMPARE(seen(prompt),
        QStringList("Atenção | " + backupFailed + "\n\nA pasta \"" + archiveOf("nao-existe") + "\" não existe."));
    QCOMPARE(prompt.shown.last().icon, PromptIcon::Error);
    QVERIFY(screen.buttonsEnabled());
    // After a failure the bar goes back to 0, not left at a partial value.
    QCOMPARE(screen.panel().progressBar()->value(), 0);
}

void TestBackupScreens::restoreMessages_data()
{
    QTest::addColumn<bool>("veraVo");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QString>("archive"); // "" for the one the user picks
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("messages");

    const QStringList success { "Back-up Restaurado | " + restored };
    // The archive is cut in half, in the middle of a file.
    const QStringList engineError { "Atenção | " + backupFailed + "\n\nUm arquivo não pôde ser restaurado.\n(" };
    for (const bool veraVo : { false, true }) {
        const char* screen = veraVo ? "Vera-Vo" : "main";
        // Vera-Vo's automatic restore reads the day before's archive.
        const QString automaticArchive = veraVo ? "14-03-2024.bck" : "Orvel_DaVazuvi.bck";
        for (const bool automatic : { false, true }) {
            const char* mode = automatic ? "automatic" : "manual";
            const QString archive = automatic ? automaticArchive : "escolhido.bck";
            const QString failure = "A Restauração Falhou | " + (automatic ? automaticFailed : manualFailed);
            QTest::addRow("%s %s good", screen, mode) << veraVo << automatic << archive << "good" << success;
            QTest::addRow("%s %s damaged", screen, mode)
                << veraVo << automatic << archive << "damaged" << engineError + QStringList(failure);
            QTest::addRow("%s %s missing", screen, mode)
                << veraVo << automatic << archive << "missing" << QStringList(failure + "\n\nO arquivo \"%1\" não existe.");
        }
    }
}

void TestBackupScreens::restoreMessages()
{
    QFETCH(bool, veraVo);
    QFETCH(bool, automatic);
    QFETCH(QString, archive);
    QFETCH(QString, state);
    QFETCH(QStringList, messages);

    const QString made = archiveOf("feito.bck");
    // Each row starts from an archive of the new database state; the state column decides what is
    // copied from it.
    QVERIFY(makeNewStateArchive(made));
    if (state == u"good") {
        QVERIFY(QFile::copy(made, archiveOf(archive)));
    } else if (state == u"damaged") {
        const QByteArray bytes = readFile(made);
        // The damaged archive is the first half of the bytes; for "missing" nothing is written at
        // all.
        QVERIFY(writeFile(archiveOf(archive), bytes.left(bytes.size() / 2)));
    }
    const QString data = m_db->dataFolder();
    // Taken before the screen runs, so a failed restore can be shown to leave every file exactly
    // as it was.
    const auto before = snapshot(data);

    ScriptedPrompt prompt;
    const Screen screen(veraVo);
    screen.choose(automatic);
    // An automatic restore is confirmed with yes; a manual one picks the file.
    if (automatic)
        prompt.yes();
    else
        prompt.file(archiveOf(archive));
    screen.clickRestore();

    QVERIFY(prompt.queueEmpty());
    QStringList shown = seen(prompt);
    if (automatic)
        QVERIFY(shown.takeFirst().startsWith("Realizar Back-up automático? | Se optar por sim o Banco de Dados"));
    // The engine's detail (the file, the byte) follows the reason in brackets.
    if (state == u"damaged") {
        QVERIFY2(shown.value(0).startsWith(messages[0]) && shown.value(0).endsWith(")"), qPrintable(shown.value(0)));
        // Replacing the checked line with the expected prefix lets the whole list be compared at
        // once.
        shown[0] = messages[0];
    }
    for (QString& message : messages) {
        if (message.contains("%1"))
            message = message.arg(archiveOf(archive));
    }
    QCOMPARE(shown, messages);
    QCOMPARE(screen.panel().progressBar()->value(), state == u"good" ? 100 : 0);
    QCOMPARE(prompt.shown.last().icon, state == u"good" ? PromptIcon::Information : PromptIcon::Error);
    QVERIFY(screen.buttonsEnabled());
    // A good restore brings in newRoles; any failure must leave the folder byte for byte as before
    // and still hold oldRoles.
    if (state == u"good") {
        QCOMPARE(rolesIn(data), newRoles);
    } else {
        QCOMPARE(snapshot(data), before);
        QCOMPARE(rolesIn(data), oldRoles);
    }
}

void TestBackupScreens::splitArchiveAsksForEachDiskThroughThePrompt()
{
    // Room for two full volumes and a bit: disks 2 and 3.
    const QString data = m_db->dataFolder();
    // Random bytes do not compress, and the first volume is at most 1,400,000 bytes (checked
    // below); since 2 × 1,400,000 = 2,800,000 < 3,000,000, disks 2 and 3 are needed.
    QVERIFY(writeFile(data + "/fotos.bin", randomBytes(3000000)));
    m_db->db().close();
    ScriptedPrompt prompt;
    const Screen screen(true);
    screen.choose(false);

    const QString archive = archiveOf("grande.bck");
    // The file name first, then yes for disk 2 and yes for disk 3.
    prompt.file(archive).yes().yes();
    screen.clickBackup();
    QCOMPARE(seen(prompt),
        QStringList(
            { " | " + diskPrompt(2), " | " + diskPrompt(3), "Back-up efetuado | Back-up efetuado com sucesso." }));
    QVERIFY(QFileInfo(archiveOf("grande.002")).isFile());
    QVERIFY(QFileInfo(archiveOf("grande.003")).isFile());
    QVERIFY(QFileInfo(archive).size() <= 1400000);

    // Refusing a disk while restoring stops the restore and changes nothing.
    QVERIFY(writeFile(data + "/fotos.bin", "trocada"));
    const auto before = snapshot(data);
    prompt.clear();
    // Yes for disk 2, no for disk 3: the restore fails with the manual failure text and the
    // snapshot must not change.
    prompt.file(archive).yes().no();
    screen.clickRestore();
    QCOMPARE(seen(prompt),
        QStringList({ " | " + diskPrompt(2), " | " + diskPrompt(3), "A Restauração Falhou | " + manualFailed }));
    QCOMPARE(snapshot(data), before);

    prompt.clear();
    prompt.file(archive).yes().yes();
    screen.clickRestore();
    QCOMPARE(seen(prompt),
        QStringList({ " | " + diskPrompt(2), " | " + diskPrompt(3), "Back-up Restaurado | " + restored }));
    // This matches only because randomBytes always returns the same bytes.
    QCOMPARE(readFile(data + "/fotos.bin"), randomBytes(3000000));

    // Refusing disk 2 of a backup stops it quietly, and the last good archive of that name, all
    // three volumes, stays exactly as it was: nothing half-written is left in its place.
    const auto volumesBefore = snapshot(QFileInfo(archive).absolutePath());
    prompt.clear();
    // No for disk 2: the only box is that prompt, with no error message.
    prompt.file(archive).no();
    screen.clickBackup();
    QCOMPARE(seen(prompt), QStringList(" | " + diskPrompt(2)));
    QCOMPARE(snapshot(QFileInfo(archive).absolutePath()), volumesBefore);
    QVERIFY(screen.buttonsEnabled());

    // A smaller archive written over it takes the place of all three volumes.
    QVERIFY(QFile::remove(data + "/fotos.bin"));
    prompt.clear();
    prompt.file(archive);
    screen.clickBackup();
    QCOMPARE(seen(prompt), QStringList("Back-up efetuado | Back-up efetuado com sucesso."));
    QVERIFY(QFileInfo(archive).isFile());
    QVERIFY(!QFileInfo::exists(archiveOf("grande.002")));
    QVERIFY(!QFileInfo::exists(archiveOf("grande.003")));
}

void TestBackupScreens::menuCommandClosesAndReopensTheDatabase()
{
    Database& db = m_db->db();
    // The archive goes to the main program's automatic path, where the automatic restore reads it.
    QVERIFY(makeNewStateArchive(BackupPanel::mainProgramArchive()));
    QVERIFY(db.reopen());
    // The reopened database still shows oldRoles, so the new state exists only in the archive.
    QCOMPARE(roles(db), oldRoles);

    ScriptedPrompt prompt;
    bool wasOpen = true;
    QString title;
    // The interceptor runs in place of showing each dialog; dialogs other than TFBackup are
    // rejected.
    const screens::ScopedInterceptor intercept([&](QDialog* dialog) {
        auto* screen = qobject_cast<TFBackup*>(dialog);
        if (!screen)
            return int(QDialog::Rejected);
        // Notes whether the database was open while the screen was up; the test expects it closed.
        wasOpen = db.isOpen();
        title = screen->windowTitle();
        // Confirms the automatic restore that the click below starts.
        prompt.yes();
        QTest::mouseClick(screen->panel()->restoreButton(), Qt::LeftButton);
        return int(QDialog::Accepted);
    });
    QVERIFY(TFBackup::run(db, nullptr));

    QVERIFY(!wasOpen);
    QCOMPARE(title, QString("Back-up"));
    QCOMPARE(prompt.lastMessage(), restored);
    // After run returns, the database is open again and shows the restored roles.
    QVERIFY(db.isOpen());
    QCOMPARE(roles(db), newRoles);
}

void TestBackupScreens::failureNeverShowsAFullBar_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("messages");
    // The counts are message boxes only: the missing folder gives one error, a refused disk gives
    // none, a damaged restore gives the engine's error plus the failure, and a missing archive
    // gives the failure.
    QTest::newRow("backup into a folder that is not there") << "backup-missing-folder" << 1;
    QTest::newRow("backup stopped at the second disk") << "backup-refused-disk" << 0;
    QTest::newRow("restore of a damaged archive") << "restore-damaged" << 2;
    QTest::newRow("restore of an archive that is not there") << "restore-missing" << 1;
}

// The bar reaches 100 only when the command succeeded: never while a failure is being said, nor after.
void TestBackupScreens::failureNeverShowsAFullBar()
{
    QFETCH(QString, command);
    QFETCH(int, messages);
    const QString made = archiveOf("feito.bck");
    QVERIFY(makeNewStateArchive(made));
    const QByteArray bytes = readFile(made);
    // Three quarters of the archive, so the restore fails partway through rather than at once.
    QVERIFY(writeFile(archiveOf("danificado.bck"), bytes.left(bytes.size() * 3 / 4)));
    // Written after feito.bck is made; at this size the backup to grande.bck asks for disk 2,
    // which the refused-disk row declines.
    QVERIFY(writeFile(m_db->dataFolder() + "/fotos.bin", randomBytes(2000000)));

    ScriptedPrompt prompt;
    const Screen screen(false);
    screen.choose(false);
    // The asserts on atMessages below show each message box passed through watch, which sampled
    // the bar first.
    BarWatch watch(prompt, screen.panel().progressBar());
    if (command == u"backup-missing-folder") {
        prompt.file(archiveOf("nao-existe/copia.bck"));
        screen.clickBackup();
    } else if (command == u"backup-refused-disk") {
        prompt.file(archiveOf("grande.bck")).no();
        screen.clickBackup();
    } else {
        prompt.file(archiveOf(command == u"restore-damaged" ? "danificado.bck" : "nenhum.bck"));
        screen.clickRestore();
    }
    QVERIFY(prompt.queueEmpty());
    QCOMPARE(prompt.messages().size(), messages);
    for (const QString& message : prompt.messages())
        QVERIFY2(!message.contains("sucesso"), qPrintable(message));
    QCOMPARE(watch.atMessages.size(), messages);
    // Every sampled value must be below 100: a failure never shows a full bar while it is being
    // reported.
    for (const int value : std::as_const(watch.atMessages))
        QVERIFY2(value < 100, qPrintable(QString::number(value)));
    QCOMPARE(screen.panel().progressBar()->value(), 0);
}

QTEST_MAIN(TestBackupScreens)
#include "tst_backupscreens.moc"
