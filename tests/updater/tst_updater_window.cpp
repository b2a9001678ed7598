// The updater's window as the shop sees it: what it says, its keys, and how it waits for the main
// program to close.
#include "UpdaterFixture.h"

void TestUpdater::noConnection()
{
    const QString server = closedServer();
    UpdaterWindow w(options(server));
    QCOMPARE(w.windowTitle(), QStringLiteral(" Orvel Atualização 3.0"));
    QCOMPARE(w.progressLabel()->text(), QStringLiteral("0 bytes"));
    QSignalSpy ready(&w, &UpdaterWindow::ready);
    w.start();
    QVERIFY(ready.wait(patience));
    QCOMPARE(m_prompt->messages(), QStringList { QStringLiteral("Não há conexão com a Internet Verifique!") });
    QCOMPARE(w.messageLabel()->text(), QStringLiteral("Sem Conexão com a internet corrija e tente novamente!"));
    QVERIFY(w.updateButton()->isHidden());
    QVERIFY(w.openButton()->isHidden());
    QVERIFY(!w.contactButton()->isHidden());
    QCOMPARE(w.contactButton()->text(), QStringLiteral("Verificar Conexão"));
    w.contactButton()->click();
    QCOMPARE(m_opened, QStringList { server + QStringLiteral("contato/") });
}

void TestUpdater::noKeyOffersNothing()
{
    serve(Served());
    UpdaterWindow::Options o = options(m_server->baseUrl());
    o.publicKey.clear();
    UpdaterWindow w(o);
    QSignalSpy ready(&w, &UpdaterWindow::ready);
    w.start();
    QVERIFY(ready.wait(patience));
    QVERIFY(w.updateButton()->isHidden());
    QVERIFY(w.contactButton()->isHidden());
    QVERIFY(w.messageLabel()->text().startsWith(QStringLiteral("Atualização não instalada: falta a chave pública")));
    QVERIFY(w.messageLabel()->text().contains(QStringLiteral("UpdatePublicKey")));
    QVERIFY(m_prompt->messages().isEmpty());
    // Return has nothing to press.
    QTest::keyClick(&w, Qt::Key_Return);
    QCOMPARE(m_server->requests.size(), 1); // the connection check only
}

// The user works the window with the keyboard: Return presses whichever of "Rovudidor Agora" and
// "Abrir Agora" is shown, wherever the focus is.
void TestUpdater::updateAndOpenWithReturn()
{
    serve(Served());
    UpdaterWindow w(options(m_server->baseUrl()));
    QSignalSpy ready(&w, &UpdaterWindow::ready);
    QSignalSpy done(&w, &UpdaterWindow::done);
    w.show();
    w.start();
    QVERIFY(ready.wait(patience));
    QVERIFY(!w.updateButton()->isHidden());
    QVERIFY(w.updateButton()->isDefault());
    QCOMPARE(w.updateButton()->toolTip(), QStringLiteral("Clique para atualizar!"));
    QCOMPARE(w.progressLabel()->text(), QString());
    QVERIFY(w.contactButton()->isHidden());

    // The main program is not running: the download starts at once.
    QTest::keyClick(&w, Qt::Key_Return);
    QVERIFY(done.wait(patience));
    QCOMPARE(done.at(0).at(0).value<Outcome>(), Outcome::Installed);
    QCOMPARE(w.progressLabel()->text(), QStringLiteral("Atualização concluída"));
    QVERIFY(w.updateButton()->isHidden());
    QVERIFY(!w.openButton()->isHidden());
    QVERIFY(w.openButton()->isDefault());
    QCOMPARE(readAll(target()), programFile(QStringLiteral("3.0.2")));
    QVERIFY(m_started.isEmpty());

    QTest::keyClick(w.cancelButton(), Qt::Key_Return); // focus on a button that is not the default
    QCOMPARE(m_started, QStringList { QStringLiteral("Kelvora_VA3") });
}

// Checking for updates when there is nothing newer must not close the shop's program.
void TestUpdater::nothingNewLeavesTheMainProgramAlone()
{
    serve(with([](Served& s) { s.version = installedVersion; }));
    SingleInstance running(m_instanceName);
    QVERIFY(running.tryLock());
    CloseRequestListener listener;
    QVERIFY(listener.listen(m_closeName));
    QSignalSpy closeRequested(&listener, &CloseRequestListener::closeRequested);

    UpdaterWindow w(options(m_server->baseUrl()));
    QSignalSpy ready(&w, &UpdaterWindow::ready);
    QSignalSpy done(&w, &UpdaterWindow::done);
    w.start();
    QVERIFY(ready.wait(patience));
    w.updateButton()->click();
    QVERIFY(done.wait(patience));
    QCOMPARE(done.at(0).at(0).value<Outcome>(), Outcome::UpToDate);
    QCOMPARE(
        w.messageLabel()->text(), QStringLiteral("Nenhuma atualização disponível: a versão 3.0.1 já está instalada."));
    QCOMPARE(closeRequested.size(), 0);
    QVERIFY(!w.waitingForProgram());
    QVERIFY(w.openButton()->isHidden());
    QVERIFY(w.cancelButton()->isHidden());
    QVERIFY(w.updateButton()->isEnabled());
    QVERIFY(!m_server->requests.contains(filePath));
    QCOMPARE(readAll(target()), oldProgram);
}

void TestUpdater::forgedUpdateSaysSo()
{
    serve(with([](Served& s) { s.file = Served::File::OneByteChanged; }));
    UpdaterWindow w(options(m_server->baseUrl()));
    QSignalSpy ready(&w, &UpdaterWindow::ready);
    QSignalSpy done(&w, &UpdaterWindow::done);
    w.start();
    QVERIFY(ready.wait(patience));
    w.updateButton()->click();
    QVERIFY(done.wait(patience));
    QCOMPARE(done.at(0).at(0).value<Outcome>(), Outcome::FileMismatch);
    QCOMPARE(w.messageLabel()->text(),
        QStringLiteral("Atualização não instalada: o arquivo baixado não confere com a descrição assinada da versão. "
                       "O programa atual continua instalado."));
    QVERIFY(w.progressLabel()->text() != QStringLiteral("Atualização concluída"));
    QVERIFY(w.openButton()->isHidden());
    QVERIFY(!w.updateButton()->isHidden());
    QVERIFY(w.updateButton()->isEnabled()); // another try stays possible
    QCOMPARE(readAll(target()), oldProgram);
    QVERIFY(m_started.isEmpty());
}

void TestUpdater::waitsWhileMainProgramRefuses()
{
    serve(Served());
    // A stand-in main program: holds the single-instance lock and listens for the close request,
    // which it refuses for now (a question on leaving still open).
    auto running = std::make_unique<SingleInstance>(m_instanceName);
    QVERIFY(running->tryLock());
    CloseRequestListener listener;
    QVERIFY(listener.listen(m_closeName));
    QSignalSpy closeRequested(&listener, &CloseRequestListener::closeRequested);

    UpdaterWindow w(options(m_server->baseUrl()));
    QSignalSpy ready(&w, &UpdaterWindow::ready);
    QSignalSpy done(&w, &UpdaterWindow::done);
    w.start();
    QVERIFY(ready.wait(patience));
    w.updateButton()->click();
    QTRY_COMPARE(closeRequested.size(), 1);
    QVERIFY(w.waitingForProgram());
    QVERIFY(w.messageLabel()->text().startsWith(QStringLiteral("Versão 3.0.2 de 14/03/2025. Aguardando o fechamento")));
    QVERIFY(!w.cancelButton()->isHidden());
    QVERIFY(!w.updateButton()->isEnabled());
    QVERIFY(done.isEmpty());
    QCOMPARE(readAll(target()), oldProgram);
    QVERIFY(!m_server->requests.contains(filePath));

    // The user answers the main program's question and it ends.
    running.reset();
    QVERIFY(done.wait(patience));
    QCOMPARE(done.at(0).at(0).value<Outcome>(), Outcome::Installed);
    QCOMPARE(readAll(target()), programFile(QStringLiteral("3.0.2")));
    // The updater let go of the lock, so the new program can start.
    SingleInstance again(m_instanceName);
    QVERIFY(again.tryLock());
}

void TestUpdater::cancelWhileWaiting()
{
    serve(Served());
    SingleInstance running(m_instanceName);
    QVERIFY(running.tryLock());
    UpdaterWindow w(options(m_server->baseUrl()));
    QSignalSpy ready(&w, &UpdaterWindow::ready);
    QSignalSpy done(&w, &UpdaterWindow::done);
    w.start();
    QVERIFY(ready.wait(patience));
    w.updateButton()->click();
    QTRY_VERIFY(w.waitingForProgram());
    w.cancelButton()->click();
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.at(0).at(0).value<Outcome>(), Outcome::Cancelled);
    QVERIFY(!w.waitingForProgram());
    QVERIFY(w.openButton()->isHidden());
    QVERIFY(w.updateButton()->isEnabled());
    QVERIFY(w.progressLabel()->text() != QStringLiteral("Atualização concluída"));
    QCOMPARE(w.messageLabel()->text(), QStringLiteral("Atualização cancelada. O programa atual continua instalado."));
    QCOMPARE(readAll(target()), oldProgram);
    QVERIFY(!m_server->requests.contains(filePath));
}

void TestUpdater::closingWhileWaiting()
{
    serve(Served());
    auto running = std::make_unique<SingleInstance>(m_instanceName);
    QVERIFY(running->tryLock());
    UpdaterWindow w(options(m_server->baseUrl()));
    QSignalSpy ready(&w, &UpdaterWindow::ready);
    QSignalSpy closed(&w, &UpdaterWindow::closed);
    w.show();
    w.start();
    QVERIFY(ready.wait(patience));
    w.updateButton()->click();
    QTRY_VERIFY(w.waitingForProgram());
    w.close();
    QCOMPARE(closed.size(), 1);
    QVERIFY(!w.waitingForProgram());
    // The main program ending later does not bring the closed updater back to work.
    running.reset();
    QTest::qWait(100);
    QCOMPARE(readAll(target()), oldProgram);
    QVERIFY(!m_server->requests.contains(filePath));
}

// The programs as `cmake --install` lays them out (the build's own Kelvora_VA3, Rovudidor and this
// test beside them, see InstalledUpdate.cmake); run alone, without that layout, there is nothing to
// check.
void TestUpdater::installedLayout()
{
    const QString bin = qEnvironmentVariable("KELVORA_TEST_INSTALLED_BIN");
    if (bin.isEmpty())
        QSKIP("runs in the installed layout only (ctest: updater_installed)");
    QCOMPARE(QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath(), QFileInfo(bin).canonicalFilePath());

    // Rovudidor's own view of the installation: the main program beside it, the settings of the
    // work folder, and the version the installed file carries.
    settings::setValue(QStringLiteral("VendorServer"), m_server->baseUrl());
    settings::setValue(QLatin1String(update::publicKeySetting), QString::fromLatin1(m_vendor.publicKey.toBase64()));
    const UpdaterWindow::Options installed = UpdaterWindow::installed();
    const QString mainProgram = QDir(bin).filePath(QStringLiteral("Kelvora_VA3"));
    QCOMPARE(installed.target, mainProgram);
    QCOMPARE(installed.publicKey, m_vendor.publicKey);
    QCOMPARE(installed.runningVersion, QStringLiteral(KELVORA_VERSION));
    QCOMPARE(
        release::programVersionInFile(mainProgram, QStringLiteral("Kelvora_VA3")), QStringLiteral(KELVORA_VERSION));
    QCOMPARE(
        release::programVersionInFile(QDir(bin).filePath(QStringLiteral("Rovudidor")), QStringLiteral("Kelvora_VA3")),
        QString());
    const QByteArray shipped = readAll(mainProgram);
    const QFile::Permissions shippedMode = QFile::permissions(mainProgram);

    // Offered the installed version again, and one older: both refused, the file untouched.
    const QStringList parts = QStringLiteral(KELVORA_VERSION).split(u'.');
    const QString next = QStringLiteral("%1.%2.%3").arg(parts[0], parts[1]).arg(parts[2].toInt() + 1);
    const QString previous = QStringLiteral("%1.%2").arg(parts[0].toInt() - 1).arg(99);
    for (const QString& version : { QStringLiteral(KELVORA_VERSION), previous, next }) {
        serve(with([&](Served& s) { s.version = version; }));
        UpdaterWindow::Options o = installed;
        // As if this updater were a build older than the program it faces: only the file knows.
        o.runningVersion = QStringLiteral("0.1");
        o.instanceName = m_instanceName;
        o.closeName = m_closeName;
        UpdaterWindow w(o);
        QSignalSpy ready(&w, &UpdaterWindow::ready);
        QSignalSpy done(&w, &UpdaterWindow::done);
        w.start();
        QVERIFY(ready.wait(patience));
        QTest::keyClick(&w, Qt::Key_Return);
        QVERIFY(done.wait(patience));
        if (version != next) {
            QCOMPARE(done.at(0).at(0).value<Outcome>(), version == previous ? Outcome::Older : Outcome::UpToDate);
            QCOMPARE(readAll(mainProgram), shipped);
            continue;
        }
        QCOMPARE(done.at(0).at(0).value<Outcome>(), Outcome::Installed);
        QCOMPARE(readAll(mainProgram), programFile(next));
        QCOMPARE(QFile::permissions(mainProgram), shippedMode);
        QCOMPARE(update::recordedVersion(update::defaultRecordPath()), next);
        QCOMPARE(QDir(bin).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("Kelvora_VA3")),
            QStringList({ QStringLiteral("Kelvora_VA3"), QStringLiteral("Kelvora_VA3.anterior") }));
    }
}
