/*
 * The program's main window: a button bar, a stack of panels over a picture, a contact strip, the
 * menus and a five-panel status bar. Buttons and actions tied to a Command are kept in maps.
 * applyAccess turns the user's level and the stored flags into a visible/enabled state for each
 * command, and applyStates copies those states onto the buttons and actions. A session runs
 * endSession, then the modal login, then afterLogin, which reads the user, checks the due bills
 * and applies the access. An application-wide event filter maps the function keys to commands, and
 * closeEvent reports through leaving whether a backup was asked for.
 */
#include "app/MainWindow.h"

#include "app/DueBills.h"
#include "app/FooterMessagesScreen.h"
#include "app/LoginDialog.h"
#include "app/MenuPanels.h"
#include "app/PasswordChangeDialog.h"
#include "app/SettingsScreen.h"
#include "app/UsersScreen.h"
#include "app/Vendor.h"
#include "backup/BackupScreen.h"
#include "cash/CashEntriesScreen.h"
#include "cash/PayablesScreen.h"
#include "cash/ReceiptsScreen.h"
#include "counter/CounterScreen.h"
#include "counter/ExchangeScreen.h"
#include "data/Database.h"
#include "data/Table.h"
#include "devices/PrinterPortScreen.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Formats.h"
#include "platform/Prompt.h"
#include "platform/System.h"
#include "registries/BarcodeGeneratorScreen.h"
#include "registries/ClientImportScreen.h"
#include "registries/ShopImportScreen.h"
#include "registries/ClientsScreen.h"
#include "registries/CompanyScreen.h"
#include "registries/EmployeeScreen.h"
#include "registries/JobRolesScreen.h"
#include "registries/LookupListScreen.h"
#include "registries/ProductsScreen.h"
#include "registries/StockEntryScreen.h"
#include "registries/SupplierScreen.h"
#include "registries/LabelsScreen.h"
#include "reports/CashFlowScreen.h"
#include "reports/ReportCentreScreen.h"
#include "service_orders/ServiceOrderScreen.h"
#include "web/AddressMapScreen.h"
#include "web/ParcelTrackingScreen.h"
#include "widgets/Keys.h"
#include "widgets/Screens.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

using permissions::Command;

// The alert panel is given the date read here, when the window was built.
TFormMenu::TFormMenu(Database& db, QWidget* parent)
    : QMainWindow(parent)
    , m_db(db)
    , m_today(Clock::instance().today())
    , m_flags(new Table(db, QStringLiteral("Checkbox.db"), this))
    , m_logo(new Table(db, QStringLiteral("logo.db"), this))
    , m_products(new Table(db, QStringLiteral("tbProdutos.DB"), this))
{
    setWindowTitle(QStringLiteral("Menu Inicial"));
    setObjectName(QStringLiteral("Kelvora_VA3"));
    // The three tables are opened before the panels that use them are built.
    m_flags->open();
    m_logo->open();
    m_products->open();
    // The service order screen is made once, with the level as it stands at construction.
    // openServiceOrder hands it the current level each time it is opened.
    m_serviceOrder = new TFormOrdem(m_db, m_level, this);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildButtons(central);
    m_picture = new PictureView;
    m_stack = new PanelHost(m_picture);
    m_alerts = new AlertPanel(db, m_today);
    m_logoPanel = new LogoPanel(*m_logo);
    m_permissions = new PermissionsPanel(*m_flags);
    m_stack->addPanel(m_alerts, QSizeF(0.8, 0.75));
    m_stack->addPanel(m_logoPanel, QSizeF(0.5, 0));
    m_stack->addPanel(m_permissions, QSizeF(), true);
    layout->addWidget(m_stack, 1);
    buildContactStrip(central);
    setCentralWidget(central);
    buildMenus();
    buildStatusBar();

    connect(m_picture, &PictureView::showNoticesRequested, this, &TFormMenu::showNotices);
    connect(m_alerts, &AlertPanel::closed, this, &TFormMenu::showPicture);
    connect(m_logoPanel, &LogoPanel::hideRequested, this, &TFormMenu::showPicture);
    connect(m_logoPanel, &LogoPanel::pictureChosen, this, &TFormMenu::loadPicture);
    connect(m_permissions, &PermissionsPanel::saved, this, [this] {
        // "Salvar / Testar" shows the flags at once, whatever the level, so the administrator sees them.
        permissions::applyFlags(permissions::readFlags(m_db), m_states);
        applyStates();
    });
    // Leaving the permissions panel recomputes the states from the level and the flags. This
    // undoes the preview that "Salvar / Testar" applied.
    connect(m_permissions, &PermissionsPanel::exitRequested, this, [this] {
        showPicture();
        applyAccess();
    });

    // The login dialog is built here but is first shown by startSession.
    m_login = new TFLogin(db, this);
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &TFormMenu::tickClock);
    // Installed on the whole application so the function keys work whichever child has the focus;
    // eventFilter limits them to this window. The destructor removes the filter before the window
    // goes away.
    qApp->installEventFilter(this);
    // Panel 3 holds the version and is set once. tickClock fills panel 0 (time) and panel 1
    // (date), and the session methods fill panel 4 (user).
    m_panels[3]->setText(duebills::statusVersion(QStringLiteral(KELVORA_VERSION)));
    keys::reachEveryButton(this);
}

TFormMenu::~TFormMenu() { qApp->removeEventFilter(this); }

// --- Building ------------------------------------------------------------------------------

void TFormMenu::buildButtons(QWidget* host)
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("commandBar"));
    auto* l = new QHBoxLayout(bar);
    l->setContentsMargins(6, 6, 6, 6);
    // Each button goes into m_buttons, which button() searches by caption. When it is given a
    // command, it also goes into m_commandButtons, which applyStates uses to hide or disable it.
    // Buttons without a command are never changed by access.
    auto add = [&](const QString& caption, const std::function<void()>& run, std::optional<Command> command = std::nullopt) {
        auto* b = new QPushButton(caption);
        b->setMinimumHeight(40);
        // Tab focus only: clicking a button does not move the focus away from where it was.
        b->setFocusPolicy(Qt::TabFocus);
        connect(b, &QPushButton::clicked, this, run);
        l->addWidget(b);
        m_buttons << b;
        if (command)
            m_commandButtons.insert(*command, b);
        return b;
    };
    // Alt+C belongs to the menu "&Cadastros" and Alt+D to "Auxiliar A&dministrativo": the buttons take
    // other letters of their captions.
    add(QStringLiteral("Cadastro Cl&iente (F2)"), [this] { openClients(); });
    add(
        QStringLiteral("&Ordem de Serviço(F4)"), [this] { openServiceOrder(); }, Command::ButtonServiceOrder);
    // Selling has a button of its own, so that a new user finds it without knowing F3.
    add(QStringLiteral("&Vendas / Caixa (F3)"), [this] { openCounter(); });
    add(QStringLiteral("&Relatórios (F5)"), [this] { openReports(0); }, Command::ButtonReports);
    add(QStringLiteral("&Fornecedores (F6)"), [this] { openSuppliers(); }, Command::ButtonSuppliers);
    add(QStringLiteral("So&bre"), [this] {
        QDialog about(this);
        about.setWindowTitle(QStringLiteral("Sobre"));
        auto* v = new QVBoxLayout(&about);
        // The program's own version is the one its update releases are compared with.
        auto* text
            = new QLabel(QStringLiteral("<h2>%1</h2><p>%2<br>%3</p><p>Versão: ID 2019<br>Versão do programa: %4</p>")
                             .arg(vendor::name().toHtmlEscaped(), vendor::email().toHtmlEscaped(),
                                 vendor::server().toHtmlEscaped(), QStringLiteral(KELVORA_VERSION)));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(text);
        auto* close = new QPushButton(QStringLiteral("&Fechar"));
        close->setDefault(true);
        connect(close, &QPushButton::clicked, &about, &QDialog::accept);
        v->addWidget(close, 0, Qt::AlignRight);
        screens::execModal(&about);
    });
    // The stretch keeps "Sair" at the right end, apart from the other buttons.
    l->addStretch();
    add(QStringLiteral("&Sair (F7)"), [this] { close(); });
    // The host must already have a QVBoxLayout, as the constructor gives it. The bar is added
    // first, so it sits above the panel stack and the contact strip.
    static_cast<QVBoxLayout*>(host->layout())->addWidget(bar);
}

void TFormMenu::buildContactStrip(QWidget* host)
{
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("contactStrip"));
    auto* l = new QHBoxLayout(strip);
    l->setContentsMargins(8, 4, 8, 4);
    // Contact links are flat and never take the focus, so tabbing skips them. Each one opens its
    // URL through sys::openUrl.
    auto link = [&](const QString& text, const QString& url) {
        auto* b = new QPushButton(text);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [url] { sys::openUrl(url); });
        l->addWidget(b);
    };
    // The vendor name opens the server address; the email, server and phone links all open the
    // contact page.
    link(vendor::name(), vendor::server());
    l->addStretch();
    const QString contact = vendor::contactPage();
    link(vendor::email(), contact);
    link(vendor::server(), contact);
    // The phone link appears only when a phone is set.
    if (!vendor::phone().isEmpty())
        link(vendor::phone(), contact);
    static_cast<QVBoxLayout*>(host->layout())->addWidget(strip);
}

void TFormMenu::buildStatusBar()
{
    // Panel 4, the user panel, is the only one with stretch 1, so it takes whatever width is left
    // over. The first two panels are centred.
    const int widths[5] = { 100, 250, 310, 220, 50 };
    for (int i = 0; i < 5; ++i) {
        m_panels[i] = new QLabel;
        m_panels[i]->setMinimumWidth(widths[i]);
        if (i < 2)
            m_panels[i]->setAlignment(Qt::AlignCenter);
        statusBar()->addWidget(m_panels[i], i == 4 ? 1 : 0);
    }
}

void TFormMenu::buildMenus()
{
    // entry registers every action in m_actions for action(). With a command, it also registers it
    // in m_commandActions for applyStates.
    auto entry = [this](QMenu* menu, const QString& caption, const std::function<void()>& run,
                     std::optional<Command> command = std::nullopt) {
        QAction* a = menu->addAction(caption, this, run);
        m_actions << a;
        if (command)
            m_commandActions.insert(*command, a);
        return a;
    };
    // menu does the same for a top-level menu's own action, so hiding that command hides the whole
    // menu.
    auto menu = [this](const QString& caption, std::optional<Command> command = std::nullopt) {
        QMenu* m = menuBar()->addMenu(caption);
        m_actions << m->menuAction();
        if (command)
            m_commandActions.insert(*command, m->menuAction());
        return m;
    };

    QMenu* file = menu(QStringLiteral("&Arquivo"));
    // afterLogin rewrites this caption with the user's login, which is why the action is kept.
    m_logoffAction = entry(file, QStringLiteral("Logoff de:"), [this] { logOff(); });
    entry(file, QStringLiteral("Ordem de Serviço (F4)"), [this] { openServiceOrder(); });
    entry(file, QStringLiteral("&Vendas / Caixa (F3)"), [this] { openCounter(); });
    entry(file, QStringLiteral("&Sair"), [this] { close(); });

    QMenu* cad = menu(QStringLiteral("&Cadastros"));
    entry(cad, QStringLiteral("Cadastro Clientes"), [this] { openClients(); });
    entry(cad, QStringLiteral("Cadastro Fornecedores"), [this] { openSuppliers(); }, Command::EntrySuppliers);
    // Submenus made with addMenu are registered by hand, since the menu helper only makes
    // top-level menus.
    QMenu* cats = cad->addMenu(QStringLiteral("Cadastro Cate&gorias"));
    m_actions << cats->menuAction();
    m_commandActions.insert(Command::EntryCategories, cats->menuAction());
    entry(cats, QStringLiteral("&Marcas"), [this] {
        TFormMarcas screen(m_db, this);
        screens::execModal(&screen);
    });
    entry(cats, QStringLiteral("M&edidas"), [this] {
        TFormMedidas screen(m_db, this);
        screens::execModal(&screen);
    });
    entry(cats, QStringLiteral("&Categoria"), [this] {
        TFormCategoria screen(m_db, this);
        screens::execModal(&screen);
    });
    // The employees screen can be reached from Cadastros under its own command, and from Empresa
    // under the Empresa menu's command.
    entry(cad, QStringLiteral("Cadastro de Funcionários"), [this] { TFormFuncionario::open(m_db, this); }, Command::EntryEmployees);
    entry(cad, QStringLiteral("Cadastro de Função"), [this] { TFormFuncao::open(m_db, this); }, Command::EntryJobRoles);

    QMenu* prod = menu(QStringLiteral("&Produtos"), Command::MenuProducts);
    entry(prod, QStringLiteral("Cadastro de Produtos"), [this] { openProducts(); });
    entry(prod, QStringLiteral("Entrada de Estoque"), [this] {
        TFormReposicao screen(m_db, this);
        screens::execModal(&screen);
    });
    entry(prod, QStringLiteral("Gerar Codigo de Barra"), [this] { TFGeraCodigoBarra::open(m_db, this); });

    QMenu* company = menu(QStringLiteral("&Empresa"), Command::MenuCompany);
    entry(company, QStringLiteral("Cadastro Empresa"), [this] { TFormEmpresa::open(m_db, this); });
    entry(company, QStringLiteral("Cadastro de Funcionários"), [this] { TFormFuncionario::open(m_db, this); });

    QMenu* accounts = menu(QStringLiteral("Contas"), Command::MenuAccounts);
    entry(accounts, QStringLiteral("Contas a Pagar"), [this] { Tfpagar::open(m_db, this); });
    entry(accounts, QStringLiteral("Contas a Receber"), [this] { Tfreceber::open(m_db, this); });
    entry(accounts, QStringLiteral("Fluxo"), [this] { TFormFluxo::open(m_db, this); });

    QMenu* receipts = menu(QStringLiteral("Recibos e &NP"), Command::MenuReceipts);
    entry(receipts, QStringLiteral("Recibo"),
        [this] { TFormReciboNP::open(m_db, m_level, TFormReciboNP::Receipts, this); });
    entry(receipts, QStringLiteral("Nota Promissoria"),
        [this] { TFormReciboNP::open(m_db, m_level, TFormReciboNP::Notes, this); });

    QMenu* admin = menu(QStringLiteral("Auxiliar A&dministrativo"), Command::MenuAdministrative);
    // The numbers are the pages that openReports opens the reports screen at; F5 and the button
    // also open page 0.
    entry(admin, QStringLiteral("Relatórios &Gerais"), [this] { openReports(0); });
    entry(admin, QStringLiteral("Relatórios de &Produtos"), [this] { openReports(1); });
    entry(admin, QStringLiteral("Relatórios &Caixa"), [this] { openReports(4); });
    // Changes and deletes finalized sales without a password: administrators only (see applyAccess).
    m_exchangeAction = entry(admin, QStringLiteral("&Troca && Devoluções"), [this] {
        if (m_level == QLatin1String("S"))
            TFTrocaDev::open(m_db, this);
    });
    m_exchangeAction->setVisible(false);

    QMenu* control = menu(QStringLiteral("Contro&le de Acesso"), Command::MenuAccessControl);
    entry(control, QStringLiteral("Cadastro Usuarios"), [this] { openUsers(); });
    entry(control, QStringLiteral("Permissão de Acesso"), [this] {
        m_flags->refresh();
        showPanel(m_permissions);
    });

    QMenu* password = menu(QStringLiteral("Sen&ha de Acesso"), Command::MenuPassword);
    entry(password, QStringLiteral("Alterar Senha"), [this] { openPasswordChange(); });

    QMenu* config = menu(QStringLiteral("Confi&gurações"), Command::MenuSettings);
    QMenu* footer = config->addMenu(QStringLiteral("Mensagem Rodapé O.S"));
    entry(footer, QStringLiteral("Ordem de Serviço"), [this] { openMessages(0); });
    entry(footer, QStringLiteral("Recibo de Entrega"), [this] { openMessages(1); });
    entry(config, QStringLiteral("Impressora Não Fiscal"), [this] { TFormPortaImpressora::open(m_db, this); });
    entry(config, QStringLiteral("Desconto Permtido"), [this] { openSettings(); });
    entry(config, QStringLiteral("Logo Marca"), [this] {
        m_logo->refresh();
        showPanel(m_logoPanel);
    });

    QMenu* tools = menu(QStringLiteral("Ferramen&tas"), Command::MenuTools);
    entry(tools, QStringLiteral("Backu-Up"), [this] {
        // The backup closes every connection; the window's own tables open again afterwards.
        TFBackup::run(m_db, this);
        reopenTables();
    }, Command::EntryBackup);
    // The earlier edition's client import: offered to administrators only (see applyAccess).
    m_importAction = entry(tools, QStringLiteral("Importar Clientes Veridorar Orvel "), [this] {
        TFormImportarDados::open(m_db, this);
    });
    m_importAction->setVisible(false);
    // The whole earlier data folder into a new database: administrators only, as the client import.
    m_shopImportAction = entry(tools, QStringLiteral("Importar Base Anterior"), [this] {
        if (m_level != QLatin1String("S"))
            return;
        if (ShopImportScreen::open(m_db, this)) {
            reopenTables();
            applyAccess();
        }
    });
    m_shopImportAction->setVisible(false);
    entry(tools, QStringLiteral("Checar Atualizações"), [this] { checkUpdates(); });
    entry(tools, QStringLiteral("Correios Localizador"), [this] { TFormRastrear::open(this); });
    entry(tools, QStringLiteral("Maps Google"), [this] { TFormMapsGoogle::open(this); });
    entry(tools, QStringLiteral("Gera Codigo de Barra"), [this] { TFGeraCodigoBarra::open(m_db, this); });
    entry(tools, QStringLiteral("Emitir Etiquetas"), [this] { TForEtiquetas::open(m_db, this); });
}

void TFormMenu::reopenTables()
{
    // Nothing is reopened while the database is closed.
    if (!m_db.isOpen())
        return;
    for (Table* t : { m_flags, m_logo, m_products })
        t->open();
    m_alerts->reopen();
    // The flags table goes back to its first record after reopening.
    m_flags->first();
}

// --- Access --------------------------------------------------------------------------------

void TFormMenu::applyStates()
{
    // Each state is copied onto the action and the button registered for its command. Either may
    // be absent, and a command that has both gets the same state on each.
    for (auto it = m_states.constBegin(); it != m_states.constEnd(); ++it) {
        if (QAction* a = m_commandActions.value(it.key())) {
            a->setVisible(it->visible);
            a->setEnabled(it->enabled);
        }
        if (QPushButton* b = m_commandButtons.value(it.key())) {
            b->setVisible(it->visible);
            b->setEnabled(it->enabled);
        }
    }
}

void TFormMenu::applyAccess()
{
    // apply rebuilds m_states from the level and the flags read at this moment. The three
    // administrator entries are set separately, by level alone.
    permissions::apply(m_level, permissions::readFlags(m_db), m_states);
    applyStates();
    m_importAction->setVisible(m_level == QLatin1String("S"));
    m_shopImportAction->setVisible(m_level == QLatin1String("S"));
    m_exchangeAction->setVisible(m_level == QLatin1String("S"));
}

void TFormMenu::setAccessLevel(const QString& level)
{
    // Uppercased so that "s" counts as the administrator level "S" in every comparison here.
    m_level = level.toUpper();
    applyAccess();
}

bool TFormMenu::isShown(Command c) const { return m_states.value(c).visible; }

bool TFormMenu::isEnabled(Command c) const { return m_states.value(c).enabled; }

// Matches the exact text, mnemonic ampersands included, and returns the first match. "Cadastro de
// Funcionários" is in both Cadastros and Empresa and gives the Cadastros one, because it was added
// first. Returns nullptr when no caption matches.
QAction* TFormMenu::action(const QString& caption) const
{
    for (QAction* a : m_actions)
        if (a->text() == caption)
            return a;
    return nullptr;
}

QPushButton* TFormMenu::button(const QString& caption) const
{
    for (QPushButton* b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

// --- Session -------------------------------------------------------------------------------

bool TFormMenu::startSession()
{
    // endSession runs first, so nothing is usable while the login shows. tickClock fills the clock
    // at once rather than after the first one-second timeout. When the login is cancelled,
    // loginCancelled is emitted, and mainprogram::run connects that signal to an immediate exit.
    endSession();
    m_products->refresh();
    tickClock();
    m_clock->start();
    m_login->prepare();
    if (screens::execModal(m_login) != QDialog::Accepted) {
        Q_EMIT loginCancelled();
        return false;
    }
    afterLogin();
    // Only the first session loads the logo; logOff leaves the picture as it is.
    loadLogo();
    return true;
}

bool TFormMenu::logOff()
{
    // The same as startSession, except that it does not refresh the products, restart the clock or
    // reload the logo.
    endSession();
    m_login->prepare();
    if (screens::execModal(m_login) != QDialog::Accepted) {
        Q_EMIT loginCancelled();
        return false;
    }
    afterLogin();
    return true;
}

void TFormMenu::endSession()
{
    // Nothing of the user who logged off stays usable while the next one logs in (or gives up).
    m_loggedIn = false;
    // The previous user's data is cleared, so the counter and the logoff caption never show it to
    // the next user.
    m_user = {};
    m_panels[4]->setText(QStringLiteral("Usuário: "));
    menuBar()->setEnabled(false);
    centralWidget()->setEnabled(false);
}

void TFormMenu::afterLogin()
{
    // From here on, closeEvent asks the leaving questions instead of closing silently.
    m_loggedIn = true;
    menuBar()->setEnabled(true);
    centralWidget()->setEnabled(true);
    m_user = m_login->loginResult();
    // For the login "ADMIN", the entry reads "Logoff de: ADMIN (&F12)".
    m_logoffAction->setText(QStringLiteral("Logoff de: ") + m_user.login + QStringLiteral(" (&F12)"));
    m_logoffAction->setToolTip(QStringLiteral("Logoff de: ") + m_user.login);
    m_panels[4]->setText(QStringLiteral("Usuário: ") + m_user.name);
    // The order matters here. The level is set before alertCheck and applyAccess, which both read
    // it, and the alerts are recomputed before alertCheck reads their counts.
    m_level = m_user.level.toUpper();
    m_alerts->recompute();
    alertCheck();
    applyAccess();
}

void TFormMenu::alertCheck()
{
    // Runs only for level "S" or when flag 18 is granted. Payables take priority: with two
    // receivables overdue and one payable due today, the payables page is shown. When nothing is
    // due, the picture stays.
    if (m_level != QLatin1String("S") && !permissions::readFlags(m_db).grants(18))
        return;
    if (m_alerts->payablesOverdue() != 0 || m_alerts->payablesToday() != 0) {
        m_alerts->showPage(AlertPanel::Payables, true);
        showPanel(m_alerts);
    } else if (m_alerts->receivablesOverdue() != 0 || m_alerts->receivablesToday() != 0) {
        m_alerts->showPage(AlertPanel::Receivables, true);
        showPanel(m_alerts);
    }
}

void TFormMenu::showNotices()
{
    if (m_level != QLatin1String("S") && !permissions::readFlags(m_db).grants(18)) {
        Prompt::instance().show(QStringLiteral("Você nao tem permissão de acesso!"));
        return;
    }
    // The counts are recomputed first, and the panel opens at the page it was already on.
    m_alerts->recompute();
    m_alerts->showPage(AlertPanel::Page(m_alerts->currentPage()), false);
    showPanel(m_alerts);
}

void TFormMenu::loadLogo()
{
    m_logo->refresh();
    // An empty path leaves the current picture in place.
    const QString path = m_logo->text(QStringLiteral("LogoCaminho"));
    if (!path.isEmpty())
        loadPicture(path);
}

void TFormMenu::loadPicture(const QString& path)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    // An unreadable file keeps the old picture and shows the reader's reason for the failure.
    if (image.isNull()) {
        Prompt::instance().error(QStringLiteral("Não foi possível carregar a imagem \"%1\": %2").arg(path, reader.errorString()),
            QStringLiteral("Logo Marca"));
        return;
    }
    m_picture->setPicture(QPixmap::fromImage(image));
}

void TFormMenu::tickClock()
{
    // Called once a second by m_clock, and once directly at startSession.
    const QDateTime now = Clock::instance().now();
    m_panels[0]->setText(now.time().toString(QStringLiteral("HH:mm:ss")));
    m_panels[1]->setText(duebills::statusDate(now.date()));
}

QWidget* TFormMenu::currentPanel() const { return m_stack->current(); }

void TFormMenu::showPanel(QWidget* panel) { m_stack->showPanel(panel); }

void TFormMenu::showPicture() { m_stack->showPanel(nullptr); }

// --- Keys and leaving -------------------------------------------------------------------------

bool TFormMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        // Only key presses aimed at a widget in this window are handled. Keys in dialogs such as
        // the login, which are windows of their own, pass through, as do unhandled keys.
        if (w && w->window() == this && handleKey(static_cast<QKeyEvent*>(event)->key()))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TFormMenu::handleKey(int key)
{
    // F2, F3 and F4 open their screens whatever the access state; F5 and F6 open them only when
    // the matching button is shown. Every listed key is consumed, even when access is denied.
    switch (key) {
    case Qt::Key_F2:
        openClients();
        return true;
    case Qt::Key_F3:
        openCounter();
        return true;
    case Qt::Key_F4:
        openServiceOrder(); // even when its button is hidden
        return true;
    case Qt::Key_F5:
        deniedUnlessShown(Command::ButtonReports, [this] { openReports(0); });
        return true;
    case Qt::Key_F6:
        deniedUnlessShown(Command::ButtonSuppliers, [this] { openSuppliers(); });
        return true;
    case Qt::Key_F7:
        close();
        return true;
    case Qt::Key_F12:
        logOff();
        return true;
    default:
        return false;
    }
}

void TFormMenu::deniedUnlessShown(Command c, const std::function<void()>& open)
{
    // Only visibility is checked, so a button that is shown but disabled still lets its key
    // through.
    if (!isShown(c)) {
        Prompt::instance().show(QStringLiteral("Você não tem permissão de acesso a esse comando!"));
        return;
    }
    open();
}

void TFormMenu::closeEvent(QCloseEvent* event)
{
    if (!m_loggedIn) {
        // Nobody is logged in (the login is showing, or was given up): there is no one to ask and
        // nothing to back up on anybody's behalf.
        event->accept();
        Q_EMIT leaving(false);
        return;
    }
    // Other levels are asked to confirm, and any answer but Yes keeps the window open.
    if (m_level != QLatin1String("S")) {
        if (Prompt::instance().ask(QStringLiteral("Deseja realmente sair do Programa?"), QStringLiteral("Vera-Vo"),
                PromptIcon::Question, false)
            != PromptAnswer::Yes) {
            event->ignore();
            return;
        }
        event->accept();
        Q_EMIT leaving(false);
        return;
    }
    // Administrators are not asked to confirm; the window closes either way. Their answer only
    // sets the flag sent with leaving, which mainprogram::run uses to start the backup program
    // after the event loop ends.
    const bool backup = Prompt::instance().ask(QStringLiteral("Deseja Fazer Backup da Base de Dados?"), QStringLiteral("Vera-Vo"),
                            PromptIcon::Question, false)
        == PromptAnswer::Yes;
    event->accept();
    Q_EMIT leaving(backup);
}

// --- Commands ------------------------------------------------------------------------------

void TFormMenu::notYet(const QString& what)
{
    Prompt::instance().information(QStringLiteral("%1: esta função ainda não está disponível nesta versão.").arg(what),
        QStringLiteral("Kelvora"));
}

void TFormMenu::openClients() { TFormCliente::openAtLast(m_db, m_level, this); }

void TFormMenu::openProducts()
{
    TFormProdutos screen(m_db, this);
    screens::execModal(&screen);
}

void TFormMenu::openServiceOrder()
{
    // The screen is made again only if the pointer is null. Otherwise the same screen is reused,
    // given the current level each time, and maximized without clearing its other window-state
    // flags.
    if (!m_serviceOrder)
        m_serviceOrder = new TFormOrdem(m_db, m_level, this);
    m_serviceOrder->setAccessLevel(m_level);
    m_serviceOrder->setWindowState(m_serviceOrder->windowState() | Qt::WindowMaximized);
    screens::execModal(m_serviceOrder);
}

void TFormMenu::openReports(int page) { TFormRelatorios::open(m_db, page, this); }

void TFormMenu::openSuppliers() { TFormFornecedor::open(m_db, this); }

void TFormMenu::openCounter()
{
    // The products are refreshed first, so products added since the last refresh count. With none,
    // the counter does not open. The user's display name and level are handed to it.
    m_products->refresh();
    if (m_products->isEmpty()) {
        Prompt::instance().show(QStringLiteral("Cadastre pelo menos um Produto para venda!"));
        return;
    }
    TFormFrenteCaixa::open(m_db, m_user.name, m_level, this);
}

void TFormMenu::openUsers()
{
    TFormUsuarios screen(m_db, this);
    screens::execModal(&screen);
}

void TFormMenu::openPasswordChange()
{
    // Uses the name typed at the last successful login, not the user's display name.
    TFormAlteraSenha screen(m_db, m_login->currentLogin(), this);
    screens::execModal(&screen);
}

void TFormMenu::openSettings()
{
    // The third argument is true only for level "S".
    TFormConfigs screen(m_db, this, m_level == QLatin1String("S"));
    screens::execModal(&screen);
}

void TFormMenu::openMessages(int page)
{
    TFormMensagem screen(m_db, page, this);
    screens::execModal(&screen);
}

void TFormMenu::checkUpdates()
{
    // On failure, the message names only the file name of the path that folders::executable gives
    // for the updater.
    if (!sys::startProgram(QStringLiteral("Rovudidor")))
        Prompt::instance().error(QStringLiteral("Não foi possível iniciar o programa de atualização \"%1\".")
                                     .arg(QFileInfo(folders::executable(QStringLiteral("Rovudidor"))).fileName()));
}
