/*
 * Qt Test suite that drives the main window TFormMenu against a test database, with a fixed clock,
 * a scripted prompt that records messages and supplies answers, and hooks that record launch
 * requests instead of running them. init builds these for each test and cleanup destroys them in
 * reverse order. menu() builds the window lazily, so a test can first seed users, bills, flags or
 * products. Dialogs the window opens are routed through a screens::ScopedInterceptor callback,
 * which fills, inspects or rejects each one and returns its result code; LoginAs fills the login
 * dialog.
 */
#include "MenuFixture.h"

void TestMenu::init()
{
    // The clock is fixed before anything reads the time, so the status panel shows "10:00:00" and
    // due-bill checks compare against the same day in every test.
    m_clock = std::make_unique<ScopedClock>(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    m_tdb = std::make_unique<TestDatabase>();
    // Writes the test database's table password into the settings, so the setting agrees with the
    // database just created.
    settings::setValue(QLatin1String(settings::tablePassword), TestDatabase::tablePassword);
    m_prompt = std::make_unique<ScriptedPrompt>();
    // Cleared so launches recorded by an earlier test cannot satisfy or break this test's checks.
    m_started.clear();
    // Both hooks append the string they receive to m_started and report success, so nothing is
    // really started and a test can assert that the list stayed empty.
    sys::setHooks({ [this](const QString& p) {
                       m_started << p;
                       return true;
                   },
        [this](const QString& u) {
            m_started << u;
            return true;
        } });
}

void TestMenu::cleanup()
{
    // The interceptor is dropped first so no dialog opened while tearing down reaches a lambda
    // that captured a finished test's locals; the window then goes before the hooks, prompt,
    // database and clock it was built on.
    screens::setInterceptor({});
    m_menu.reset();
    sys::setHooks({});
    m_prompt.reset();
    m_tdb.reset();
    m_clock.reset();
}

TFormMenu& TestMenu::menu()
{
    // Built on first use rather than in init, so database changes made at the start of a test are
    // in place when the window reads them; cleanup resets it, so each test gets a fresh window.
    if (!m_menu)
        m_menu = std::make_unique<TFormMenu>(m_tdb->db());
    return *m_menu;
}

void TestMenu::loginAs(const QString& user, const QString& password)
{
    // The interceptor lives only for this call. A failing QVERIFY returns from this helper alone;
    // the calling test keeps running, but it is already marked failed.
    screens::ScopedInterceptor i(LoginAs { user, password });
    QVERIFY(menu().startSession());
}

void TestMenu::loginSucceedsAndShowsUser()
{
    loginAs(QStringLiteral("QZW"), TestDatabase::adminPassword);
    // Status panel indices as these checks use them: 0 the time, 1 the long date, 3 the version
    // text, 4 the user's name.
    QCOMPARE(menu().statusPanel(4)->text(), QStringLiteral("Usuário: ADMINISTRADOR"));
    QCOMPARE(menu().action(QStringLiteral("Logoff de: QZW (&F12)"))->toolTip(), QStringLiteral("Logoff de: QZW"));
    QCOMPARE(menu().statusPanel(1)->text(), QStringLiteral("quarta-feira ,  16  de  dezembro  de  2026"));
    QCOMPARE(menu().statusPanel(0)->text(), QStringLiteral("10:00:00"));
    // Only the first 14 characters are compared, exactly the length of "Versão 2019 - ", so
    // whatever follows the prefix does not matter.
    QCOMPARE(menu().statusPanel(3)->text().left(14), QStringLiteral("Versão 2019 - "));
    QCOMPARE(menu().accessLevel(), QStringLiteral("S"));
    // A successful administrator login must raise no prompt at all.
    QVERIFY(m_prompt->messages().isEmpty());
}

void TestMenu::wrongPasswordKeepsDialogOpen()
{
    m_tdb->unlockUsers();
    // The login dialog is built directly, not through menu(), so its result can be read after the
    // OK click without a session starting.
    TFLogin login(m_tdb->db());
    login.prepare();
    QTest::keyClicks(login.userBox()->lineEdit(), QStringLiteral("qzw"));
    QCOMPARE(login.userBox()->currentText(), QStringLiteral("QZW")); // the user box is upper case
    QTest::keyClicks(login.passwordBox(), QStringLiteral("ERRADA"));
    QCOMPARE(login.passwordBox()->text(), QStringLiteral("errada")); // and the password lower case
    login.okButton()->click();
    // 0 is QDialog::Rejected: the OK click with bad credentials did not accept the dialog.
    QCOMPARE(login.result(), 0);
    QCOMPARE(m_prompt->shown.last().title, QStringLiteral("Login não autorizado"));
    QCOMPARE(m_prompt->shown.last().icon, PromptIcon::Error);
    QVERIFY(m_prompt->lastMessage().startsWith(QStringLiteral("Nome ou senha do usuário inválidos.")));
    // A refused password is cleared while the user name is kept, ready for another attempt.
    QVERIFY(login.passwordBox()->text().isEmpty());
    QCOMPARE(login.userBox()->currentText(), QStringLiteral("QZW"));
    // Esc and the window's close do nothing.
    login.reject();
    QCOMPARE(login.result(), 0);
}

void TestMenu::blockedUserIsRefused()
{
    m_tdb->unlockUsers();
    addUser(m_tdb->db(), QStringLiteral("BETO"), QStringLiteral("beto1"), QStringLiteral("P"), QStringLiteral("N"));
    QString passwordAfter;
    // The callback fills in the blocked user's credentials and then cancels, so startSession
    // returns false instead of waiting for another attempt.
    screens::ScopedInterceptor i([&](QDialog* d) {
        LoginAs { QStringLiteral("BETO"), QStringLiteral("beto1") }(d);
        // Read before the cancel click, which shows that the refusal left the password in place,
        // unlike the wrong-password case where it is cleared.
        passwordAfter = static_cast<TFLogin*>(d)->passwordBox()->text();
        static_cast<TFLogin*>(d)->cancelButton()->click();
        return d->result();
    });
    QVERIFY(!menu().startSession());
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Você foi Bloqueado!\nConsulte o administrador do sistema."));
    QCOMPARE(passwordAfter, QStringLiteral("beto1")); // the dialog stays as it was
}

void TestMenu::cancelEndsTheSession()
{
    screens::ScopedInterceptor i([](QDialog* d) {
        static_cast<TFLogin*>(d)->cancelButton()->click();
        return d->result();
    });
    // Counts loginCancelled emissions: one from the first login's cancel, a second from the cancel
    // after logOff.
    QSignalSpy cancelled(&menu(), &TFormMenu::loginCancelled);
    QVERIFY(!menu().startSession());
    QCOMPARE(cancelled.count(), 1);
    // Also after a log-off: "Cancelar" ends the program, it never leaves the window without a user.
    QVERIFY(!menu().logOff());
    QCOMPARE(cancelled.count(), 2);
}

void TestMenu::cancelEndsTheProgram_data()
{
    // Each row runs cancelEndsTheProgram once: with the first login cancelled, or with the cancel
    // after a custom user has logged in and then logged off.
    QTest::addColumn<bool>("afterLogOff");
    QTest::newRow("first login") << false;
    QTest::newRow("after a custom user's log-off") << true;
}

// The whole program as main() runs it: "Cancelar" on the login ends it with no question, no backup
// and no other program started, and after a log-off nothing of the last user is left usable.
void TestMenu::cancelEndsTheProgram()
{
    // Starts the whole program through mainprogram::run, which runs its own event loop, so every
    // login dialog is handled inside the interceptor below.
    QFETCH(bool, afterLogOff);
    m_tdb->unlockUsers();
    addUser(m_tdb->db(), QStringLiteral("PERS"), QStringLiteral("p"), QStringLiteral("N"));
    int logins = 0;
    bool usableWhileLoggedOut = true;
    screens::ScopedInterceptor i([&](QDialog* d) {
        // Only a login dialog whose parent is the main window is handled; any other dialog is
        // rejected at once.
        auto* login = qobject_cast<TFLogin*>(d);
        auto* window = login ? qobject_cast<TFormMenu*>(login->parentWidget()) : nullptr;
        if (!window)
            return int(QDialog::Rejected);
        // Post-increment: in the log-off row, the first call sees 0 and logs in, and the second
        // sees 1 and falls through, leaving logins at 2. In the other row afterLogOff is false, so
        // logins++ never runs and stays 0, matching the check after run.
        if (afterLogOff && logins++ == 0) {
            const int r = LoginAs { QStringLiteral("PERS"), QStringLiteral("p") }(d);
            // Posted with a zero-delay timer so F12 reaches the window after this dialog has
            // returned and the session has started; F12 is the log-off key named on the "Logoff
            // de" action.
            QTimer::singleShot(0, window, [window] { QTest::keyClick(window, Qt::Key_F12); });
            return r;
        }
        // Recorded just before cancelling, while no user is logged in. It starts as true, so the
        // test also fails if this line is never reached.
        usableWhileLoggedOut
            = window->isLoggedIn() || window->menuBar()->isEnabled() || window->centralWidget()->isEnabled();
        login->cancelButton()->click();
        return login->result();
    });
    // A program that failed to end would otherwise wait here for ever.
    QTimer guard;
    // After 20 seconds the event loop exits with code 99, which fails the comparison with 0
    // instead of hanging the run.
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    guard.start(20000);

    QCOMPARE(mainprogram::run(m_tdb->db(), { 0 }), 0);
    QCOMPARE(logins, afterLogOff ? 2 : 0);
    QVERIFY(!usableWhileLoggedOut);
    // Neither hook was called and no prompt was shown, so no exit question, backup question or
    // other program accompanied the cancel.
    QCOMPARE(m_started, QStringList());
    QCOMPARE(m_prompt->shown.size(), 0);
}

void TestMenu::commandsFollowTheLevel()
{
    m_tdb->unlockUsers();
    addUser(m_tdb->db(), QStringLiteral("OPER"), QStringLiteral("o"), QStringLiteral("O"));
    addUser(m_tdb->db(), QStringLiteral("PERS"), QStringLiteral("p"), QStringLiteral("N"));
    // Flags are stored as the text 'True' or 'False' in numbered columns of the single Checkbox
    // row; two of them are turned off here, before any login reads them.
    QVERIFY(sql::exec(m_tdb->db(), QStringLiteral("UPDATE Checkbox SET \"08\" = 'False', \"01\" = 'False'")).ok());
    loginAs(QStringLiteral("OPER"), QStringLiteral("o"));
    QVERIFY(!menu().button(QStringLiteral("&Relatórios (F5)"))->isVisibleTo(&menu()));
    QVERIFY(menu().button(QStringLiteral("&Ordem de Serviço(F4)"))->isVisibleTo(&menu()));
    QVERIFY(!menu().action(QStringLiteral("Recibos e &NP"))->isVisible());
    QVERIFY(!menu().isEnabled(Command::EntrySuppliers));

    {
        // The interceptor is scoped to this logOff, so later dialogs are not answered with these
        // credentials.
        screens::ScopedInterceptor i(LoginAs { QStringLiteral("PERS"), QStringLiteral("p") });
        QVERIFY(menu().logOff());
    }
    // After logOff the new user's level replaces the operator's, as this check shows.
    QCOMPARE(menu().accessLevel(), QStringLiteral("N"));
    QVERIFY(!menu().button(QStringLiteral("&Relatórios (F5)"))->isVisibleTo(&menu()));
    QVERIFY(menu().button(QStringLiteral("&Fornecedores (F6)"))->isVisibleTo(&menu()));
    QVERIFY(!menu().action(QStringLiteral("Cadastro de Funcionários"))->isVisible());
    QVERIFY(!menu().action(QStringLiteral("Recibos e &NP"))->isVisible()); // left hidden by the operator

    {
        screens::ScopedInterceptor i(LoginAs { QStringLiteral("QZW"), TestDatabase::adminPassword });
        QVERIFY(menu().logOff());
    }
    // After the administrator logs in, the entry the other levels left hidden is visible again.
    QVERIFY(menu().action(QStringLiteral("Recibos e &NP"))->isVisible());
    QVERIFY(menu().isEnabled(Command::EntryEmployees));
    QVERIFY(!menu().action(QStringLiteral("Cadastro de Funcionários"))->isVisible()); // only enabled, never shown
}

void TestMenu::functionKeysRespectButtons()
{
    m_tdb->unlockUsers();
    addUser(m_tdb->db(), QStringLiteral("VEND"), QStringLiteral("v"), QStringLiteral("V"));
    loginAs(QStringLiteral("VEND"), QStringLiteral("v"));
    // F5 reaches a command this level may not use, so only the permission message appears.
    QTest::keyClick(&menu(), Qt::Key_F5);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Você não tem permissão de acesso a esse comando!"));
    // Cleared so the check after F4 sees only what F4 produced.
    m_prompt->clear();
    QString opened;
    {
        screens::ScopedInterceptor i([&](QDialog* d) {
            opened = d->objectName();
            return int(QDialog::Rejected);
        });
        // The interceptor records the screen's object name and rejects it, so no real form stays
        // open.
        QTest::keyClick(&menu(), Qt::Key_F4); // F4 opens the service orders even with its button hidden
    }
    QVERIFY(!m_prompt->lastMessage().contains(QStringLiteral("permissão")));
    QCOMPARE(opened, QStringLiteral("TFormOrdem"));
}

void TestMenu::reportsAndCashFlowOpen()
{
    loginAs(QStringLiteral("QZW"), TestDatabase::adminPassword);
    QStringList opened;
    screens::ScopedInterceptor i([&](QDialog* d) {
        // Object name and window title joined by ':' identify each screen in one string.
        opened << d->objectName() + u':' + d->windowTitle();
        return int(QDialog::Rejected);
    });
    QTest::keyClick(&menu(), Qt::Key_F5);
    menu().action(QStringLiteral("Fluxo"))->trigger();
    QCOMPARE(opened,
        QStringList(
            { QStringLiteral("TFormRelatorios:Relatórios Geral"), QStringLiteral("TFormFluxo:FLUXO DE CAIXA") }));
    QCOMPARE(m_prompt->messages(), QStringList());
}

// The version the updater compares releases with is the one the user can read here.
void TestMenu::aboutShowsTheProgramVersion()
{
    loginAs(QStringLiteral("QZW"), TestDatabase::adminPassword);
    QString shown;
    screens::ScopedInterceptor i([&](QDialog* d) {
        // Concatenates the text of every label in the dialog so the check can find the version
        // wherever it is laid out.
        for (const QLabel* label : d->findChildren<QLabel*>())
            shown += label->text();
        return int(QDialog::Accepted);
    });
    menu().button(QStringLiteral("So&bre"))->click();
    // KELVORA_VERSION is spliced in by string-literal concatenation, so it must expand to a plain
    // string literal for this line to compile.
    QVERIFY2(shown.contains(QStringLiteral("<p>Versão: ID 2019<br>Versão do programa: " KELVORA_VERSION "</p>")),
        qPrintable(shown));
}

void TestMenu::noOpenBillsNoAlert()
{
    // The fifth argument is a payment date, so this bill due today counts as paid.
    addBill(m_tdb->db(), "tbpagar", QDate(2026, 12, 16), 50, QDate(2026, 12, 10)); // paid
    loginAs(QStringLiteral("QZW"), TestDatabase::adminPassword);
    // With no open bill, the window stays on the picture instead of the alert.
    QCOMPARE(menu().currentPanel(), static_cast<QWidget*>(menu().picture()));
}

void TestMenu::billDueTodayShowsItsPage()
{
    addBill(m_tdb->db(), "tbreceber", QDate(2026, 12, 16), 12.5, QDate(1989, 12, 31)); // paid before 1990: still open
    // Due earlier in the month, unpaid.
    addBill(m_tdb->db(), "tbreceber", QDate(2026, 12, 1), 1000);
    addBill(m_tdb->db(), "tbreceber", QDate(2026, 12, 20), 7); // not due yet
    loginAs(QStringLiteral("QZW"), TestDatabase::adminPassword);
    AlertPanel* a = menu().alertPanel();
    QCOMPARE(menu().currentPanel(), static_cast<QWidget*>(a));
    QCOMPARE(a->currentPage(), int(AlertPanel::Receivables));
    // By these figures, label 2 totals receivables due today (12.5 shown as "R$ 12,50") and label
    // 3 earlier unpaid ones (1000 shown as "R$ 1.000,00", dot for thousands, comma for cents);
    // label 0 is the payables total, empty here.
    QCOMPARE(a->totalLabel(2)->text(), QStringLiteral("R$ 12,50"));
    QCOMPARE(a->totalLabel(3)->text(), QStringLiteral("R$ 1.000,00"));
    QCOMPARE(a->totalLabel(0)->text(), QStringLiteral("R$ 0,00"));
    QVERIFY(a->countingDown());

    // A payable takes precedence.
    addBill(m_tdb->db(), "tbpagar", QDate(2026, 11, 30), 3);
    {
        screens::ScopedInterceptor i(LoginAs { QStringLiteral("QZW"), TestDatabase::adminPassword });
        QVERIFY(menu().logOff());
    }
    QCOMPARE(a->currentPage(), int(AlertPanel::Payables));
}

void TestMenu::countdownClosesAfterFiveTicks()
{
    addBill(m_tdb->db(), "tbpagar", QDate(2026, 12, 16), 10);
    loginAs(QStringLiteral("QZW"), TestDatabase::adminPassword);
    AlertPanel* a = menu().alertPanel();
    QVERIFY(a->countingDown());
    QVERIFY(a->bar(AlertPanel::Payables)->isVisibleTo(a));
    // Four ticks keep the alert on screen; the fifth, below, closes it.
    for (int i = 0; i < 4; ++i)
        a->tick();
    QCOMPARE(menu().currentPanel(), static_cast<QWidget*>(a));
    // Only the relation between the two bars is checked: after four ticks the payables bar stands
    // one above the receivables bar.
    QCOMPARE(a->bar(AlertPanel::Payables)->value(), a->bar(AlertPanel::Receivables)->value() + 1);
    a->tick();
    QCOMPARE(menu().currentPanel(), static_cast<QWidget*>(menu().picture()));
    QVERIFY(!a->countingDown());

    // "Ver Avisos" shows it without a countdown; "Cancelar" would leave it open, "Fechar" closes it.
    menu().showNotices();
    QCOMPARE(menu().currentPanel(), static_cast<QWidget*>(a));
    QVERIFY(!a->countingDown());
    QVERIFY(!a->bar(AlertPanel::Payables)->isVisibleTo(a));
    a->closeButton(AlertPanel::Payables)->click();
    QCOMPARE(menu().currentPanel(), static_cast<QWidget*>(menu().picture()));
}

void TestMenu::noticesRefusedWithoutFlag()
{
    m_tdb->unlockUsers();
    addUser(m_tdb->db(), QStringLiteral("PERS"), QStringLiteral("p"), QStringLiteral("P"));
    // Turns off flag "18" for every user before the level-P user logs in.
    QVERIFY(sql::exec(m_tdb->db(), QStringLiteral("UPDATE Checkbox SET \"18\" = 'False'")).ok());
    addBill(m_tdb->db(), "tbpagar", QDate(2026, 12, 16), 10);
    loginAs(QStringLiteral("PERS"), QStringLiteral("p"));
    // With the flag off, even a bill due today shows no alert at login.
    QCOMPARE(menu().currentPanel(), static_cast<QWidget*>(menu().picture()));
    menu().showNotices();
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Você nao tem permissão de acesso!"));
    QCOMPARE(menu().currentPanel(), static_cast<QWidget*>(menu().picture()));
}

void TestMenu::permissionsPanelSavesTrueFalse()
{
    loginAs(QStringLiteral("QZW"), TestDatabase::adminPassword);
    menu().action(QStringLiteral("Permissão de Acesso"))->trigger();
    PermissionsPanel* p = menu().permissionsPanel();
    QCOMPARE(menu().currentPanel(), static_cast<QWidget*>(p));
    // box(n) writes column n: boxes 2 and 17 are unticked, while column "01" must stay "True".
    p->box(2)->click(); // untick "Botão Fornecedores"
    p->box(17)->click(); // untick "Ordem de Serviço"
    p->saveButton()->click();
    const auto r = sql::select(m_tdb->db(), QStringLiteral("SELECT \"01\", \"02\", \"17\" FROM Checkbox"));
    // The saved values are the text "True" and "False", in the order selected.
    QCOMPARE(r.rows.first(), QVariantList({ "True", "False", "False" }));
    // Saved flags show at once, even for the administrator...
    QVERIFY(!menu().button(QStringLiteral("&Fornecedores (F6)"))->isVisibleTo(&menu()));
    // ...and "Sair" puts the administrator's own level back.
    p->box(1)->click(); // not saved
    p->exitButton()->click();
    QCOMPARE(menu().currentPanel(), static_cast<QWidget*>(menu().picture()));
    QVERIFY(menu().button(QStringLiteral("&Fornecedores (F6)"))->isVisibleTo(&menu()));
    QCOMPARE(sql::select(m_tdb->db(), QStringLiteral("SELECT \"01\" FROM Checkbox")).scalar().toString(),
        QStringLiteral("True"));
}

// The alert and the logo panels are shown over the picture, which stays around them; the
// permissions panel hides it.
void TestMenu::panelsShowOverThePicture()
{
    loginAs(QStringLiteral("QZW"), TestDatabase::adminPassword);
    // The window is resized, shown and exposed so isVisible and the mapped geometry reflect a real
    // layout.
    menu().resize(1366, 768);
    menu().show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu()));
    PictureView* picture = menu().picture();
    // The picture's rectangle in window coordinates; each panel must lie inside it.
    const QRect area(picture->mapTo(&menu(), QPoint(0, 0)), picture->size());
    // Strict width and height checks also reject a panel that covers the whole picture. A failing
    // QVERIFY in this lambda returns only from the lambda, but the test is still marked failed.
    auto over = [&](QWidget* panel) {
        QVERIFY(panel->isVisible());
        QVERIFY(picture->isVisible());
        const QRect r(panel->mapTo(&menu(), QPoint(0, 0)), panel->size());
        QVERIFY2(area.contains(r) && r.width() < area.width() && r.height() < area.height(),
            qPrintable(QStringLiteral("%1 in %2").arg(QVariant(r).toString(), QVariant(area).toString())));
    };
    menu().showNotices();
    over(menu().alertPanel());
    menu().action(QStringLiteral("Logo Marca"))->trigger();
    over(menu().logoPanel());
    // Opening the logo panel hides the alert, so the two are never shown together.
    QVERIFY(!menu().alertPanel()->isVisible());
    menu().logoPanel()->closeButton()->click();
    QVERIFY(!menu().logoPanel()->isVisible());

    menu().action(QStringLiteral("Permissão de Acesso"))->trigger();
    QVERIFY(menu().permissionsPanel()->isVisible());
    QVERIFY(!picture->isVisible());
    menu().permissionsPanel()->exitButton()->click();
    QVERIFY(picture->isVisible());
    QVERIFY(!menu().permissionsPanel()->isVisible());
}

void TestMenu::leavingAsksAndStartsBackup()
{
    m_tdb->unlockUsers();
    addUser(m_tdb->db(), QStringLiteral("OPER"), QStringLiteral("o"), QStringLiteral("O"));
    loginAs(QStringLiteral("OPER"), QStringLiteral("o"));
    QSignalSpy leaving(&menu(), &TFormMenu::leaving);
    // The prompt will answer no to the exit question, so close() is refused and leaving is not
    // emitted.
    m_prompt->no();
    QVERIFY(!menu().close());
    QCOMPARE(m_prompt->shown.last().text, QStringLiteral("Deseja realmente sair do Programa?"));
    QCOMPARE(m_prompt->shown.last().title, QStringLiteral("Vera-Vo"));
    QCOMPARE(leaving.count(), 0);
    m_prompt->yes();
    QVERIFY(menu().close());
    // The signal's argument is false for a level-O user, whose exit raises no backup question.
    QCOMPARE(leaving.takeFirst().at(0).toBool(), false);

    // Raising the level to "S" on the same window makes the next exit ask about the backup, and
    // leaving then carries true.
    menu().setAccessLevel(QStringLiteral("S"));
    m_prompt->yes();
    menu().close();
    QCOMPARE(m_prompt->shown.last().text, QStringLiteral("Deseja Fazer Backup da Base de Dados?"));
    QCOMPARE(leaving.takeFirst().at(0).toBool(), true);
}

void TestMenu::counterNeedsAProduct()
{
    loginAs(QStringLiteral("QZW"), TestDatabase::adminPassword);
    // F3 with no product in the database only shows a message.
    QTest::keyClick(&menu(), Qt::Key_F3);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Cadastre pelo menos um Produto para venda!"));

    // With a product the counter opens, showing the logged-in user's name as its operator.
    QVERIFY(sql::exec(
        m_tdb->db(), QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor) VALUES (1, 'BALA', 1)"))
                .ok());
    const QString name
        = sql::select(m_tdb->db(), QStringLiteral("SELECT NOME FROM USUARIOS WHERE LOGIN = 'QZW'")).scalar().toString();
    QString operatorShown;
    {
        screens::ScopedInterceptor i([&](QDialog* d) {
            // Only the sales counter is read; any other dialog is rejected.
            if (auto* counter = qobject_cast<TFormFrenteCaixa*>(d))
                operatorShown = counter->clientPanel()->operatorName->text();
            return int(QDialog::Rejected);
        });
        QTest::keyClick(&menu(), Qt::Key_F3);
    }
    // Guards against a passing comparison of two empty strings.
    QVERIFY(!name.isEmpty());
    QCOMPARE(operatorShown, name);
}

// A new user finds the counter without knowing F3: a button beside the service order's, and an entry
// in the first menu, both naming the key.
void TestMenu::sellingHasAButtonAndAMenuEntry()
{
    // The product is inserted before the login that builds the window.
    QVERIFY(sql::exec(
        m_tdb->db(), QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor) VALUES (1, 'BALA', 1)"))
                .ok());
    loginAs(QStringLiteral("QZW"), TestDatabase::adminPassword);
    QStringList opened;
    screens::ScopedInterceptor i([&](QDialog* d) {
        opened << QString::fromLatin1(d->metaObject()->className());
        return int(QDialog::Rejected);
    });
    QPushButton* button = menu().button(QStringLiteral("&Vendas / Caixa (F3)"));
    QVERIFY(button);
    QVERIFY(button->isVisibleTo(&menu()));
    button->click();
    QAction* entry = menu().action(QStringLiteral("&Vendas / Caixa (F3)"));
    QVERIFY(entry);
    QVERIFY(menu().action(QStringLiteral("&Arquivo"))->menu()->actions().contains(entry));
    entry->trigger();
    QTest::keyClick(&menu(), Qt::Key_F3);
    // Button, menu entry and F3 each open the counter once, in that order.
    QCOMPARE(opened, QStringList({ "TFormFrenteCaixa", "TFormFrenteCaixa", "TFormFrenteCaixa" }));
    QVERIFY(m_prompt->messages().isEmpty());
}

void TestMenu::clientsOpenAtLastAndImportIsForAdministrators()
{
    // Inserted out of code order, so insertion order and code order disagree: the screen must open
    // on code 2, "BIA".
    QVERIFY(sql::exec(m_tdb->db(), QStringLiteral("INSERT INTO tbCliente (Codigo, Nome) VALUES (2, 'BIA'), (1, 'ANA')"))
                .ok());
    m_tdb->unlockUsers();
    addUser(m_tdb->db(), QStringLiteral("OPER"), QStringLiteral("o"), QStringLiteral("O"));
    loginAs(QStringLiteral("QZW"), TestDatabase::adminPassword);
    // Visible to the administrator; the same check after logging off to OPER expects it hidden.
    QVERIFY(menu().action(QStringLiteral("Importar Clientes Veridorar Orvel "))->isVisible());
    QString opened;
    {
        screens::ScopedInterceptor i([&](QDialog* d) {
            if (auto* clients = qobject_cast<TFormCliente*>(d))
                opened = clients->table().text(QStringLiteral("Nome"));
            return int(QDialog::Rejected);
        });
        QTest::keyClick(&menu(), Qt::Key_F2);
    }
    QCOMPARE(opened, QStringLiteral("BIA")); // the last client in code order
    {
        screens::ScopedInterceptor i(LoginAs { QStringLiteral("OPER"), QStringLiteral("o") });
        QVERIFY(menu().logOff());
    }
    QVERIFY(!menu().action(QStringLiteral("Importar Clientes Veridorar Orvel "))->isVisible());
}

// The exchanges screen changes and deletes finalized sales without asking a password, so only an
// administrator is offered it; a custom user whose flags grant the administrative menu is not.
void TestMenu::exchangesAreForAdministrators()
{
    m_tdb->unlockUsers();
    addUser(m_tdb->db(), QStringLiteral("OPER"), QStringLiteral("o"), QStringLiteral("O"));
    addUser(m_tdb->db(), QStringLiteral("LIVRE"), QStringLiteral("l"), QStringLiteral("X"));
    loginAs(QStringLiteral("QZW"), TestDatabase::adminPassword);
    QAction* exchanges = menu().action(QStringLiteral("&Troca && Devoluções"));
    QVERIFY(exchanges);
    QVERIFY(exchanges->isVisible());
    QStringList opened;
    screens::ScopedInterceptor i([&](QDialog* d) {
        // Login dialogs raised by logOff take m_nextUser and m_nextPassword as they are when the
        // dialog opens, so the loop sets them before each logOff; any other dialog is recorded and
        // rejected.
        if (auto* login = qobject_cast<TFLogin*>(d))
            return LoginAs { m_nextUser, m_nextPassword }(login);
        opened << QString::fromLatin1(d->metaObject()->className());
        return int(QDialog::Rejected);
    });
    exchanges->trigger();
    QCOMPARE(opened, QStringList { QStringLiteral("TFTrocaDev") });

    for (const auto& [user, password] : { std::pair { QStringLiteral("OPER"), QStringLiteral("o") },
             std::pair { QStringLiteral("LIVRE"), QStringLiteral("l") } }) {
        m_nextUser = user;
        m_nextPassword = password;
        QVERIFY(menu().logOff());
        QCOMPARE(menu().accessLevel(), user == QLatin1String("OPER") ? QStringLiteral("O") : QStringLiteral("X"));
        QVERIFY2(!exchanges->isVisible(), qPrintable(user));
        // Triggered even while hidden; the final size check of 1 requires that no screen opens
        // from it.
        exchanges->trigger();
    }
    QCOMPARE(opened.size(), 1);
}

void TestMenu::registryScreensOpenFromTheirCommands()
{
    loginAs(QStringLiteral("QZW"), TestDatabase::adminPassword);
    QStringList opened;
    screens::ScopedInterceptor i([&](QDialog* d) {
        opened << QString::fromLatin1(d->metaObject()->className());
        return int(QDialog::Rejected);
    });
    QTest::keyClick(&menu(), Qt::Key_F6);
    menu().button(QStringLiteral("&Fornecedores (F6)"))->click();
    menu().action(QStringLiteral("Cadastro Fornecedores"))->trigger();
    menu().action(QStringLiteral("Cadastro de Funcionários"))->trigger();
    menu().action(QStringLiteral("Cadastro de Função"))->trigger();
    // The menu "&Empresa": the company, and the employees again.
    for (QAction* a : menu().action(QStringLiteral("&Empresa"))->menu()->actions())
        a->trigger();
    // F6, the suppliers button and the suppliers entry open the same screen, giving three
    // TFormFornecedor entries.
    QCOMPARE(opened,
        QStringList({ "TFormFornecedor", "TFormFornecedor", "TFormFornecedor", "TFormFuncionario", "TFormFuncao",
            "TFormEmpresa", "TFormFuncionario" }));
    QVERIFY(m_prompt->messages().isEmpty());
}

void TestMenu::printerPortOpensFromTheSettingsMenu()
{
    loginAs(QStringLiteral("QZW"), TestDatabase::adminPassword);
    QStringList opened;
    screens::ScopedInterceptor i([&](QDialog* d) {
        opened << d->windowTitle();
        return int(QDialog::Rejected);
    });
    // The dialog is identified by its window title, not its class.
    menu().action(QStringLiteral("Impressora Não Fiscal"))->trigger();
    QCOMPARE(opened, QStringList { QStringLiteral("Porta da Impressora") });
    QVERIFY(m_prompt->messages().isEmpty());
}

// "Recibo" opens the receipts screen on its receipt page, "Nota Promissoria" on its note page.
void TestMenu::receiptsOpenOnTheirPage()
{
    loginAs(QStringLiteral("QZW"), TestDatabase::adminPassword);
    QList<int> pages;
    screens::ScopedInterceptor i([&](QDialog* d) {
        if (auto* form = qobject_cast<TFormReciboNP*>(d))
            pages << form->pages()->currentIndex();
        return int(QDialog::Rejected);
    });
    // The note entry is triggered first, so the recorded page indices read 1, then 0.
    menu().action(QStringLiteral("Nota Promissoria"))->trigger();
    menu().action(QStringLiteral("Recibo"))->trigger();
    QCOMPARE(pages, QList<int>({ 1, 0 }));
    QVERIFY(m_prompt->messages().isEmpty());
}

// A bill saved on "Contas a Pagar" and one on "Contas a Receber", both due today by default, are
// what the alert shows at the next login.
void TestMenu::billsSavedOnTheirScreensReachTheAlert()
{
    loginAs(QStringLiteral("QZW"), TestDatabase::adminPassword);
    QStringList opened;
    {
        screens::ScopedInterceptor i([&](QDialog* d) {
            // Only the two bill screens are driven; each creates a record, types a reference and
            // an amount, saves and is accepted.
            auto* screen = qobject_cast<BillsScreen*>(d);
            if (!screen)
                return int(QDialog::Rejected);
            opened << d->windowTitle();
            screen->novo();
            QTest::keyClicks(screen->referenceBox()->lineEdit(), QStringLiteral("CONTA"));
            auto* amount = qobject_cast<QLineEdit*>(screen->box(QStringLiteral("Valordocumento")));
            // Tfpagar gets "99,90", typed with a decimal comma; the other screen gets "12".
            QTest::keyClicks(amount, qobject_cast<Tfpagar*>(d) ? QStringLiteral("99,90") : QStringLiteral("12"));
            screen->gravar();
            return int(QDialog::Accepted);
        });
        menu().action(QStringLiteral("Contas a Pagar"))->trigger();
        menu().action(QStringLiteral("Contas a Receber"))->trigger();
    }
    QCOMPARE(opened, QStringList({ QStringLiteral("Saídas do Caixa"), QStringLiteral("Entradas do Caixa") }));
    // Both screens show the same confirmation text once each.
    QCOMPARE(m_prompt->messages(), QStringList(2, QStringLiteral("Despesa Salva com sucesso!")));
    {
        screens::ScopedInterceptor i(LoginAs { QStringLiteral("QZW"), TestDatabase::adminPassword });
        QVERIFY(menu().logOff());
    }
    AlertPanel* a = menu().alertPanel();
    QCOMPARE(menu().currentPanel(), static_cast<QWidget*>(a));
    // The payable saved on this visit makes the alert open on its page after the next login.
    QCOMPARE(a->currentPage(), int(AlertPanel::Payables));
    // Label 0 holds the payable typed as "99,90" and label 2 the receivable typed as "12", shown
    // as "R$ 12,00".
    QCOMPARE(a->totalLabel(0)->text(), QStringLiteral("R$ 99,90"));
    QCOMPARE(a->totalLabel(2)->text(), QStringLiteral("R$ 12,00"));
}

void TestMenu::unreadableLogoKeepsBuiltIn()
{
    // A file named like a JPEG but holding plain text, stored as the logo path before the window
    // loads it.
    const QString bad = m_tdb->work().file(QStringLiteral("logo.jpg"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    QVERIFY(sql::exec(m_tdb->db(), QStringLiteral("UPDATE logo SET LogoCaminho = ?"), { bad }).ok());
    loginAs(QStringLiteral("QZW"), TestDatabase::adminPassword);
    // The message at login names the unreadable file's path, and the built-in picture stays.
    QVERIFY(m_prompt->lastMessage().contains(bad));
    QVERIFY(menu().picture()->isDefault());

    // Choosing a good picture on the logo panel shows it and saves its path.
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString good = m_tdb->work().file(QStringLiteral("bom.png"));
    QVERIFY(image.save(good));
    menu().action(QStringLiteral("Logo Marca"))->trigger();
    // Sets the file the prompt hands back at the next file choice, which the change button below
    // asks for.
    m_prompt->file(good);
    menu().logoPanel()->changeButton()->click();
    QVERIFY(!menu().picture()->isDefault());
    // Closing with an unsaved change is refused with a message; saving then returns to the
    // picture.
    menu().logoPanel()->closeButton()->click(); // unsaved: refused
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Salve para sair!  clique em salvar e fechar"));
    menu().logoPanel()->saveButton()->click();
    QCOMPARE(menu().currentPanel(), static_cast<QWidget*>(menu().picture()));
    QCOMPARE(sql::select(m_tdb->db(), QStringLiteral("SELECT LogoCaminho FROM logo")).scalar().toString(), good);
}

void TestMenu::logoOffersOnlyReadablePictures()
{
    const QString filter = pictureFileFilter();
    // Takes the text between the first '(' and the next ')' and splits it at spaces, e.g. "*.jpg
    // *.png" into two patterns; this reads only the first bracketed group of the filter.
    const QStringList patterns
        = filter.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0).split(QLatin1Char(' '));
    QVERIFY(patterns.contains(QStringLiteral("*.jpg")) && patterns.contains(QStringLiteral("*.png")));
    for (const QString& p : patterns)
        QVERIFY2(QImageReader::supportedImageFormats().contains(p.mid(2).toLatin1()), qPrintable(p));
    QVERIFY(!filter.contains(QStringLiteral("wmf")) && !filter.contains(QStringLiteral("emf")));
}

void TestMenu::backupClosesAndReopensEverything()
{
    loginAs(QStringLiteral("QZW"), TestDatabase::adminPassword);
    bool openDuringBackup = true;
    {
        // Whatever dialog the backup raises, the database's open state is sampled at that moment
        // and the dialog rejected.
        screens::ScopedInterceptor i([&](QDialog*) {
            openDuringBackup = m_tdb->db().isOpen();
            return int(QDialog::Rejected);
        });
        menu().action(QStringLiteral("Backu-Up"))->trigger();
    }
    QVERIFY(!openDuringBackup); // the data folder is copied with the database closed
    QVERIFY(m_tdb->db().isOpen());
    // After the backup the database is open again with its table password accepted, and the
    // alert's query is active.
    QVERIFY(m_tdb->db().tablePasswordAccepted());
    QVERIFY(menu().alertPanel()->table(0).isActive());
    // The window works as before: permissions, users, the alert.
    menu().action(QStringLiteral("Permissão de Acesso"))->trigger();
    // Box 1 starts ticked, so one click and a save leave column "01" as "False".
    menu().permissionsPanel()->box(1)->click();
    menu().permissionsPanel()->saveButton()->click();
    QCOMPARE(sql::select(m_tdb->db(), QStringLiteral("SELECT \"01\" FROM Checkbox")).scalar().toString(),
        QStringLiteral("False"));
    // Kept until the test ends, so the log-off login that follows is answered by it.
    screens::ScopedInterceptor i(LoginAs { QStringLiteral("QZW"), TestDatabase::adminPassword });
    QVERIFY(menu().logOff());
}

void TestMenu::closeRequestOverLocalSocket()
{
    // The process id makes the name unique, so concurrent test runs do not share a socket.
    const QString name = QStringLiteral("kelvora-test-%1").arg(QCoreApplication::applicationPid());
    CloseRequestListener listener;
    QVERIFY(listener.listen(name));
    QSignalSpy spy(&listener, &CloseRequestListener::closeRequested);
    QLocalSocket other;
    other.connectToServer(name);
    QVERIFY(other.waitForConnected(2000));
    // An unrelated line from another client must not count as a close request: the spy must reach
    // exactly 1, not 2.
    other.write("something else\n");
    other.flush();
    QVERIFY(CloseRequestListener::send(name));
    // QTRY_COMPARE processes events while it waits, which lets the listener read from both
    // connections.
    QTRY_COMPARE(spy.count(), 1);
    // With nobody listening on the name, send gives up after the 200 ms timeout and returns false.
    QVERIFY(!CloseRequestListener::send(name + QStringLiteral("-nobody"), 200));
}

void TestMenu::secondInstanceIsRefused()
{
    const QString name = QStringLiteral("kelvora-test-lock-%1").arg(QCoreApplication::applicationPid());
    // Two objects on the same name: the first takes the lock, and the second must be refused while
    // the first exists.
    SingleInstance first(name), second(name);
    QVERIFY(first.tryLock());
    QVERIFY(!second.tryLock());
}

void TestMenu::listFilesRecreatedTogether()
{
    startup::ensureListFiles();
    const QString dir = folders::work() + u'/';
    // Each listed file must exist in the work folder after the first call.
    for (const char* f : startup::listFiles)
        QVERIFY(QFile::exists(dir + QLatin1String(f)));
    QFile credor(dir + QStringLiteral("lista_credor.txt"));
    QVERIFY(credor.open(QIODevice::WriteOnly));
    // 13 bytes: twelve characters plus the newline, the size checked after the next call.
    credor.write("FORNECEDOR A\n");
    credor.close();
    startup::ensureListFiles(); // lista_saida.txt is there: nothing changes
    QCOMPARE(QFileInfo(credor).size(), 13);
    // Once lista_saida.txt is missing, the next call rewrites the files together, leaving
    // lista_credor.txt empty.
    QFile::remove(dir + QStringLiteral("lista_saida.txt"));
    startup::ensureListFiles();
    QCOMPARE(QFileInfo(credor).size(), 0);
}

void TestMenu::barcodeEntriesOpenTheirScreens_data()
{
    // Each row gives an action text and the class of the screen it must open.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("screen");
    QTest::newRow("tools, generator") << "Gera Codigo de Barra"
                                      << "TFGeraCodigoBarra";
    QTest::newRow("products, generator") << "Gerar Codigo de Barra"
                                         << "TFGeraCodigoBarra";
    QTest::newRow("tools, labels") << "Emitir Etiquetas"
                                   << "TForEtiquetas";
}

void TestMenu::barcodeEntriesOpenTheirScreens()
{
    QFETCH(QString, entry);
    QFETCH(QString, screen);
    loginAs(QStringLiteral("QZW"), TestDatabase::adminPassword);
    QString opened;
    bool handsOver = false;
    {
        screens::ScopedInterceptor i([&](QDialog* d) {
            opened = QString::fromLatin1(d->metaObject()->className());
            if (auto* generator = qobject_cast<TFGeraCodigoBarra*>(d))
                handsOver = generator->mode() == TFGeraCodigoBarra::Mode::Sim;
            return int(QDialog::Rejected);
        });
        menu().action(entry)->trigger();
    }
    QCOMPARE(opened, screen);
    QVERIFY(!handsOver); // from the menus the code is only shown and printed
    QVERIFY(m_prompt->messages().isEmpty());
}

// Each command makes its window anew: what was typed on an earlier visit is gone.
void TestMenu::lookUpEntriesOpenNewWindows()
{
    // Run by root, the browser engine needs its sandbox off (these windows load nothing here).
    const QByteArray sandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    // The previous value is saved first, so the guard below can put it back.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Runs on every exit from the test, including an early return from a failed check; a variable
    // that was unset before is removed rather than left empty.
    const auto restore = qScopeGuard([&] {
        if (sandbox.isNull())
            qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        else
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", sandbox);
    });
    loginAs(QStringLiteral("QZW"), TestDatabase::adminPassword);
    QStringList opened;
    QStringList codesFound;
    screens::ScopedInterceptor i([&](QDialog* d) {
        opened << d->windowTitle();
        if (auto* tracking = qobject_cast<TFormRastrear*>(d)) {
            codesFound << tracking->codeBox()->text();
            // Typed on the first visit; the second visit to the same entry must still find an
            // empty box.
            QTest::keyClicks(tracking->codeBox(), QStringLiteral("SS123456789BR"));
        }
        return int(QDialog::Rejected);
    });
    for (const char* entry : { "Correios Localizador", "Maps Google", "Correios Localizador" })
        menu().action(QLatin1String(entry))->trigger();
    QCOMPARE(opened,
        QStringList({ "Rastreamento de Sedex, Encomenda PAC, AR etc.", "Localizar Endereço",
            "Rastreamento de Sedex, Encomenda PAC, AR etc." }));
    // Two entries, one for each tracking visit, and both empty: each visit built a new window.
    QCOMPARE(codesFound, QStringList({ QString(), QString() }));
    QVERIFY(m_prompt->messages().isEmpty());
}

// Creates the application object and runs every test slot of TestMenu, with init and cleanup
// around each one.
QTEST_MAIN(TestMenu)
