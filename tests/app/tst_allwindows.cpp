// Every top-level window and dialog of the programs, opened as the user opens it, on a 1366×768
// screen: whole on the screen, every command reachable by a key, no Alt letter taken twice, and Tab
// moving through the window in the order the eye reads it.
#include "LoginAs.h"
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "app/LoginDialog.h"
#include "app/MainWindow.h"
#include "backup/VeraVoWindow.h"
#include "data/Query.h"
#include "platform/Folders.h"
#include "platform/System.h"
#include "printing/Report.h"
#include "printing/ReportPreview.h"
#include "service_orders/ServiceOrderScreen.h"
#include "updater/UpdaterWindow.h"
#include "web/AddressMapScreen.h"
#include "web/ParcelTrackingScreen.h"
#include "web/WebWindows.h"
#include "widgets/Screens.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <unistd.h>

namespace {

constexpr int screenWidth = 1366;
// 768 less a title bar and a task bar.
constexpr int contentHeight = 700;

QString describe(const QWidget* w)
{
    if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        return QStringLiteral("\"%1\"").arg(b->text());
    if (auto* l = qobject_cast<const QLabel*>(w))
        return QStringLiteral("label \"%1\"").arg(l->text());
    // A box is known by the label that names it.
    for (const QLabel* l : w->window()->findChildren<QLabel*>())
        if (l->buddy() == w)
            return QStringLiteral("%1 of \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), l->text());
    if (auto* e = qobject_cast<const QLineEdit*>(w); e && !e->placeholderText().isEmpty())
        return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), e->placeholderText());
    if (!w->objectName().isEmpty())
        return QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
    if (!w->accessibleName().isEmpty())
        return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->accessibleName());
    return QString::fromLatin1(w->metaObject()->className());
}

bool shownIn(const QWidget* w, const QWidget* window) { return w->window() == window && w->isVisibleTo(window); }

// A key the caption or the tooltip promises: a function key, Esc, Enter or a combination.
bool namesAKey(const QString& text)
{
    static const QRegularExpression key(QStringLiteral(R"((\bF\d{1,2}\b|\bEsc\b|\bEnter\b|\bCtrl\+|\bAlt\+))"));
    return key.match(text).hasMatch();
}

// Alt letters of one scope: two commands on one letter is a fault.
void duplicates(const std::multimap<QString, QString>& letters, const QString& scope, QSet<QString>& faults)
{
    for (auto it = letters.begin(); it != letters.end();) {
        auto range = letters.equal_range(it->first);
        QStringList owners;
        for (auto o = range.first; o != range.second; ++o)
            owners << o->second;
        if (owners.size() > 1)
            faults << QStringLiteral("%1%2 taken by %3").arg(scope, it->first, owners.join(QStringLiteral(" and ")));
        it = range.second;
    }
}

QString altLetter(const QString& text) { return QKeySequence::mnemonic(text).toString(QKeySequence::PortableText); }

void menuLetters(QMenu* menu, const QString& path, QSet<QString>& faults)
{
    std::multimap<QString, QString> letters;
    for (QAction* a : menu->actions()) {
        if (!a->isVisible() || a->isSeparator())
            continue;
        const QString letter = altLetter(a->text());
        if (!letter.isEmpty())
            letters.emplace(letter, QStringLiteral("\"%1\"").arg(a->text()));
        if (a->menu())
            menuLetters(a->menu(), path + QLatin1Char('/') + a->text(), faults);
    }
    duplicates(letters, QStringLiteral("menu %1: ").arg(path), faults);
}

// The widget a user sees take the focus: the inner line edit of a spin box or drop-down is the box.
QWidget* focusUnit(QWidget* w, QWidget* window)
{
    QWidget* unit = w;
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QComboBox*>(p))
            unit = p;
    return unit;
}

QList<QWidget*> tabChain(QWidget* window)
{
    QList<QWidget*> chain;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !shownIn(w, window) || w->focusProxy())
            continue;
        QWidget* unit = focusUnit(w, window);
        if (chain.isEmpty() || chain.last() != unit)
            chain << unit;
    }
    if (chain.size() > 1 && chain.first() == chain.last())
        chain.removeLast();
    return chain;
}

// Whether Tab going from a to b moves forward on the screen: the two are compared as the children
// of their nearest common parent that hold them (two group boxes side by side are read left to
// right, and each one through before the next).
bool forward(QWidget* a, QWidget* b)
{
    QList<QWidget*> aUp;
    for (QWidget* w = a; w; w = w->parentWidget())
        aUp << w;
    QWidget* bChild = b;
    QWidget* common = b;
    while (common && !aUp.contains(common)) {
        bChild = common;
        common = common->parentWidget();
    }
    if (!common || common == a || common == b)
        return true; // one holds the other
    QWidget* aChild = aUp.at(aUp.indexOf(common) - 1);
    const QRect ra = aChild->geometry(), rb = bChild->geometry();
    // One row: the middle of either lies within the other's height (a tall box beside a column of
    // short ones shares a row with each of them).
    const bool oneRow = (rb.center().y() > ra.top() && rb.center().y() < ra.bottom())
        || (ra.center().y() > rb.top() && ra.center().y() < rb.bottom());
    if (oneRow)
        return rb.center().x() > ra.center().x();
    return rb.center().y() > ra.center().y();
}

void checkState(QWidget* window, QSet<QString>& faults)
{
    std::multimap<QString, QString> letters;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!shownIn(b, window))
            continue;
        QString letter = altLetter(b->text());
        if (letter.isEmpty() && b->shortcut().count() == 1 && b->shortcut()[0].keyboardModifiers() == Qt::AltModifier)
            letter = b->shortcut().toString(QKeySequence::PortableText);
        if (!letter.isEmpty())
            letters.emplace(letter, describe(b));
        auto* push = qobject_cast<QPushButton*>(b);
        if (!push)
            continue;
        const bool reachable = !letter.isEmpty() || !b->shortcut().isEmpty() || push->isDefault()
            || namesAKey(b->text()) || namesAKey(b->toolTip());
        if (!reachable)
            faults << QStringLiteral("no key reaches %1").arg(describe(b));
    }
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (!shownIn(l, window) || !l->buddy())
            continue;
        const QString letter = altLetter(l->text());
        if (!letter.isEmpty())
            letters.emplace(letter, describe(l));
    }
    for (QTabBar* bar : window->findChildren<QTabBar*>()) {
        if (!shownIn(bar, window))
            continue;
        for (int i = 0; i < bar->count(); ++i) {
            const QString letter = altLetter(bar->tabText(i));
            if (!letter.isEmpty() && bar->isTabVisible(i))
                letters.emplace(letter, QStringLiteral("tab \"%1\"").arg(bar->tabText(i)));
        }
    }
    if (auto* main = qobject_cast<QMainWindow*>(window); main && main->menuWidget()) {
        for (QAction* a : main->menuBar()->actions()) {
            if (!a->isVisible())
                continue;
            const QString letter = altLetter(a->text());
            if (!letter.isEmpty())
                letters.emplace(letter, QStringLiteral("menu \"%1\"").arg(a->text()));
            if (a->menu())
                menuLetters(a->menu(), a->text(), faults);
        }
    }
    duplicates(letters, QString(), faults);

    const QList<QWidget*> chain = tabChain(window);
    QStringList backward;
    for (int i = 0; i < chain.size() && chain.size() > 2; ++i) {
        QWidget* a = chain.at(i);
        QWidget* b = chain.at((i + 1) % chain.size());
        if (!forward(a, b))
            backward << QStringLiteral("%1 -> %2").arg(describe(a), describe(b));
    }
    // Going round from the last box to the first is the one step back a window may have.
    if (backward.size() > 1)
        faults << QStringLiteral("Tab goes back on the screen: %1").arg(backward.join(QStringLiteral("; ")));
}

// Every fault of one window, in each page of its tabs.
QStringList windowFaults(QWidget* window)
{
    window->show();
    QCoreApplication::processEvents();
    QSet<QString> faults;
    const bool maximized = window->windowState() & Qt::WindowMaximized;
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    if (least.width() > screenWidth || least.height() > contentHeight)
        faults << QStringLiteral("needs at least %1×%2").arg(least.width()).arg(least.height());
    if (!maximized && (window->width() > screenWidth || window->height() > contentHeight))
        faults << QStringLiteral("opens at %1×%2").arg(window->width()).arg(window->height());
    checkState(window, faults);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i))
                continue;
            tabs->setCurrentIndex(i);
            checkState(window, faults);
        }
        tabs->setCurrentIndex(current);
    }
    window->hide();
    QStringList sorted(faults.begin(), faults.end());
    sorted.sort();
    return sorted;
}

} // namespace

class TestAllWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void checksFindEachFault_data();
    void checksFindEachFault();
    void everyWindowOfTheMainProgram();
    void webWindowsAndTheMapsTabOrder();
    void backupProgramWindow();
    void updaterWindow();
    void reportPreviewWindow();
    void serviceOrderPanelsKeepTheItemRows_data();
    void serviceOrderPanelsKeepTheItemRows();

private:
    std::unique_ptr<ScopedClock> m_clock;
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<ScriptedPrompt> m_prompt;
};

void TestAllWindows::initTestCase()
{
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(screenWidth, 768));
}

void TestAllWindows::init()
{
    m_clock = std::make_unique<ScopedClock>(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    m_tdb = std::make_unique<TestDatabase>();
    m_prompt = std::make_unique<ScriptedPrompt>();
    sys::setHooks({ [](const QString&) { return true; }, [](const QString&) { return true; } });
}

void TestAllWindows::cleanup()
{
    screens::setInterceptor({});
    sys::setHooks({});
    m_prompt.reset();
    m_tdb.reset();
    m_clock.reset();
}

// Small windows with one fault each: the checks above must see it, and see nothing in the sound one.
void TestAllWindows::checksFindEachFault_data()
{
    QTest::addColumn<int>("fixture");
    QTest::addColumn<QString>("fault");
    QTest::newRow("sound") << 0 << QString();
    QTest::newRow("one letter twice") << 1 << QStringLiteral("Alt+S taken by \"&Salvar\" and \"&Sair\"");
    QTest::newRow("button without a key") << 2 << QStringLiteral("no key reaches \"Deletar\"");
    QTest::newRow("too tall") << 3 << QStringLiteral("opens at 400×760");
    QTest::newRow("tab out of order") << 4 << QStringLiteral("Tab goes back on the screen: ");
    QTest::newRow("menu letter twice") << 5 << QStringLiteral("Alt+C taken by \"&Cadastro\" and menu \"&Contas\"");
}

void TestAllWindows::checksFindEachFault()
{
    QFETCH(int, fixture);
    QFETCH(QString, fault);
    QMainWindow window;
    auto* central = new QWidget;
    auto* grid = new QGridLayout(central);
    window.setCentralWidget(central);
    auto* first = new QLineEdit;
    auto* second = new QLineEdit;
    auto* save = new QPushButton(QStringLiteral("&Salvar"));
    auto* leave = new QPushButton(fixture == 1 ? QStringLiteral("&Sair") : QStringLiteral("Sai&r"));
    grid->addWidget(first, 0, 0);
    grid->addWidget(second, 1, 0);
    grid->addWidget(save, 2, 0);
    grid->addWidget(leave, 2, 1);
    if (fixture == 2)
        grid->addWidget(new QPushButton(QStringLiteral("Deletar")), 3, 0);
    if (fixture == 4) {
        QWidget::setTabOrder(second, save);
        QWidget::setTabOrder(save, first);
        QWidget::setTabOrder(first, leave);
    }
    if (fixture == 5)
        grid->addWidget(new QPushButton(QStringLiteral("&Cadastro")), 3, 0);
    window.menuBar()->addMenu(QStringLiteral("&Contas"))->addAction(QStringLiteral("&Pagar"));
    window.resize(400, fixture == 3 ? 760 : 300);
    const QStringList faults = windowFaults(&window);
    if (fault.isEmpty()) {
        QCOMPARE(faults, QStringList());
        return;
    }
    QCOMPARE(faults.size(), 1);
    QVERIFY2(faults.first().startsWith(fault), qPrintable(faults.first()));
}

void TestAllWindows::everyWindowOfTheMainProgram()
{
    // The counter opens only with a product to sell.
    QVERIFY(sql::exec(
        m_tdb->db(), QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor) VALUES (1, 'BALA', 1)"))
                .ok());
    TFormMenu menu(m_tdb->db());
    {
        screens::ScopedInterceptor login(LoginAs { QStringLiteral("QZW"), TestDatabase::adminPassword });
        QVERIFY(menu.startSession());
    }
    menu.resize(screenWidth, contentHeight);

    std::map<QString, QStringList> faults; // window → its faults
    QStringList opened;
    // Windows a screen opens itself, reached by the keys that open them there: the screen is shown
    // again, each key pressed where the focus is, and the window it opens checked in its turn.
    const std::map<QString, QList<QKeyCombination>> inner {
        { QStringLiteral("TFormFrenteCaixa"),
            { Qt::Key_F3, Qt::Key_F8, Qt::ControlModifier | Qt::Key_B, Qt::ControlModifier | Qt::Key_S,
                Qt::ControlModifier | Qt::Key_U, Qt::ControlModifier | Qt::Key_F } },
        { QStringLiteral("TFormOrdem"), { Qt::Key_F1, Qt::Key_F3 } },
    };
    std::function<int(QWidget*)> check = [&](QWidget* w) {
        const QString className = QString::fromLatin1(w->metaObject()->className());
        const QString name = QStringLiteral("%1 \"%2\"").arg(className, w->windowTitle());
        if (opened.contains(name))
            return int(QDialog::Rejected);
        opened << name;
        const QStringList found = windowFaults(w);
        if (!found.isEmpty())
            faults[name] = found;
        if (const auto keys = inner.find(className); keys != inner.end()) {
            w->show();
            QApplication::setActiveWindow(w);
            for (const QKeyCombination k : keys->second) {
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus && focus->window() == w ? focus : w, k.key(), k.keyboardModifiers());
            }
            w->hide();
        }
        return int(QDialog::Rejected);
    };
    screens::ScopedInterceptor every([&check](QDialog* d) { return check(d); });
    check(&menu);
    // The main window's panels are part of it: each is checked where it shows.
    for (const char* caption : { "Permissão de Acesso", "Logo Marca" }) {
        menu.action(QString::fromUtf8(caption))->trigger();
        const QStringList found = windowFaults(&menu);
        if (!found.isEmpty())
            faults[QStringLiteral("TFormMenu with \"%1\"").arg(QString::fromUtf8(caption))] = found;
        menu.show();
    }
    // Every menu entry and button that opens a window; those that only leave, log off, start
    // another program or ask for a file first are left out.
    const QStringList skipped { QStringLiteral("&Sair"), QStringLiteral("&Sair (F7)"),
        QStringLiteral("Checar Atualizações"), QStringLiteral("Permissão de Acesso"), QStringLiteral("Logo Marca"),
        QStringLiteral("Importar Clientes Veridorar Orvel "), QStringLiteral("Importar Base Anterior") };
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->menu())
                walk(a->menu());
            else if (!a->isSeparator() && a->isVisible() && a->isEnabled() && !skipped.contains(a->text())
                && !a->text().startsWith(QLatin1String("Logoff")))
                a->trigger();
        }
    };
    for (QAction* a : menu.menuBar()->actions())
        if (a->menu())
            walk(a->menu());
    for (QPushButton* b : menu.findChildren<QPushButton*>())
        if (b->isVisibleTo(&menu) && !b->isFlat() && !skipped.contains(b->text()))
            b->click();
    QTest::keyClick(&menu, Qt::Key_F3);
    // The login itself, as a log-off shows it.
    check(menu.loginDialog());

    QStringList report;
    for (const auto& [name, found] : faults)
        if (!found.isEmpty())
            report << name + QStringLiteral(":\n    ") + found.join(QStringLiteral("\n    "));
    for (const QString& r : report)
        qWarning().noquote() << r;
    QVERIFY2(report.isEmpty(), "faults above");
    qInfo().noquote() << "windows checked:" << opened.join(QStringLiteral(", "));
}

// The map and tracking windows, opened through the usual opener (the menu also opens them where the
// browser engine may run); Tab through the map's boxes as they stand.
void TestAllWindows::webWindowsAndTheMapsTabOrder()
{
    QStringList found;
    screens::ScopedInterceptor every([&](QDialog* d) {
        for (const QString& f : windowFaults(d))
            found << d->windowTitle() + QStringLiteral(": ") + f;
        return int(QDialog::Rejected);
    });
    TFormRastrear tracking;
    screens::execModal(&tracking);
    TFormMapsGoogle map;
    screens::execModal(&map);
    QCOMPARE(found, QStringList());

    // Cidade, Estado and Rua stand in one row, in that order: Tab follows them.
    map.show();
    QApplication::setActiveWindow(&map);
    QVERIFY(QTest::qWaitForWindowActive(&map));
    map.cityBox()->setFocus();
    QTest::keyClick(map.cityBox(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(map.stateBox()));
    QTest::keyClick(map.stateBox(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(map.streetBox()));
}

void TestAllWindows::backupProgramWindow()
{
    TFBackupVeraVo window;
    QCOMPARE(windowFaults(&window).join(QLatin1Char('\n')), QString());
}

void TestAllWindows::updaterWindow()
{
    UpdaterWindow::Options options;
    options.recordPath = m_tdb->work().file(QStringLiteral("update.rec"));
    UpdaterWindow window(options);
    // Its buttons show as the check with the server goes; all of them at once is the fullest window.
    for (QPushButton* b : { window.updateButton(), window.cancelButton(), window.contactButton() })
        b->show();
    QCOMPARE(windowFaults(&window).join(QLatin1Char('\n')), QString());
}

// The print preview every screen opens (maximized, so its least size is what counts).
void TestAllWindows::reportPreviewWindow()
{
    printing::Report report;
    report.form().label(QRectF(20, 20, 50, 8), QStringLiteral("RECIBO"));
    QPointer<printing::ReportPreview> preview = printing::ReportPreview::open(report);
    QVERIFY(preview);
    QCOMPARE(windowFaults(preview).join(QLatin1Char('\n')), QString());
    preview->close();
}

// A panel opened under a full service order takes its room from the scrolled form, not from the
// items: about six rows of the item grid stay in sight, and the command bar stays on the screen.
void TestAllWindows::serviceOrderPanelsKeepTheItemRows_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("the client's earlier services (F7)") << int(Qt::Key_F7) << int(Qt::NoModifier);
    QTest::newRow("the serial number's earlier services (F8)") << int(Qt::Key_F8) << int(Qt::NoModifier);
    QTest::newRow("the captions (Ctrl+D)") << int(Qt::Key_D) << int(Qt::ControlModifier);
}

void TestAllWindows::serviceOrderPanelsKeepTheItemRows()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    for (const auto& [number, date] : { std::pair { 1, QDate(2026, 1, 10) }, std::pair { 2, QDate(2026, 12, 16) } })
        QVERIFY(sql::exec(m_tdb->db(),
            QStringLiteral("INSERT INTO TOrdemServico (Codigo, OsOc, NomeCliente, Andamento, Data, NumSerie, "
                           "CodCliente, Desconto) VALUES (?, 'PV', 'ANA', 'EM ABERTO', ?, 'SN-1', 1, 0)"),
            { number, date })
                    .ok());
    TFormOrdem screen(m_tdb->db());
    screen.showMaximized(); // as the program opens it
    QApplication::setActiveWindow(&screen);
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    QTest::keyClick(screen.codeBox(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCoreApplication::processEvents();
    QCOMPARE(m_prompt->messages(), QStringList());
    QTableView* grid = screen.itemGrid();
    const int rows = grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize();
    QVERIFY2(rows >= 6, qPrintable(QStringLiteral("%1 rows in sight").arg(rows)));
    for (QPushButton* b : screen.findChildren<QPushButton*>())
        if (b->text() == QLatin1String("&Sair"))
            QVERIFY(screen.rect().contains(QRect(b->mapTo(&screen, QPoint(0, 0)), b->size())));
}

// The screen is the one the window sizes are meant for: 1366×768.
int main(int argc, char** argv)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(
        R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    // As the main program prepares it; as root (containers) the browser engine runs only without
    // its sandbox, which windows that load nothing do not need.
    webwindows::prepareApplication();
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    TestAllWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_allwindows.moc"
