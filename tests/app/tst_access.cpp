/*
 * Checks the permission rules without a window: permissions::apply over access levels and
 * per-command flags, permissions::readFlags over the Checkbox table, and permissions::checkLogin
 * over USUARIOS rows. apply changes the States map it is given in place, so some tests call it
 * twice on one map to see what the second level keeps from the first.
 */
#include "TestDatabase.h"
#include "app/Access.h"
#include "data/Passwords.h"
#include "data/Query.h"

#include <QTest>

using permissions::Command;

class TestAccess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void levels_data();
    void levels();
    void customFlags();
    void adminAfterCustomOnlyEnables();
    void receiptsStayHiddenForCustomAfterOperator();
    void flagsGrantUnlessFalse();
    void login_data();
    void login();
};

using Shown = QList<Command>;

void TestAccess::levels_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<Shown>("shown");
    QTest::addColumn<Shown>("hidden");
    QTest::addColumn<bool>("cadastrosEnabled");
    // Thirteen commands an administrator sees; restricted is the same set less MenuPassword and
    // ButtonServiceOrder, eleven commands.
    const Shown all = { Command::ButtonReports, Command::ButtonSuppliers, Command::ButtonServiceOrder, Command::MenuAdministrative,
        Command::MenuAccessControl, Command::MenuSettings, Command::MenuCompany, Command::MenuProducts, Command::MenuPassword,
        Command::MenuTools, Command::MenuAccounts, Command::MenuReceipts, Command::EntryBackup };
    const Shown restricted = { Command::ButtonReports, Command::ButtonSuppliers, Command::MenuAdministrative,
        Command::MenuAccessControl, Command::MenuSettings, Command::MenuCompany, Command::MenuProducts, Command::MenuTools,
        Command::MenuAccounts, Command::MenuReceipts, Command::EntryBackup };
    QTest::newRow("administrator") << "S" << all << Shown {} << true;
    // Level O keeps only the password menu and the service order button; V loses the service order
    // button too. Only S enables the four registry entries.
    QTest::newRow("service orders") << "O" << Shown { Command::MenuPassword, Command::ButtonServiceOrder } << restricted << false;
    Shown restrictedAndOrder = restricted;
    restrictedAndOrder << Command::ButtonServiceOrder;
    QTest::newRow("restricted") << "V" << Shown { Command::MenuPassword } << restrictedAndOrder << false;
}

void TestAccess::levels()
{
    QFETCH(QString, level);
    QFETCH(Shown, shown);
    QFETCH(Shown, hidden);
    QFETCH(bool, cadastrosEnabled);
    // Start from the opposite of what the level must leave, so every rule is seen to act.
    permissions::States s;
    for (Command c : shown)
        s[c] = { false, false };
    for (Command c : hidden)
        s[c] = { true, true };
    // The four registry entries start visible, with enabled set to the reverse of the expected
    // value, so the comparison at the end passes only if apply set it.
    for (Command c : { Command::EntryEmployees, Command::EntrySuppliers, Command::EntryCategories, Command::EntryJobRoles })
        s[c] = { true, !cadastrosEnabled };
    permissions::apply(level, permissions::Flags::allGranted(), s);
    for (Command c : shown)
        QVERIFY2(s[c].visible, qPrintable(QString::number(int(c))));
    for (Command c : hidden)
        QVERIFY2(!s[c].visible, qPrintable(QString::number(int(c))));
    for (Command c : { Command::EntryEmployees, Command::EntrySuppliers, Command::EntryCategories, Command::EntryJobRoles }) {
        QCOMPARE(s[c].enabled, cadastrosEnabled);
        QVERIFY(s[c].visible); // levels never show or hide these
    }
}

void TestAccess::customFlags()
{
    // Flag numbers, counted from 1, against the command each hides when False; 12 and 13 are not
    // in the table.
    const std::pair<int, Command> map[] = { { 1, Command::ButtonReports }, { 2, Command::ButtonSuppliers },
        { 3, Command::MenuAdministrative }, { 4, Command::MenuAccessControl }, { 5, Command::MenuSettings },
        { 6, Command::MenuCompany }, { 7, Command::MenuProducts }, { 8, Command::EntryEmployees }, { 9, Command::EntrySuppliers },
        { 10, Command::EntryCategories }, { 11, Command::MenuPassword }, { 14, Command::EntryJobRoles }, { 15, Command::MenuTools },
        { 16, Command::EntryBackup }, { 17, Command::ButtonServiceOrder }, { 18, Command::MenuAccounts } };
    for (const auto& [flag, command] : map) {
        permissions::Flags f = permissions::Flags::allGranted();
        // values is indexed from 0, so flag 14 is values[13], which must hide EntryJobRoles and
        // nothing else in the table under level P.
        f.values[flag - 1] = QStringLiteral("False");
        permissions::States s;
        permissions::apply(QStringLiteral("P"), f, s);
        for (const auto& [other, c] : map)
            QVERIFY2(s[c].visible == (other != flag), qPrintable(QStringLiteral("flag %1 / %2").arg(flag).arg(other)));
    }
}

void TestAccess::adminAfterCustomOnlyEnables()
{
    permissions::Flags f = permissions::Flags::allGranted();
    f.values[7] = QStringLiteral("False"); // "08": employees entry
    permissions::States s;
    permissions::apply(QStringLiteral("N"), f, s); // a new user acts as custom
    QVERIFY(!s[Command::EntryEmployees].visible);
    // Applying S on the same map after the custom level enables the entry but leaves it hidden:
    // the administrator level does not show again what a flag hid.
    permissions::apply(QStringLiteral("S"), f, s);
    QVERIFY(!s[Command::EntryEmployees].visible);
    QVERIFY(s[Command::EntryEmployees].enabled);
}

void TestAccess::receiptsStayHiddenForCustomAfterOperator()
{
    permissions::States s;
    permissions::apply(QStringLiteral("O"), permissions::Flags::allGranted(), s);
    // O hides MenuReceipts; P then shows again what its flags grant, such as MenuAccounts by flag
    // 18, but leaves MenuReceipts as O left it.
    permissions::apply(QStringLiteral("P"), permissions::Flags::allGranted(), s);
    QVERIFY(!s[Command::MenuReceipts].visible); // no flag names it
    QVERIFY(s[Command::MenuAccounts].visible);
}

void TestAccess::flagsGrantUnlessFalse()
{
    TestDatabase tdb;
    // Flag columns are named by two-digit numbers; 01 becomes NULL, 02 the exact text False and 03
    // lower-case false, which still grants.
    QVERIFY(sql::exec(tdb.db(), QStringLiteral("UPDATE Checkbox SET \"01\" = NULL, \"02\" = 'False', \"03\" = 'false'")).ok());
    const auto f = permissions::readFlags(tdb.db());
    QVERIFY(f.grants(1));  // empty grants
    QVERIFY(!f.grants(2)); // only "False" withholds
    QVERIFY(f.grants(3));
    QVERIFY(f.grants(18));
    QVERIFY(sql::exec(tdb.db(), QStringLiteral("DELETE FROM Checkbox")).ok());
    QVERIFY(permissions::readFlags(tdb.db()).grants(5)); // no record: everything granted
}

void TestAccess::login_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("outcome"); // -1: nothing happens
    QTest::newRow("administrator") << "QZW" << TestDatabase::adminPassword << int(permissions::LoginResult::Ok);
    QTest::newRow("wrong password") << "QZW" << "errada" << int(permissions::LoginResult::Invalid);
    QTest::newRow("unknown user") << "NINGUEM" << "x" << int(permissions::LoginResult::Invalid);
    QTest::newRow("login in other case") << "qzw" << TestDatabase::adminPassword << int(permissions::LoginResult::Invalid);
    QTest::newRow("blocked with right password") << "BETO" << "beto1" << int(permissions::LoginResult::Blocked);
    // Two rows with the same login and password give Invalid, while TRIO, with two rows of
    // different passwords, logs in with the one that matches.
    QTest::newRow("same login and password twice") << "DUPLA" << "igual" << int(permissions::LoginResult::Invalid);
    QTest::newRow("same login, one matches") << "TRIO" << "certa" << int(permissions::LoginResult::Ok);
    // Quotes and OR in the login are taken as an ordinary unknown name; logins also compare with
    // case, so qzw does not find QZW.
    QTest::newRow("quote in the name") << "X' OR '1'='1" << "x" << int(permissions::LoginResult::Invalid);
    // An empty password or login makes checkLogin return no result at all, marked here by -1.
    QTest::newRow("empty password") << "QZW" << "" << -1;
    QTest::newRow("empty user") << "" << "x" << -1;
}

void TestAccess::login()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, outcome);
    TestDatabase tdb;
    tdb.unlockUsers();
    // BETO has status N and is the blocked one; all five rows get level P and a hashed password.
    const QList<QVariantList> users = { { "BETO", "beto1", "N" }, { "DUPLA", "igual", "S" }, { "DUPLA", "igual", "S" },
        { "TRIO", "certa", "S" }, { "TRIO", "outra", "S" } };
    for (const auto& u : users)
        QVERIFY(sql::exec(tdb.db(), QStringLiteral("INSERT INTO USUARIOS (LOGIN, NOME, SENHA, STATUS, ADMIN) VALUES (?, ?, ?, ?, 'P')"),
            { u[0], u[0], passwords::hash(u[1].toString()), u[2] })
                    .ok());
    const auto r = permissions::checkLogin(tdb.db(), user, password);
    // Rows with -1 expect an empty result; the others compare the outcome, and only an Ok result
    // must carry back the login as typed.
    if (outcome < 0) {
        QVERIFY(!r);
        return;
    }
    QVERIFY(r);
    QCOMPARE(int(r->outcome), outcome);
    if (r->outcome == permissions::LoginResult::Ok)
        QCOMPARE(r->login, user);
}

// Runs the tests under a QCoreApplication, as none of them opens a window.
QTEST_GUILESS_MAIN(TestAccess)
#include "tst_access.moc"
