/*
 * Shows the closing count of one till session. The constructor builds the fixed frame and calls
 * load. load reads till::closing for the session key and rebuilds a grid with one row per payment
 * form: its expected amount, a box for the counted amount, and the difference. Every edit of a
 * counted box runs recompute, which refreshes the row differences and the total row. confirmar
 * checks each typed amount, asks the operator to confirm and passes the lines to
 * till::closeSession, then reloads so the dialog shows what was stored. F11, Ctrl+A, Ctrl+P and
 * Enter are caught both inside the boxes, through eventFilter, and on the window itself.
 */
#include "counter/TillCloseDialog.h"

#include "counter/TillReports.h"
#include "data/Database.h"
#include "devices/CouponPrinter.h"
#include "platform/Clock.h"
#include "platform/Formats.h"
#include "platform/Prompt.h"
#include "printing/ReportPreview.h"
#include "registries/Company.h"
#include "widgets/TRealEdit.h"
#include "widgets/UpperCaseBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace counter {

namespace {

    // Two decimals with thousands grouping; used for every amount cell, the total row and the
    // drawer line.
    QString money(double v) { return fmt::formatFloat(QStringLiteral("###,##0.00"), v); }

    QString when(const QDateTime& at) { return fmt::date(at.date()) + u' ' + fmt::time(at.time(), false); }

    // Right-aligned cell for the grid; bold is used only for the total row.
    QLabel* amountLabel(const QString& text, QWidget* parent, bool bold = false)
    {
        auto* l = new QLabel(text, parent);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (bold)
            l->setStyleSheet(QStringLiteral("font-weight: bold;"));
        return l;
    }

} // namespace

TillCloseDialog::TillCloseDialog(Database& db, qint64 sessionKey, const QString& closedBy, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_key(sessionKey)
    , m_closedBy(closedBy)
{
    setObjectName(QStringLiteral("TillCloseDialog"));
    setWindowTitle(QStringLiteral("Fechar Caixa"));
    auto* layout = new QVBoxLayout(this);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("estado"));
    QFont f = m_state->font();
    f.setPointSize(f.pointSize() + 2);
    f.setBold(true);
    m_state->setFont(f);
    m_state->setWordWrap(true);
    layout->addWidget(m_state);
    m_parts = new QLabel(this);
    m_parts->setObjectName(QStringLiteral("gaveta"));
    layout->addWidget(m_parts);
    m_gridHost = new QWidget(this);
    m_grid = new QGridLayout(m_gridHost);
    layout->addWidget(m_gridHost);
    auto* remarkRow = new QHBoxLayout;
    remarkRow->addWidget(new QLabel(QStringLiteral("Observação:"), this));
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(QStringLiteral("obs"));
    // The remark is cut at 255 characters as it is typed.
    m_remark->setMaxLength(255);
    keepUpperCase(m_remark);
    // Filtered so that Enter in the remark confirms the closing (see eventFilter).
    m_remark->installEventFilter(this);
    remarkRow->addWidget(m_remark, 1);
    layout->addLayout(remarkRow);

    auto button = [this](const QString& text) {
        auto* b = new QPushButton(text, this);
        // With auto-default off, a focused button does not become the default, so Enter reaches
        // eventFilter's routing instead of pressing a button.
        b->setAutoDefault(false);
        return b;
    };
    m_confirm = button(QStringLiteral("&Confirmar Fechamento (F11)"));
    m_printA4 = button(QStringLiteral("Imprimir &A4 (Ctrl+A)"));
    m_printCoupon = button(QStringLiteral("Imprimir Cu&pom (Ctrl+P)"));
    auto* leave = button(QStringLiteral("&Sair"));
    connect(m_confirm, &QPushButton::clicked, this, &TillCloseDialog::confirmar);
    connect(m_printA4, &QPushButton::clicked, this, &TillCloseDialog::imprimirA4);
    connect(m_printCoupon, &QPushButton::clicked, this, &TillCloseDialog::imprimirCupom);
    connect(leave, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_confirm);
    buttons->addStretch();
    buttons->addWidget(m_printA4);
    buttons->addWidget(m_printCoupon);
    buttons->addWidget(leave);
    layout->addLayout(buttons);
    // Must come after every widget above exists, because load writes to m_state, m_parts, m_remark
    // and all three command buttons.
    load();
    // The height is taken after load, so it fits the number of form rows just built.
    resize(620, sizeHint().height());
}

QStringList TillCloseDialog::forms() const { return m_forms; }

// For an unknown form, value() yields a default Row, so the result is null.
TRealEdit* TillCloseDialog::countedBox(const QString& forma) const { return m_rows.value(forma).counted; }

QString TillCloseDialog::expectedText(const QString& forma) const
{
    // Null for an unknown form, which gives an empty string.
    const QLabel* l = m_rows.value(forma).expected;
    return l ? l->text() : QString();
}

QString TillCloseDialog::differenceText(const QString& forma) const
{
    const QLabel* l = m_rows.value(forma).difference;
    return l ? l->text() : QString();
}

QString TillCloseDialog::totalDifferenceText() const
{
    // m_totalDifference stays null until a load succeeds, for example when the first read of the
    // session failed.
    return m_totalDifference ? m_totalDifference->text() : QString();
}

QString TillCloseDialog::stateText() const { return m_state->text(); }

void TillCloseDialog::load()
{
    const till::Closing c = till::closing(m_db, m_key);
    // On failure the error replaces the header and all commands are disabled. The grid keeps
    // whatever it held before: nothing on the first call, or the previous rows on a reload.
    if (!c.ok()) {
        m_state->setText(c.error);
        m_confirm->setEnabled(false);
        m_printA4->setEnabled(false);
        m_printCoupon->setEnabled(false);
        return;
    }
    const till::Session& s = c.session;
    m_closed = s.closed;
    // Text typed into each counted box, keyed by form, so a reload while the session is still open
    // keeps the operator's counts.
    QMap<QString, QString> kept;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        kept.insert(it.key(), it->counted->text());

    // The grid is made again: a form may have come in with a sale since it was shown.
    // Later, not now: the box a key was typed in may be the one whose event is being handled.
    QLayoutItem* item;
    // takeAt(0) empties the grid one item at a time. Each widget is hidden and cut off from this
    // dialog's filter and slots, so a box awaiting deferred deletion cannot call recompute or
    // eventFilter again.
    while ((item = m_grid->takeAt(0))) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->removeEventFilter(this);
            w->disconnect(this);
            w->deleteLater();
        }
        delete item;
    }
    m_rows.clear();
    m_forms.clear();
    const QStringList heads = { QStringLiteral("Forma de Pagamento"), QStringLiteral("Esperado"),
        QStringLiteral("Contado"), QStringLiteral("Diferença") };
    // Row 0 holds the headings; only the form-name column is left-aligned.
    for (int c = 0; c < heads.size(); ++c) {
        auto* h = new QLabel(heads[c], m_gridHost);
        h->setStyleSheet(QStringLiteral("font-weight: bold;"));
        h->setAlignment(c == 0 ? Qt::AlignLeft : Qt::AlignRight);
        m_grid->addWidget(h, 0, c);
    }
    int r = 1;
    TRealEdit* previous = nullptr;
    // m_forms keeps the order of c.lines for display, tab order and Enter navigation, because
    // m_rows, being a QMap, is ordered by form name.
    for (const till::FormLine& line : c.lines) {
        Row row;
        row.esperado = line.esperado;
        row.expected = amountLabel(money(line.esperado), m_gridHost);
        row.counted = new TRealEdit(m_gridHost);
        // eventFilter strips this prefix from the object name to find which row a key came from.
        row.counted->setObjectName(QStringLiteral("contado_") + line.forma);
        row.counted->setFormatReal(TRealEdit::fNumero);
        // A closed session shows the stored count. An open one restores the text typed before the
        // reload, or else starts empty.
        if (m_closed)
            row.counted->setValue(line.contado);
        else if (kept.contains(line.forma))
            row.counted->setText(kept.value(line.forma));
        row.counted->setReadOnly(m_closed);
        row.counted->installEventFilter(this);
        // Each keystroke in a count updates that row's difference and the totals.
        connect(row.counted, &QLineEdit::textChanged, this, &TillCloseDialog::recompute);
        row.difference = amountLabel(QString(), m_gridHost);
        m_grid->addWidget(new QLabel(line.forma, m_gridHost), r, 0);
        m_grid->addWidget(row.expected, r, 1);
        m_grid->addWidget(row.counted, r, 2);
        m_grid->addWidget(row.difference, r, 3);
        // Tab follows the counted boxes from top to bottom.
        if (previous)
            setTabOrder(previous, row.counted);
        previous = row.counted;
        m_rows.insert(line.forma, row);
        m_forms << line.forma;
        ++r;
    }
    // The total row goes just below the last form, at row count of forms plus one.
    m_grid->addWidget(new QLabel(QStringLiteral("TOTAL"), m_gridHost), r, 0);
    m_totalExpected = amountLabel(QString(), m_gridHost, true);
    m_totalCounted = amountLabel(QString(), m_gridHost, true);
    m_totalDifference = amountLabel(QString(), m_gridHost, true);
    m_totalDifference->setObjectName(QStringLiteral("diferencaTotal"));
    m_grid->addWidget(m_totalExpected, r, 1);
    m_grid->addWidget(m_totalCounted, r, 2);
    m_grid->addWidget(m_totalDifference, r, 3);

    QString head
        = QStringLiteral("Caixa Nº %1 - Operador(a): %2 - Computador: %3 - Aberto em %4")
              .arg(fmt::formatFloat(QStringLiteral("0000"), double(s.key)), s.operador, s.computador, when(s.openedAt));
    if (m_closed)
        head += QStringLiteral("\nCAIXA FECHADO EM %1 POR %2").arg(when(s.closedAt), s.closedBy);
    m_state->setText(head);
    m_parts->setText(QStringLiteral("Dinheiro na gaveta: troco inicial %1 + vendas %2 + suprimentos %3 - sangrias %4")
                         .arg(money(s.troco), money(c.cashSales), money(c.topUps), money(c.withdrawals)));
    // The stored remark is shown only once closed. While open, m_remark is never rebuilt, so a
    // typed remark survives reloads.
    if (m_closed)
        m_remark->setText(s.obs);
    m_remark->setReadOnly(m_closed);
    // Confirming is possible only while open; printing only once closed.
    m_confirm->setEnabled(!m_closed);
    m_printA4->setEnabled(m_closed);
    m_printCoupon->setEnabled(m_closed);
    // Runs after the total labels exist, so the totals are filled on this pass.
    recompute();
    // When open, the first count is selected so the operator can type over it straight away.
    if (!m_forms.isEmpty() && !m_closed) {
        TRealEdit* first = m_rows.value(m_forms.first()).counted;
        first->setFocus(Qt::OtherFocusReason);
        first->selectAll();
    }
}

void TillCloseDialog::recompute()
{
    double esperado = 0, contado = 0;
    for (const QString& forma : m_forms) {
        const Row& row = m_rows[forma];
        esperado += row.esperado;
        contado += row.counted->value();
        row.difference->setText(money(row.counted->value() - row.esperado));
    }
    // Skipped until the first successful load has created the total row.
    if (m_totalExpected) {
        m_totalExpected->setText(money(esperado));
        m_totalCounted->setText(money(contado));
        m_totalDifference->setText(money(contado - esperado));
    }
}

// Builds the lines handed to closeSession, using the same amount parsing that confirmar validated.
QList<till::FormLine> TillCloseDialog::typed() const
{
    QList<till::FormLine> out;
    for (const QString& forma : m_forms) {
        const Row& row = m_rows[forma];
        out << till::FormLine { forma, row.esperado, till::readAmount(row.counted->text(), true).value };
    }
    return out;
}

void TillCloseDialog::confirmar()
{
    // F11 still reaches here after closing, so this guard keeps a closed session from being
    // resubmitted.
    if (m_closed)
        return;
    // Boxes are checked in display order. The first invalid one gets a warning naming its form,
    // plus focus, and nothing is saved.
    for (const QString& forma : m_forms) {
        TRealEdit* box = m_rows[forma].counted;
        const till::Amount a = till::readAmount(box->text(), true);
        if (!a.ok()) {
            Prompt::instance().warning(forma + QStringLiteral(": ") + a.error, windowTitle());
            box->setFocus(Qt::OtherFocusReason);
            box->selectAll();
            return;
        }
    }
    const QList<till::FormLine> lines = typed();
    double difference = 0;
    for (const till::FormLine& l : lines)
        difference += l.diferenca();
    // The difference is compared in whole cents. A sum of 0.004 rounds to 0 and gets the plain
    // question; 0.01 gets the question that states the amount.
    const QString question = std::llround(difference * 100) == 0
        ? QStringLiteral("Confirma o fechamento do caixa?")
        : QStringLiteral("O caixa fecha com diferença de %1. Confirma o fechamento?").arg(fmt::currency(difference));
    if (!Prompt::instance().confirm(question))
        return;
    const till::CloseResult result
        = till::closeSession(m_db, m_key, lines, m_closedBy, m_remark->text(), Clock::instance().now());
    switch (result.status) {
    case till::CloseStatus::Closed:
        // The reload shows the closed state and enables printing, and A4 is offered first.
        load();
        m_printA4->setFocus(Qt::OtherFocusReason);
        return;
    case till::CloseStatus::AlreadyClosed:
        Prompt::instance().warning(result.message, windowTitle());
        // The reload re-reads the figures. Typed counts stay with their forms while the session is
        // still open.
        load(); // what the other computer stored
        return;
    case till::CloseStatus::Changed:
        Prompt::instance().warning(result.message, windowTitle());
        load();
        return;
    case till::CloseStatus::Failed:
        // No reload here, so the typed counts and remark stay for another attempt.
        Prompt::instance().error(result.message, windowTitle());
        return;
    }
}

void TillCloseDialog::imprimirA4()
{
    if (!m_closed)
        return;
    // The closing is read again rather than taken from the grid, so the report shows what the
    // database holds.
    const till::Closing c = till::closing(m_db, m_key);
    if (!c.ok()) {
        Prompt::instance().error(c.error, windowTitle());
        return;
    }
    printing::ReportPreview::exec(till::closingReport(c, company::read(m_db), Clock::instance().now()), this);
}

void TillCloseDialog::imprimirCupom()
{
    if (!m_closed)
        return;
    const till::Closing c = till::closing(m_db, m_key);
    if (!c.ok()) {
        Prompt::instance().error(c.error, windowTitle());
        return;
    }
    // The company header is read once, before printing starts. The callback builds the coupon for
    // whichever printer couponprinter::print supplies.
    const coupon::Company header = couponprinter::companyHeader(m_db);
    couponprinter::print(m_db, this, [&](const coupon::Printer& printer) {
        return till::closingCoupon(header, c, printer, Clock::instance().now());
    });
}

bool TillCloseDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* press = static_cast<QKeyEvent*>(event);
        const int key = press->key();
        // The window's keys work in the boxes too (a box would take Ctrl+A as "select all").
        if (windowKey(press))
            return true;
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter goes down the counted amounts to the remark, and from the remark confirms.
            if (watched == m_remark) {
                confirmar();
                return true;
            }
            // Maps the box back to its form by its "contado_" object name. A watched object that
            // is not a counted box gives -1 and falls through.
            const int at = m_forms.indexOf(watched->objectName().mid(QStringLiteral("contado_").size()));
            if (at >= 0) {
                // After the last form, Enter moves to the remark.
                QLineEdit* next = at + 1 < m_forms.size() ? m_rows[m_forms[at + 1]].counted : m_remark;
                next->setFocus(Qt::OtherFocusReason);
                next->selectAll();
                return true;
            }
        }
    }
    // All other events, and Enter in other widgets, get the default handling.
    return QDialog::eventFilter(watched, event);
}

bool TillCloseDialog::windowKey(QKeyEvent* event)
{
    // F11 acts whatever the modifiers. Ctrl+A and Ctrl+P need Ctrl held, and other modifiers may
    // be held with it.
    if (event->key() == Qt::Key_F11) {
        confirmar();
        return true;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->key() == Qt::Key_A) {
            imprimirA4();
            return true;
        }
        if (event->key() == Qt::Key_P) {
            imprimirCupom();
            return true;
        }
    }
    return false;
}

void TillCloseDialog::keyPressEvent(QKeyEvent* event)
{
    // Covers keys pressed while focus is outside the filtered boxes, such as on a button. Anything
    // else, Esc included, goes to QDialog.
    if (!windowKey(event))
        QDialog::keyPressEvent(event);
}

} // namespace counter
