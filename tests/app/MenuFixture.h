/*
 * Collects the headers the main window's tests use, two helpers that write rows straight into the
 * test database, and the TestMenu test class. Both helpers check their insert with QVERIFY; inside
 * a void helper a failure is recorded and returns from the helper only, so the calling test is
 * marked failed but goes on running. The private fields hold the database, prompt, clock and main
 * window each test works with.
 */
#pragma once

// What the main window's tests share: a database, a scripted prompt and clock, and the main window
// logged in as the test needs.

#include "LoginAs.h"
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "app/CloseRequest.h"
#include "app/FooterMessagesScreen.h"
#include "app/LoginDialog.h"
#include "app/MainProgram.h"
#include "app/MainWindow.h"
#include "app/MenuPanels.h"
#include "app/PasswordChangeDialog.h"
#include "app/SettingsScreen.h"
#include "app/Startup.h"
#include "app/UsersScreen.h"
#include "cash/CashEntriesScreen.h"
#include "cash/PayablesScreen.h"
#include "cash/ReceiptsScreen.h"
#include "counter/CounterPanels.h"
#include "counter/CounterScreen.h"
#include "counter/ExchangeScreen.h"
#include "counter/TillSessions.h"
#include "data/Passwords.h"
#include "data/Query.h"
#include "data/Table.h"
#include "platform/Folders.h"
#include "platform/System.h"
#include "registries/BarcodeGeneratorScreen.h"
#include "registries/ClientsScreen.h"
#include "registries/LabelsScreen.h"
#include "service_orders/Warranty.h"
#include "service_orders/WhatsAppNotice.h"
#include "web/ParcelTrackingScreen.h"
#include "widgets/PictureFiles.h"
#include "widgets/Screens.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace menutest {

// Adds one USUARIOS row: NOME is "NOME " followed by the login, SENHA gets passwords::hash of the
// password rather than its text, the level goes into ADMIN ("S" administrator, "O" service orders,
// "V" restricted, "P" custom, as tst_access tries them) and status defaults to "S"; a user stored
// with "N" is refused as blocked at login.
inline void addUser(Database& db, const QString& login, const QString& password, const QString& level,
    const QString& status = QStringLiteral("S"))
{
    QVERIFY(
        sql::exec(db, QStringLiteral("INSERT INTO USUARIOS (LOGIN, NOME, SENHA, STATUS, ADMIN) VALUES (?, ?, ?, ?, ?)"),
            { login, QStringLiteral("NOME ") + login, passwords::hash(password), status, level })
            .ok());
}

// Adds one bill with Nome 'X' to the named table. A table name cannot be a bound parameter, so it
// is placed in the text between double quotes; due, amount and paid are bound to the three
// placeholders in that order, paid being an empty QVariant unless given.
inline void addBill(Database& db, const char* table, const QDate& due, double amount, const QVariant& paid = {})
{
    QVERIFY(sql::exec(db,
        QStringLiteral("INSERT INTO \"%1\" (Nome, DataVencimento, Valordocumento, DataPagamento) VALUES ('X', ?, ?, ?)")
            .arg(QLatin1String(table)),
        { due, amount, paid })
                .ok());
}

} // namespace menutest

using namespace menutest;

using permissions::Command;

// Qt Test runs each private slot as one test, calling init before and cleanup after every one; a
// slot ending in _data fills the rows that its namesake without the suffix runs once per row.
class TestMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void loginSucceedsAndShowsUser();
    void wrongPasswordKeepsDialogOpen();
    void blockedUserIsRefused();
    void cancelEndsTheSession();
    void cancelEndsTheProgram_data();
    void cancelEndsTheProgram();
    void commandsFollowTheLevel();
    void functionKeysRespectButtons();
    void reportsAndCashFlowOpen();
    void aboutShowsTheProgramVersion();
    void noOpenBillsNoAlert();
    void billDueTodayShowsItsPage();
    void countdownClosesAfterFiveTicks();
    void noticesRefusedWithoutFlag();
    void permissionsPanelSavesTrueFalse();
    void panelsShowOverThePicture();
    void leavingAsksAndStartsBackup();
    void counterNeedsAProduct();
    void sellingHasAButtonAndAMenuEntry();
    void clientsOpenAtLastAndImportIsForAdministrators();
    void exchangesAreForAdministrators();
    void registryScreensOpenFromTheirCommands();
    void printerPortOpensFromTheSettingsMenu();
    void receiptsOpenOnTheirPage();
    void billsSavedOnTheirScreensReachTheAlert();
    void unreadableLogoKeepsBuiltIn();
    void logoOffersOnlyReadablePictures();

    void usersScreenProtectsAdministrator();
    void usersScreenStoresHashOnly();
    void passwordChange_data();
    void passwordChange();
    void settingsFirstSaveCreatesRecord();
    void pixReceiverForAdministratorsOnly();
    void tillRequirementForAdministratorsOnly();
    void whatsAppAndWarrantySettings();
    void footerMessagesSaveFromEitherPage();

    void backupClosesAndReopensEverything();
    void closeRequestOverLocalSocket();
    void secondInstanceIsRefused();
    void listFilesRecreatedTogether();
    void barcodeEntriesOpenTheirScreens_data();
    void barcodeEntriesOpenTheirScreens();
    void lookUpEntriesOpenNewWindows();

private:
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<ScopedClock> m_clock;
    std::unique_ptr<TFormMenu> m_menu;
    QStringList m_started;
    TFormMenu& menu();
    void loginAs(const QString& user, const QString& password);
    QString m_nextUser, m_nextPassword;
};
