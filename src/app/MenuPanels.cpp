/*
 * Builds the widgets that fill the main window's central area: a picture view, a due-bill alert, a
 * logo editor, a permissions editor and the host that shows one of them over the picture. The
 * alert owns four Table objects filtered through duebills, shows them in grids on two tabs, and
 * recompute refreshes them and writes their totals. The logo and permissions panels edit a Table
 * they are given and emit signals that their owner answers by hiding or showing them. PanelHost
 * keeps the picture as the full-size background and places at most one wrapped panel above it,
 * tracked by an index into its overlay list.
 */
#include "app/MenuPanels.h"

#include "app/DueBills.h"
#include "data/Table.h"
#include "platform/Prompt.h"
#include "widgets/FieldLink.h"
#include "widgets/PictureFiles.h"
#include "widgets/TableModel.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

// --- Picture ---------------------------------------------------------------------------------

PictureView::PictureView(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(200, 150);
    // Starts on the built-in picture; setPicture replaces it once a logo is loaded.
    setDefaultPicture();
}

// Paints a new pixmap of the requested size on each call, so paintEvent gets one matching the
// widget: a vertical gradient, a twelve-tooth gear with a round hole, and two centred lines of
// text below it, all scaled from the size.
QPixmap PictureView::builtInPicture(const QSize& size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    g.setColorAt(1, QColor(0x0b, 0x25, 0x3d));
    p.fillRect(pm.rect(), g);
    // A gear and a wrench outline: the repair shop's sign.
    const QPointF c(size.width() / 2.0, size.height() * 0.42);
    // The gear radius is 16% of the shorter side; for 400x300 that gives r = 48, tooth tips at
    // 56.64 and the centre at (200, 126).
    const double r = std::min(size.width(), size.height()) * 0.16;
    QPainterPath gear;
    // Each tooth takes 30 degrees: 7.5 degrees at the tip radius starting at a0, a drop to the
    // root radius at a0 + 15, then 7.5 degrees along the root before the next tooth rises.
    for (int i = 0; i < 12; ++i) {
        const double a0 = i * M_PI / 6, a1 = a0 + M_PI / 12;
        const double outer = r * 1.18;
        QPointF p0 = c + QPointF(std::cos(a0) * outer, std::sin(a0) * outer);
        QPointF p1 = c + QPointF(std::cos(a1) * r, std::sin(a1) * r);
        // Only the first point starts the subpath; every later tooth continues it, so the twelve
        // teeth form one closed outline.
        if (i == 0)
            gear.moveTo(p0);
        else
            gear.lineTo(p0);
        gear.lineTo(c + QPointF(std::cos(a0 + M_PI / 24) * outer, std::sin(a0 + M_PI / 24) * outer));
        gear.lineTo(p1);
        gear.lineTo(c + QPointF(std::cos(a1 + M_PI / 24) * r, std::sin(a1 + M_PI / 24) * r));
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, r * 0.45, r * 0.45);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    // Subtracting the ellipse cuts the hole out of the gear; the white at alpha 40 lets the
    // gradient show through.
    p.drawPath(gear.subtracted(hole));
    QFont f(QStringLiteral("Liberation Sans"));
    // The title is 9% of the height but never under 18 px; a 300 px height gives 27 px.
    f.setPixelSize(std::max(18, int(size.height() * 0.09)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0xf2, 0xf5, 0xf8));
    p.drawText(QRectF(0, c.y() + r * 1.45, size.width(), f.pixelSize() * 1.5), Qt::AlignCenter, QStringLiteral("Kelvora"));
    f.setBold(false);
    // The subtitle is 3% of the height with an 11 px floor; at 300 px the 9 px result is raised to
    // 11.
    f.setPixelSize(std::max(11, int(size.height() * 0.03)));
    p.setFont(f);
    p.setPen(QColor(0xc9, 0xd6, 0xe3));
    p.drawText(QRectF(0, c.y() + r * 1.45 + f.pixelSize() * 4.2, size.width(), f.pixelSize() * 2), Qt::AlignCenter,
        QStringLiteral("Ordens de serviço · Vendas · Caixa"));
    return pm;
}

void PictureView::setPicture(const QPixmap& pm)
{
    m_picture = pm;
    // paintEvent reads this flag to choose between the stored pixmap and the painted default.
    m_default = false;
    update();
}

void PictureView::setDefaultPicture()
{
    // Dropping the pixmap releases the previous logo; only the flag matters for painting.
    m_picture = QPixmap();
    m_default = true;
    update();
}

void PictureView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_default) {
        // The default is painted at the widget's exact size, so it needs no scaling or background.
        p.drawPixmap(0, 0, builtInPicture(size()));
        return;
    }
    p.fillRect(rect(), palette().window());
    // The picture keeps its aspect ratio and is centred; a 100x100 logo in a 400x200 view becomes
    // 200x200 drawn at x = 100, and the window fill shows in the side bands.
    const QPixmap scaled = m_picture.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    p.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
}

void PictureView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    // The menu runs modally at the cursor and is destroyed on return; choosing the entry only
    // emits the signal.
    menu.addAction(QStringLiteral("Ver Avisos"), this, &PictureView::showNoticesRequested);
    menu.exec(event->globalPos());
}

// --- Alerts ----------------------------------------------------------------------------------

AlertPanel::AlertPanel(Database& db, const QDate& today, QWidget* parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    auto* outer = new QVBoxLayout(this);
    m_pages = new QTabWidget;
    outer->addWidget(m_pages);
    // The index order is fixed: 0 and 1 are payables, 2 and 3 receivables; even lists are filtered
    // to bills due today and odd ones to overdue bills. The total accessors and the page * 2
    // arithmetic below rely on this order.
    const char* tables[4] = { "tbpagar.db", "tbpagar.db", "tbreceber.DB", "tbreceber.DB" };
    for (int i = 0; i < 4; ++i) {
        m_tables[i] = new Table(db, QString::fromLatin1(tables[i]), this);
        m_tables[i]->setIndexName(i < 2 ? QStringLiteral("Bydataven") : QStringLiteral("BydataVenc"));
        m_tables[i]->setFilter(i % 2 == 0 ? duebills::dueToday(today) : duebills::overdue(today));
        m_tables[i]->open();
    }
    struct PageText {
        const char* tab;
        const char* header;
        const char* overdueTab;
        const char* dueColumn;
        const char* overdueColumn;
        const char* nameColumn;
    };
    // Payables texts come first so that the text index matches the Page enum and the tab index.
    const PageText texts[2] = {
        { "Contas á Pagar", " Contas a Pagar Vencendo Hoje", "Contas a Pagar Vencidas", "Vencimento", "Venceu Dia", "Nome (Credor)" },
        { "Contas a Receber", "  Contas a Receber Vencendo Hoje", "Contas a Receber Vencidas", "Vencimento", "Vencimento",
            "Nome(Credor)" },
    };
    for (int page = 0; page < 2; ++page) {
        const PageText& t = texts[page];
        auto* w = new QWidget;
        auto* l = new QVBoxLayout(w);
        auto* header = new QLabel(QString::fromUtf8(t.header));
        QFont hf = header->font();
        hf.setBold(true);
        hf.setPointSizeF(hf.pointSizeF() * 1.2);
        header->setFont(hf);
        l->addWidget(header);
        // Builds the grid for one list and also creates that list's total label, which the caller
        // places; both go into the arrays at the list index.
        auto grid = [&](int list, const char* dateTitle, const char* nameTitle) {
            auto* view = new QTableView;
            auto* model = new TableModel(*m_tables[list],
                { { QStringLiteral("DataVencimento"), QString::fromUtf8(dateTitle), {}, 110, {} },
                    { QStringLiteral("Nome"), QString::fromUtf8(nameTitle), {}, 260, {} },
                    { QStringLiteral("Fantasia"), QStringLiteral("Referência"), {}, 220, {} },
                    { QStringLiteral("Valordocumento"), QStringLiteral("Valor Documento"), QStringLiteral("###,##0.00"), 130, {} } },
                view);
            model->attach(view);
            view->horizontalHeader()->setStretchLastSection(true);
            m_grids[list] = view;
            m_totalLabels[list] = new QLabel;
            m_totalLabels[list]->setAlignment(Qt::AlignRight);
            QFont tf = m_totalLabels[list]->font();
            tf.setBold(true);
            m_totalLabels[list]->setFont(tf);
            return view;
        };
        // page * 2 is the page's due-today list and page * 2 + 1 its overdue list; the receivables
        // page (1) uses lists 2 and 3.
        l->addWidget(grid(page * 2, t.dueColumn, t.nameColumn), 1);
        l->addWidget(m_totalLabels[page * 2]);
        auto* sub = new QTabWidget;
        auto* overduePage = new QWidget;
        auto* ol = new QVBoxLayout(overduePage);
        ol->addWidget(grid(page * 2 + 1, t.overdueColumn, t.nameColumn), 1);
        ol->addWidget(m_totalLabels[page * 2 + 1]);
        sub->addTab(overduePage, QString::fromUtf8(t.overdueTab));
        l->addWidget(sub, 1);
        auto* bottom = new QHBoxLayout;
        m_closing[page] = new QLabel(QStringLiteral("Fechando Aviso ..."));
        m_bars[page] = new QProgressBar;
        // With ticksToClose = 5 and tickMs = 2500 the alert closes itself after five ticks, 12.5
        // seconds.
        m_bars[page]->setRange(0, ticksToClose);
        m_bars[page]->setTextVisible(false);
        m_bars[page]->setMaximumWidth(220);
        m_cancel[page] = new QPushButton(QStringLiteral("Cancelar"));
        m_close[page] = new QPushButton(QStringLiteral("Fechar"));
        bottom->addWidget(m_closing[page]);
        bottom->addWidget(m_bars[page]);
        bottom->addWidget(m_cancel[page]);
        bottom->addStretch();
        bottom->addWidget(m_close[page]);
        l->addLayout(bottom);
        m_pages->addTab(w, QString::fromUtf8(t.tab));
        // Cancel only stops and hides the countdown; the alert stays open.
        connect(m_cancel[page], &QPushButton::clicked, this, &AlertPanel::stopCountdown);
        // Fechar closes at once, stopping a countdown that may still be running.
        connect(m_close[page], &QPushButton::clicked, this, [this] {
            m_timer->stop();
            Q_EMIT closed();
        });
    }
    // Any tab change rereads all four tables, not just the ones on the new tab.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] {
        for (Table* t : m_tables)
            t->refresh();
    });
    m_timer->setInterval(tickMs);
    connect(m_timer, &QTimer::timeout, this, &AlertPanel::tick);
    // The countdown controls stay hidden until showPage asks for a countdown.
    setCountdownVisible(false);
}

void AlertPanel::recompute()
{
    // Totals are stored at the list index, so payablesToday reads list 0 and receivablesOverdue
    // list 3.
    for (int i = 0; i < 4; ++i) {
        m_tables[i]->refresh();
        m_totals[i] = duebills::total(*m_tables[i]);
        m_totalLabels[i]->setText(duebills::caption(m_totals[i]));
    }
}

void AlertPanel::reopen()
{
    for (Table* t : m_tables)
        t->open();
}

void AlertPanel::showPage(Page page, bool countdown)
{
    // Page is used directly as the tab index, which the texts order above keeps true.
    m_pages->setCurrentIndex(page);
    m_bars[Receivables]->setValue(0);
    m_bars[Payables]->setValue(1); // the payables bar runs one step ahead
    setCountdownVisible(countdown);
    // Starting the timer also restarts its interval, so the first tick comes a full tickMs after
    // the page is shown.
    if (countdown)
        m_timer->start();
    else
        m_timer->stop();
}

void AlertPanel::tick()
{
    // The payables bar starts at 1 and is clamped at ticksToClose, so it fills one tick earlier;
    // only the receivables bar decides when to close. After four ticks the bars show 5 and 4, and
    // the fifth tick closes the alert.
    m_bars[Payables]->setValue(std::min(ticksToClose, m_bars[Payables]->value() + 1));
    m_bars[Receivables]->setValue(m_bars[Receivables]->value() + 1);
    if (m_bars[Receivables]->value() >= ticksToClose) {
        m_timer->stop();
        setCountdownVisible(false);
        Q_EMIT closed();
    }
}

void AlertPanel::stopCountdown()
{
    m_timer->stop();
    setCountdownVisible(false);
}

bool AlertPanel::countingDown() const { return m_timer->isActive(); }

int AlertPanel::currentPage() const { return m_pages->currentIndex(); }

void AlertPanel::setCountdownVisible(bool visible)
{
    // Only the closing label, bar and Cancel button are hidden; Fechar stays visible on both
    // pages.
    for (int page = 0; page < 2; ++page) {
        m_closing[page]->setVisible(visible);
        m_bars[page]->setVisible(visible);
        m_cancel[page]->setVisible(visible);
    }
}

// --- Logo ------------------------------------------------------------------------------------

LogoPanel::LogoPanel(Table& logo, QWidget* parent)
    : QWidget(parent)
    , m_logo(logo)
{
    auto* outer = new QVBoxLayout(this);
    outer->addStretch();
    auto* box = new QGroupBox(QStringLiteral("Logo Marca"));
    box->setMaximumWidth(720);
    auto* l = new QGridLayout(box);
    m_path = new QLineEdit;
    FieldLink::bind(m_path, logo, QStringLiteral("LogoCaminho"), { FieldLink::Case::Normal, {}, {}, true });
    m_change = new QPushButton(QStringLiteral("Alterar Logo Marca"));
    m_save = new QPushButton(QStringLiteral("Salvar e Fechar"));
    m_default = new QPushButton(QStringLiteral("Deixar Padrão"));
    m_close = new QPushButton(QStringLiteral("X"));
    m_close->setMaximumWidth(40);
    l->addWidget(m_path, 0, 0, 1, 3);
    l->addWidget(m_close, 0, 3);
    l->addWidget(m_change, 1, 0);
    l->addWidget(m_save, 1, 1);
    l->addWidget(m_default, 1, 2);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(box);
    row->addStretch();
    outer->addLayout(row);
    outer->addStretch();

    connect(m_change, &QPushButton::clicked, this, [this] {
        // The file dialog opens in the folder of the stored logo path.
        const QString file = Prompt::instance().openFile(QStringLiteral("Logo Marca"), QFileInfo(m_logo.text(QStringLiteral("LogoCaminho"))).path(),
            pictureFileFilter());
        if (file.isEmpty())
            return; // cancelled: the logo stays as it was
        // The row must enter edit mode and accept the absolute path, or nothing is emitted and the
        // picture is not changed.
        if (!m_logo.edit() || !m_logo.setValue(QStringLiteral("LogoCaminho"), QFileInfo(file).absoluteFilePath()))
            return;
        // The owner can show the chosen picture at once, while the row stays unsaved until Salvar
        // e Fechar posts it.
        Q_EMIT pictureChosen(QFileInfo(file).absoluteFilePath());
    });
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Saving is refused unless the row is being edited or inserted.
        if (m_logo.state() != Table::State::Edit && m_logo.state() != Table::State::Insert) {
            Prompt::instance().show(QStringLiteral("Não esta em modo de edição!"));
            return;
        }
        // The panel is asked to hide before the post; the post's result is not checked here.
        Q_EMIT hideRequested();
        m_logo.post();
    });
    connect(m_default, &QPushButton::clicked, this, [this] {
        // Clearing the path to null and posting stores no logo; the message asks for a restart to
        // show the built-in picture again.
        m_logo.setValue(QStringLiteral("LogoCaminho"), QVariant());
        Q_EMIT hideRequested();
        m_logo.post();
        Prompt::instance().show(QStringLiteral("Reinicie o programa para validar o comando!"));
    });
    connect(m_close, &QPushButton::clicked, this, [this] {
        // While the row is in Edit state the panel will not hide, so a chosen path has to be saved
        // first.
        if (m_logo.state() == Table::State::Edit) {
            Prompt::instance().show(QStringLiteral("Salve para sair!  clique em salvar e fechar"));
            return;
        }
        Q_EMIT hideRequested();
    });
}

// --- Permissions -----------------------------------------------------------------------------

PermissionsPanel::PermissionsPanel(Table& flags, QWidget* parent)
    : QWidget(parent)
    , m_flags(flags)
{
    auto* outer = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Permissões dos Usuários Personalizados"));
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);
    outer->addWidget(title);
    auto* groups = new QHBoxLayout;
    struct Item {
        int flag;
        const char* caption;
    };
    // The on-screen order is not the flag order: flag 6 is listed before flag 5.
    const Item view[] = { { 1, "Botão Relatórios" }, { 2, "Botão Fornecedores" }, { 3, "Menu Administrativo" },
        { 4, "Menu Controle de Acesso" }, { 6, "Menu Empresa" }, { 5, "Menu Configurações" }, { 7, "Menu Produtos" },
        { 18, "Menu Contas / Aviso" } };
    const Item allow[] = { { 8, "Cadastrar / Alterar Funcionários" }, { 9, "Cadastrar / Alterar Fornecedores" },
        { 10, "Cadastro de Categorias" }, { 11, "Alterar Senha de Acesso" }, { 14, "Cadastro de Cargo / Função" },
        { 15, "Menu Ferramentas Sistema" }, { 16, "Menu Backup" }, { 17, "Ordem de Serviço" } };
    auto group = [&](const QString& caption, const Item* items, int count) {
        auto* box = new QGroupBox(caption);
        auto* l = new QVBoxLayout(box);
        for (int i = 0; i < count; ++i) {
            auto* check = new QCheckBox(QString::fromUtf8(items[i].caption));
            // The field name is the flag number zero-padded to two digits, 3 becoming "03" and 18
            // "18"; a checked box writes "True", an unchecked one "False".
            FieldLink::bind(check, m_flags, QStringLiteral("%1").arg(items[i].flag, 2, 10, QLatin1Char('0')), QStringLiteral("True"),
                QStringLiteral("False"));
            // These pairs are what box() searches, by flag number rather than by position.
            m_boxes.append({ items[i].flag, check });
            l->addWidget(check);
        }
        l->addStretch();
        groups->addWidget(box);
    };
    // The counts passed here must match the array lengths, eight in each.
    group(QStringLiteral("Vizualizar : "), view, 8);
    group(QStringLiteral("Cadastro Permitir:"), allow, 8);
    groups->addStretch();
    outer->addLayout(groups);
    auto* buttons = new QHBoxLayout;
    m_save = new QPushButton(QStringLiteral("Salvar / Testar"));
    m_exit = new QPushButton(QStringLiteral("Sair"));
    buttons->addWidget(m_save);
    buttons->addWidget(m_exit);
    buttons->addStretch();
    outer->addLayout(buttons);
    outer->addStretch();
    connect(m_save, &QPushButton::clicked, this, [this] {
        // saved is emitted only when the post succeeds, so a failed post leaves the panel open
        // with its edits.
        if (m_flags.post())
            Q_EMIT saved();
    });
    connect(m_exit, &QPushButton::clicked, this, [this] {
        m_flags.cancel(); // what was not saved is not stored
        Q_EMIT exitRequested();
    });
}

QCheckBox* PermissionsPanel::box(int flag) const
{
    // A linear search; a flag with no box, such as 12 or 13, gives nullptr.
    for (const auto& [f, b] : m_boxes)
        if (f == flag)
            return b;
    return nullptr;
}

// --- The area the panels are shown in ----------------------------------------------------------

PanelHost::PanelHost(PictureView* picture, QWidget* parent)
    : QWidget(parent)
    , m_picture(picture)
{
    // Reparenting makes the picture a child created before any frame, so later frames stack above
    // it.
    picture->setParent(this);
}

void PanelHost::addPanel(QWidget* panel, QSizeF share, bool covers)
{
    // The frame gives a panel over the picture an edge and its own background.
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("overlayFrame"));
    // A covering panel gets no frame edge and no margins; any other panel gets a raised edge and 8
    // px margins.
    frame->setFrameShape(covers ? QFrame::NoFrame : QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setAutoFillBackground(true);
    auto* l = new QVBoxLayout(frame);
    l->setContentsMargins(covers ? 0 : 8, covers ? 0 : 8, covers ? 0 : 8, covers ? 0 : 8);
    l->addWidget(panel);
    // Every frame starts hidden; showPanel decides which one appears.
    frame->hide();
    m_overlays.append({ panel, frame, share, covers });
}

void PanelHost::showPanel(QWidget* panel)
{
    // A null panel or one never added leaves m_current at -1, hiding every frame and showing the
    // picture alone.
    m_current = -1;
    for (int i = 0; i < m_overlays.size(); ++i) {
        const bool shown = m_overlays[i].panel == panel;
        if (shown)
            m_current = i;
        m_overlays[i].frame->setVisible(shown);
    }
    // The picture is hidden only while the current overlay covers the whole area.
    m_picture->setVisible(m_current < 0 || !m_overlays[m_current].covers);
    place();
    if (m_current >= 0)
        m_overlays[m_current].frame->raise();
}

QWidget* PanelHost::current() const { return m_current < 0 ? m_picture : m_overlays[m_current].panel; }

void PanelHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Children are positioned by hand rather than by a layout, so every resize has to place them
    // again.
    place();
}

void PanelHost::place()
{
    // The picture always fills the host, even while a covering panel hides it.
    m_picture->setGeometry(rect());
    if (m_current < 0)
        return;
    const Overlay& o = m_overlays[m_current];
    if (o.covers) {
        o.frame->setGeometry(rect());
        return;
    }
    // A non-covering panel is centred in the host inset by 16 px on each side.
    const QRect room = rect().adjusted(16, 16, -16, -16);
    QSize size = o.frame->sizeHint();
    if (o.share.width() > 0)
        size.setWidth(std::max(size.width(), int(room.width() * o.share.width())));
    if (o.share.height() > 0)
        size.setHeight(std::max(size.height(), int(room.height() * o.share.height())));
    // The size is capped at the room but kept at least at the frame's minimum hint, which is also
    // capped at the room. For a 1000x700 host, share (0.6, 0) and a 400x300 hint, the room is
    // 968x668 and the frame becomes 580x300, centred at (500, 350).
    size = size.boundedTo(room.size()).expandedTo(o.frame->minimumSizeHint().boundedTo(room.size()));
    QRect r(QPoint(0, 0), size);
    r.moveCenter(room.center());
    o.frame->setGeometry(r);
}

