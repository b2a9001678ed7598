// The administrator's pages of the main window: users, passwords, the installation's settings and
// the footer messages.
#include "MenuFixture.h"

// The users screen opens on the record with login QZW and locks it. Its login box and delete
// button are disabled, its level and status boxes are hidden, the protection label is shown and no
// password is shown. Moving to the next record, the user just added, re-enables delete and shows
// the level box again.
void TestMenu::usersScreenProtectsAdministrator()
{
    // Called before opening the users screen in each test that works on USUARIOS.
    m_tdb->unlockUsers();
    addUser(m_tdb->db(), QStringLiteral("ANA"), QStringLiteral("a"), QStringLiteral("P"));
    TFormUsuarios screen(m_tdb->db());
    screen.show();
    // The screen shows this record first on opening, before any navigation.
    QCOMPARE(screen.loginBox()->text(), QStringLiteral("QZW"));
    QVERIFY(!screen.deleteButton()->isEnabled());
    QVERIFY(!screen.loginBox()->isEnabled());
    QVERIFY(screen.protectionLabel()->isVisible());
    QVERIFY(!screen.levelBox()->isVisible());
    QVERIFY(!screen.statusBox()->isVisible());
    QVERIFY(screen.passwordBox()->text().isEmpty());
    screen.nextButton()->click();
    QCOMPARE(screen.loginBox()->text(), QStringLiteral("ANA"));
    QVERIFY(screen.deleteButton()->isEnabled());
    QVERIFY(!screen.protectionLabel()->isVisible());
    QVERIFY(screen.levelBox()->isVisible());
    // The answer is queued before the click, so the confirmation that delete asks for finds a yes
    // waiting.
    m_prompt->yes();
    screen.deleteButton()->click();
    // The last prompt shown must be the deletion confirmation, so delete asked before removing.
    QCOMPARE(m_prompt->shown.last().title, QStringLiteral("Exclusão"));
    // Only the added user is removed, so one row is left: the protected record.
    QCOMPARE(sql::select(m_tdb->db(), QStringLiteral("SELECT COUNT(*) FROM USUARIOS")).scalar().toInt(), 1);
}

// Save is enabled only while a record is being inserted or edited, and each save clears the
// password box. Name and login are stored in upper case, with ADMIN N, STATUS S and DT_INC from
// the fixture's clock.
void TestMenu::usersScreenStoresHashOnly()
{
    m_tdb->unlockUsers();
    TFormUsuarios screen(m_tdb->db());
    screen.show();
    // Nothing is in editing yet, so there is nothing to save.
    QVERIFY(!screen.saveButton()->isEnabled());
    screen.newButton()->click();
    QVERIFY(screen.saveButton()->isEnabled());
    QTest::keyClicks(screen.nameBox(), QStringLiteral("maria"));
    QTest::keyClicks(screen.loginBox(), QStringLiteral("maria"));
    QTest::keyClicks(screen.passwordBox(), QStringLiteral("Segredo9"));
    screen.saveButton()->click();
    QVERIFY(!screen.saveButton()->isEnabled());
    QVERIFY(screen.passwordBox()->text().isEmpty());
    // The new user is ID 2, after the record already stored.
    const auto r = sql::select(
        m_tdb->db(), QStringLiteral("SELECT NOME, LOGIN, ADMIN, STATUS, DT_INC, SENHA FROM USUARIOS WHERE ID = 2"));
    // Only the first five columns are compared exactly. SENHA is checked apart, through verify,
    // since a hash is not a fixed string.
    QCOMPARE(r.rows.first().mid(0, 5), QVariantList({ "MARIA", "MARIA", "N", "S", "2026-12-16" }));
    const QString hash = r.value(0, QStringLiteral("SENHA")).toString();
    // The hash verifies against the lower-case form of what was typed, so "Segredo9" is matched as
    // "segredo9".
    QVERIFY(passwords::verify(hash, QStringLiteral("segredo9")));
    // The plain password does not appear inside the stored value.
    QVERIFY(!hash.contains(QStringLiteral("segredo9")));

    // An edit without typing a password keeps it, and stamps the edit date.
    m_clock->clock().set(QDateTime(QDate(2026, 12, 20), QTime(8, 0)));
    // The box still holds the stored name, so typing appends to it and the edit stores MARIA
    // SOUZA.
    QTest::keyClicks(screen.nameBox(), QStringLiteral(" souza"));
    // The level group's button with id 2 stores ADMIN as O, as the check below shows.
    screen.levelGroup()->button(2)->click();
    screen.saveButton()->click();
    const auto after
        = sql::select(m_tdb->db(), QStringLiteral("SELECT NOME, ADMIN, DT_ALT, SENHA FROM USUARIOS WHERE ID = 2"));
    // The password box was empty, so SENHA is still the earlier hash, while DT_ALT takes the
    // clock's new date.
    QCOMPARE(after.rows.first(), QVariantList({ "MARIA SOUZA", "O", "2026-12-20", hash }));

    // A new password typed the same day and left by moving to another record is stored, hashed,
    // as a save would store it (the edit date does not change, the password does).
    QTest::keyClicks(screen.passwordBox(), QStringLiteral("outra7"));
    // Moving back to the first record posts the pending edit, so the typed password is stored
    // without pressing save.
    screen.priorButton()->click();
    // The move landed on the protected record.
    QCOMPARE(screen.table().text(QStringLiteral("LOGIN")), QStringLiteral("QZW"));
    const QString moved = sql::select(m_tdb->db(), QStringLiteral("SELECT SENHA FROM USUARIOS WHERE ID = 2"))
                              .value(0, QStringLiteral("SENHA"))
                              .toString();
    // The moved-away edit stored the new password hashed, as a save would.
    QVERIFY(passwords::verify(moved, QStringLiteral("outra7")));
    // The box is cleared after the move as well, so no password stays visible on the next record.
    QVERIFY(screen.passwordBox()->text().isEmpty());
}

// Each row gives the three typed passwords, the message expected from the screen and whether the
// stored hash should change.
void TestMenu::passwordChange_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("changed");
    QTest::newRow("changed") << "velha"
                             << "nova1"
                             << "nova1"
                             << "Senha Alterada com Sucesso!" << true;
    QTest::newRow("wrong current") << "errada"
                                   << "nova1"
                                   << "nova1"
                                   << "Senha Atual Incorreta" << false;
    QTest::newRow("mismatch") << "velha"
                              << "nova1"
                              << "nova2"
                              << "A Nova Senha não confere com Repetir Nova Senha!" << false;
    // An empty new password is refused even when the current one is right.
    QTest::newRow("empty is refused") << "velha"
                                      << ""
                                      << ""
                                      << "A Nova Senha não pode ficar em branco!" << false;
}

// The change screen checks the current password against the stored hash and requires the new and
// repeated entries to match and not be empty. It stores the new hash only when all of that holds.
void TestMenu::passwordChange()
{
    QFETCH(QString, current);
    QFETCH(QString, fresh);
    QFETCH(QString, repeat);
    QFETCH(QString, message);
    QFETCH(bool, changed);
    m_tdb->unlockUsers();
    addUser(m_tdb->db(), QStringLiteral("ANA"), QStringLiteral("velha"), QStringLiteral("P"));
    // The screen is bound to the login whose password it checks and changes.
    TFormAlteraSenha screen(m_tdb->db(), QStringLiteral("ANA"));
    QTest::keyClicks(screen.currentBox(), current);
    QTest::keyClicks(screen.newBox(), fresh);
    QTest::keyClicks(screen.repeatBox(), repeat);
    screen.okButton()->click();
    // Each outcome, success or refusal, is announced through the prompt with its own message.
    QCOMPARE(m_prompt->lastMessage(), message);
    const QString hash = sql::select(m_tdb->db(), QStringLiteral("SELECT SENHA FROM USUARIOS WHERE LOGIN = 'ANA'"))
                             .scalar()
                             .toString();
    // The new password verifies only in the changed row. In the empty row, verify with an empty
    // password must fail.
    QCOMPARE(passwords::verify(hash, fresh), changed);
    // A refused change leaves the old hash in place, and a successful one makes it stop verifying.
    QCOMPARE(passwords::verify(hash, QStringLiteral("velha")), !changed);
    // In every row DT_ALT stays null, so this screen does not stamp the edit date, unlike the
    // users screen.
    QVERIFY(
        sql::select(m_tdb->db(), QStringLiteral("SELECT DT_ALT FROM USUARIOS WHERE LOGIN = 'ANA'")).scalar().isNull());
}

void TestMenu::settingsFirstSaveCreatesRecord()
{
    // The settings table is emptied first, so the first save has to create the record instead of
    // updating one.
    QVERIFY(sql::exec(m_tdb->db(), QStringLiteral("DELETE FROM configExt")).ok());
    TFormConfigs screen(m_tdb->db());
    QVERIFY(!screen.saveButton()->isEnabled());
    // A decimal comma is accepted: "12,5" is stored as 12.5, and typing alone puts the record into
    // editing.
    QTest::keyClicks(screen.discountBox(), QStringLiteral("12,5"));
    QVERIFY(screen.saveButton()->isEnabled());
    screen.saveButton()->click();
    QVERIFY(!screen.saveButton()->isEnabled());
    // Exactly one row after the first save.
    QCOMPARE(sql::select(m_tdb->db(), QStringLiteral("SELECT Desconto FROM configExt")).rows,
        QList<QVariantList>({ { 12.5 } }));
    // Not a number: refused, the record stays in editing.
    screen.discountBox()->clear();
    QTest::keyClicks(screen.discountBox(), QStringLiteral("abc"));
    screen.saveButton()->click();
    // The refusal quotes the text that failed to parse.
    QVERIFY(m_prompt->lastMessage().contains(QStringLiteral("abc")));
    QVERIFY(screen.saveButton()->isEnabled());
    // Outside 0-100 %: refused with a message, the stored value stays.
    for (const QString& typed : { QStringLiteral("-150"), QStringLiteral("100,01") }) {
        screen.discountBox()->clear();
        QTest::keyClicks(screen.discountBox(), typed);
        screen.saveButton()->click();
        QCOMPARE(m_prompt->lastMessage(), QStringLiteral("O desconto máximo permitido deve estar entre 0 e 100%."));
        QVERIFY(screen.saveButton()->isEnabled());
        // A refused value leaves the stored 12.5 untouched.
        QCOMPARE(sql::select(m_tdb->db(), QStringLiteral("SELECT Desconto FROM configExt")).rows,
            QList<QVariantList>({ { 12.5 } }));
    }
    screen.discountBox()->clear();
    // 100 itself is allowed, so the upper bound is inclusive.
    QTest::keyClicks(screen.discountBox(), QStringLiteral("100"));
    screen.saveButton()->click();
    QCOMPARE(sql::select(m_tdb->db(), QStringLiteral("SELECT Desconto FROM configExt")).rows,
        QList<QVariantList>({ { 100.0 } }));
}

// The third constructor argument gives the administrator's page. Without it, pixKeyBox returns
// null, so an operator has no box to type into.
void TestMenu::pixReceiverForAdministratorsOnly()
{
    TFormConfigs operatorScreen(m_tdb->db());
    QVERIFY(!operatorScreen.pixKeyBox());

    TFormConfigs screen(m_tdb->db(), nullptr, true);
    QVERIFY(screen.pixKeyBox());
    // Sets the three boxes directly and presses the PIX save button, so every attempt below uses
    // the same path.
    auto typeAndSave = [&](const QString& key, const QString& name, const QString& city) {
        screen.pixKeyBox()->setText(key);
        screen.pixNameBox()->setText(name);
        screen.pixCityBox()->setText(city);
        screen.pixSaveButton()->click();
    };
    // A wrong check digit or a name over 25 letters: refused, nothing stored.
    typeAndSave(QStringLiteral("11.222.333/0001-82"), QStringLiteral("LOJA"), QStringLiteral("RECIFE"));
    QVERIFY(m_prompt->lastMessage().contains(QStringLiteral("CNPJ inválido")));
    typeAndSave(QStringLiteral("11.222.333/0001-81"), QStringLiteral("ASSISTENCIA TECNICA DO ZE DA ESQUINA"),
        QStringLiteral("RECIFE"));
    QVERIFY(m_prompt->lastMessage().contains(QStringLiteral("limite é 25")));
    // After both refusals the stored key is still empty, so a refused attempt writes nothing.
    QVERIFY(m_tdb->db().shopSetting(QStringLiteral("pix.chave")).isEmpty());

    typeAndSave(
        QStringLiteral("11.222.333/0001-81"), QStringLiteral("Eletrônica Conceição"), QStringLiteral("São Luís"));
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Dados do PIX gravados."));
    // Stored as the code carries them, and shown so.
    QCOMPARE(m_tdb->db().shopSetting(QStringLiteral("pix.chave")), QStringLiteral("11222333000181"));
    // Name and city are stored in upper case without accents, and the name box is rewritten to
    // match.
    QCOMPARE(m_tdb->db().shopSetting(QStringLiteral("pix.nome")), QStringLiteral("ELETRONICA CONCEICAO"));
    QCOMPARE(m_tdb->db().shopSetting(QStringLiteral("pix.cidade")), QStringLiteral("SAO LUIS"));
    QCOMPARE(screen.pixNameBox()->text(), QStringLiteral("ELETRONICA CONCEICAO"));
    // A new administrator screen reads the stored key back into its box.
    TFormConfigs again(m_tdb->db(), nullptr, true);
    QCOMPARE(again.pixKeyBox()->text(), QStringLiteral("11222333000181"));
}

// The requirement box exists only on the administrator's page. Clicking it writes the setting at
// once, with no save button, and the shop setting read by till::required follows each click.
void TestMenu::tillRequirementForAdministratorsOnly()
{
    TFormConfigs operatorScreen(m_tdb->db());
    QVERIFY(!operatorScreen.tillRequiredBox());

    TFormConfigs screen(m_tdb->db(), nullptr, true);
    screen.show();
    QVERIFY(!screen.tillRequiredBox()->isChecked()); // off until a shop turns it on
    QVERIFY(!till::required(m_tdb->db()));
    screen.tillRequiredBox()->click();
    QVERIFY(till::required(m_tdb->db()));
    // A second screen opened after the click reads the stored value back as checked.
    TFormConfigs again(m_tdb->db(), nullptr, true);
    QVERIFY(again.tillRequiredBox()->isChecked());
    again.tillRequiredBox()->click();
    QVERIFY(!till::required(m_tdb->db()));
    // Toggling the setting shows no prompt at all.
    QCOMPARE(m_prompt->shown.size(), 0);
}

// The WhatsApp message and the warranty are the shop's: administrators set them, typed into their
// pages, and every screen reads them back; an emptied message brings the default back.
void TestMenu::whatsAppAndWarrantySettings()
{
    // On the operator's page neither box exists.
    TFormConfigs operatorScreen(m_tdb->db());
    QVERIFY(!operatorScreen.whatsAppTemplateBox());
    QVERIFY(!operatorScreen.warrantyTermsBox());

    TFormConfigs screen(m_tdb->db(), nullptr, true);
    screen.show();
    // With nothing stored, the box shows the default template.
    QCOMPARE(screen.whatsAppTemplateBox()->toPlainText(), whatsapp::defaultTemplate());
    // Selecting all first makes the typed text replace the default instead of adding to it.
    screen.whatsAppTemplateBox()->selectAll();
    QTest::keyClicks(screen.whatsAppTemplateBox(), QStringLiteral("Oi {cliente}, sua OS {ordem} ficou pronta."));
    screen.whatsAppSaveButton()->click();
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Mensagem do WhatsApp gravada."));
    QCOMPARE(whatsapp::storedTemplate(m_tdb->db()), QStringLiteral("Oi {cliente}, sua OS {ordem} ficou pronta."));

    // With nothing stored, both warranty periods start at 90 days.
    QCOMPARE(screen.serviceDaysBox()->value(), 90);
    QCOMPARE(screen.productDaysBox()->value(), 90);
    QCOMPARE(screen.warrantyTermsBox()->toPlainText(), warranty::defaultTerms());
    // Focus and select-all make the typed digits replace the 90 instead of being typed next to it.
    screen.serviceDaysBox()->setFocus();
    screen.serviceDaysBox()->selectAll();
    QTest::keyClicks(screen.serviceDaysBox(), QStringLiteral("30"));
    screen.productDaysBox()->setFocus();
    screen.productDaysBox()->selectAll();
    QTest::keyClicks(screen.productDaysBox(), QStringLiteral("365"));
    screen.warrantyTermsBox()->selectAll();
    QTest::keyClicks(screen.warrantyTermsBox(), QStringLiteral("Sem garantia para quedas."));
    screen.warrantySaveButton()->click();
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Garantia gravada."));
    const warranty::Settings stored = warranty::read(m_tdb->db());
    QCOMPARE(stored.serviceDays, 30);
    QCOMPARE(stored.productDays, 365);
    QCOMPARE(stored.terms, QStringLiteral("Sem garantia para quedas."));

    // A new screen reads both the days and the terms back from storage.
    TFormConfigs again(m_tdb->db(), nullptr, true);
    QCOMPARE(again.serviceDaysBox()->value(), 30);
    QCOMPARE(again.warrantyTermsBox()->toPlainText(), QStringLiteral("Sem garantia para quedas."));
    // Saving an emptied message brings the default back and shows it in the box.
    again.whatsAppTemplateBox()->clear();
    again.whatsAppSaveButton()->click();
    QCOMPARE(again.whatsAppTemplateBox()->toPlainText(), whatsapp::defaultTemplate());
}

// The footer screen opens on the page given by its second argument and keeps one save button per
// page. Each button is enabled while there is unsaved typing, and pressing one disables only its
// own.
void TestMenu::footerMessagesSaveFromEitherPage()
{
    TFormMensagem screen(m_tdb->db(), 1);
    QCOMPARE(screen.pages()->currentIndex(), 1);
    QTest::keyClicks(screen.orderBox(), QStringLiteral("Garantia de 90 dias."));
    QTest::keyClicks(screen.receiptBox(), QStringLiteral("Obrigado!"));
    // Typing in both boxes enables both buttons.
    QVERIFY(screen.orderSave()->isEnabled() && screen.receiptSave()->isEnabled());
    screen.receiptSave()->click();
    QVERIFY(!screen.receiptSave()->isEnabled());
    // Saving from the receipt page leaves the order page's button enabled.
    QVERIFY(screen.orderSave()->isEnabled());
    screen.orderSave()->click(); // saving again does no harm
    // The table ends with a single row holding both texts, so the second save updated that row
    // instead of adding one.
    QCOMPARE(sql::select(m_tdb->db(), QStringLiteral("SELECT Mensagem1, Mensagem2 FROM tb_mensagems")).rows,
        QList<QVariantList>({ { "Garantia de 90 dias.", "Obrigado!" } }));
}
