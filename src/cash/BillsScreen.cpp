/*
 * Runs a dialog over one table of bills, with a record page showing the list, filters, status and
 * the bills due on the reminder day, and a search page. It opens two Table objects on the same
 * table name: m_table holds the records being listed and edited, and m_reminder is filtered to
 * bills due on m_reminderDay. The commands (novo, gravar, the filters, imprimir) first try to save
 * a pending edit and stop if that fails, then recompute the totals. An application-wide event
 * filter installed at the end of build() turns clicks on captions and keys into those commands.
 */
#include "cash/BillsScreen.h"

#include "data/Database.h"
#include "data/Query.h"
#include "data/Table.h"
#include "platform/Clock.h"
#include "platform/EntryLists.h"
#include "platform/Formats.h"
#include "platform/Prompt.h"
#include "printing/ReportPreview.h"
#include "widgets/Captioned.h"
#include "widgets/FieldLink.h"
#include "widgets/PopupComboBox.h"
#include "widgets/RecordBar.h"
#include "widgets/TableModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>


// m_reminderDay is read from the clock only here, so the reminder, the overdue list and the search
// filters keep the day the screen was opened on.
BillsScreen::BillsScreen(Database& db, BillsProfile profile, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_profile(std::move(profile))
{
    setWindowTitle(m_profile.caption);
    setObjectName(m_profile.objectName);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    m_reminderDay = Clock::instance().today();

    bills::installRules();
    const QString tableName = bills::tableName(m_profile.book);
    m_table = new Table(db, tableName, this);
    m_table->setIndexName(m_profile.dueOrder);
    // A new bill keeps the number it was shown with unless someone else took it meanwhile.
    m_table->setNumberedField(QStringLiteral("Codigo"));
    // Two computers settling one bill: the second is told what happened, and gets no copy for the
    // next month, since its settle never took place.
    bills::watchSettling(*m_table);
    // A second cursor on the same table and index; build() limits it to the bills due on
    // m_reminderDay, and refreshReminder() re-reads it after saves, deletes and copies.
    m_reminder = new Table(db, tableName, this);
    m_reminder->setIndexName(m_profile.dueOrder);
}

// Undoes the application-wide filter installed at the end of build().
BillsScreen::~BillsScreen() { qApp->removeEventFilter(this); }

void BillsScreen::build()
{
    m_pages = new QTabWidget(this);
    // The record page scrolls rather than running off the bottom of a short screen (a laptop's 768
    // lines, or with the booklet panel and the calculator open together).
    m_scroller = new QScrollArea;
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    m_scroller->setWidget(buildRecordPage());
    // Adding the first tab emits currentChanged; pageChanged() returns early because m_building is
    // still true, so no filter runs before the tables are open.
    m_pages->addTab(m_scroller, m_profile.caption);
    m_pages->addTab(buildSearchPage(), m_profile.searchPage);
    addPages();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_pages);

    bindFields();
    m_table->open();
    // The filter is set before open(), so the reminder opens already limited to the reminder day.
    m_reminder->setFilter(bills::dueOn(m_reminderDay));
    m_reminder->open();
    m_reminderDate->setText(fmt::date(m_reminderDay));
    refreshReminder();
    // The list starts on the open bills, which also sets their caption and computes the total.
    applyListFilter(bills::ListFilter::Open);
    loadLists();

    connect(m_table, &Table::recordChanged, this, [this] {
        updateStatus();
        updateCount();
    });
    connect(m_table, &Table::rowsChanged, this, &BillsScreen::updateCount);
    connect(m_table, &Table::fieldChanged, this, [this](const QString& field) {
        if (field.compare(QLatin1String("DataPagamento"), Qt::CaseInsensitive) == 0)
            updateStatus();
    });
    connect(m_bar, &RecordBar::insertClicked, this, [this] { novo(true); });
    connect(m_bar, &RecordBar::postClicked, this, [this] { gravar(); });
    connect(m_bar, &RecordBar::cancelClicked, this, &BillsScreen::cancelar);
    connect(m_bar, &RecordBar::removeClicked, this, &BillsScreen::apagar);
    connect(m_pages, &QTabWidget::currentChanged, this, &BillsScreen::pageChanged);
    updateStatus();
    updateCount();
    // From here on, tab changes run the page hooks and window activation reloads the name lists.
    m_building = false;
    // The screen sees every key first, in one place.
    qApp->installEventFilter(this);
    // The scroller's minimum is set first; the resize to 1020 by 660 may then be cut down by
    // showEvent() when the screen is shorter.
    fitToScreen();
    resize(1020, 660);
}

void BillsScreen::showEvent(QShowEvent* event)
{
    // The pages are polished only now: their final minimum decides the scroller's height, and the
    // window opens no taller than the screen leaves it.
    fitToScreen();
    // The same 68 lines as in fitToScreen(). With 900 lines available, room is 832, and a
    // 1000-line window is resized to the larger of 832 and its minimum height.
    const int room = screen()->availableGeometry().height() - 68;
    if (height() > room)
        resize(width(), std::max(room, minimumSizeHint().height()));
    QDialog::showEvent(event);
}

void BillsScreen::fitToScreen()
{
    // As tall as the record page needs, within the screen less its window bar (30 lines) and a task
    // bar (38).
    const int room = screen()->availableGeometry().height() - 68;
    // Activating the layout brings the size hints up to date before they are read.
    if (layout())
        layout()->activate();
    // After the first call the scroller has a minimum of its own, so later calls measure against
    // the value set last time rather than the hint.
    const int scroller
        = m_scroller->minimumHeight() > 0 ? m_scroller->minimumHeight() : m_scroller->minimumSizeHint().height();
    const int around = minimumSizeHint().height() - scroller; // the tabs, margins and the other pages
    // Example: room 832, dialog minimum 700 with a scroller of 400 gives around = 300; a record
    // page wanting 650 gets min(650, 832 - 300) = 532.
    m_scroller->setMinimumHeight(std::max(0, std::min(m_recordPage->minimumSizeHint().height(), room - around)));
}

// Null when no box was stored under "Nome"; the cast relies on that box being a combo box.
QComboBox* BillsScreen::nameBox() const { return static_cast<QComboBox*>(m_boxes.value(QStringLiteral("Nome"))); }

QComboBox* BillsScreen::referenceBox() const
{
    return static_cast<QComboBox*>(m_boxes.value(QStringLiteral("Fantasia")));
}

// Null for a caption that has no registered button.
QPushButton* BillsScreen::button(const QString& caption) const { return m_buttons.value(caption); }

// --- Commands ---------------------------------------------------------------------------------

void BillsScreen::novo(bool clearFilter)
{
    Table& t = *m_table;
    // A pending edit is saved first; if it cannot be saved, no new bill is started.
    if (t.state() != Table::State::Browse && !gravar())
        return;
    if (clearFilter)
        applyListFilter(bills::ListFilter::All);
    // Numbering runs on the code index; if the table cannot switch to it, nothing is inserted.
    if (t.indexName().compare(QLatin1String("byCodigo"), Qt::CaseInsensitive) != 0
        && !t.setIndexName(QStringLiteral("byCodigo")))
        return;
    // The highest number of the whole table, whatever the list shows: a filter hiding the highest
    // bill would otherwise hand its number out again.
    const qint64 code = bills::nextDocument(m_db, m_profile.book);
    if (!t.insert())
        return;
    const QDate today = Clock::instance().today();
    t.setValue(QStringLiteral("Codigo"), code);
    // Both dates start at today, and the instalment is set only for profiles that number
    // instalments.
    if (m_profile.numbersInstalments)
        t.setValue(QStringLiteral("DocParcela"), 1);
    t.setValue(QStringLiteral("DataEmissao"), today);
    t.setValue(QStringLiteral("DataVencimento"), today);
    m_pages->setCurrentIndex(0);
    nameBox()->setFocus(Qt::OtherFocusReason);
}

// Returns false outside Edit and Insert, so callers that check the state first treat a browsing
// table as nothing to save.
bool BillsScreen::gravar()
{
    Table& t = *m_table;
    if (t.state() != Table::State::Edit && t.state() != Table::State::Insert)
        return false;
    if (!t.flushEditors())
        return false;
    // The name, reference, amount and due date are taken before post() for the next-month copy; a
    // null due date becomes an empty text, which nextMonthCopy() refuses with a message.
    const bills::Remembered remembered { nameBox()->currentText(), referenceBox()->currentText(),
        static_cast<QLineEdit*>(m_boxes[QStringLiteral("Valordocumento")])->text(),
        t.value(QStringLiteral("DataVencimento")).isNull()
            ? QString()
            : fmt::date(t.value(QStringLiteral("DataVencimento")).toDate()) };
    // Read before post(), so the copy is offered only for a bill saved as paid.
    const bool settled = !t.value(QStringLiteral("DataPagamento")).isNull();
    if (!t.post())
        return false;
    refreshReminder();
    Prompt::instance().information(QStringLiteral("Despesa Salva com sucesso!"));
    // Runs after the success message; gravar() returns true whether or not the copy is accepted or
    // stored.
    if (settled)
        nextMonthCopy(remembered);
    recomputeTotal();
    updateStatus();
    return true;
}

void BillsScreen::nextMonthCopy(const bills::Remembered& remembered)
{
    // Whitespace alone counts as blank.
    if (remembered.vencimento.trimmed().isEmpty()) {
        Prompt::instance().show(QStringLiteral("Data Vencimento em branco ou não cadastrada!"));
        return;
    }
    if (!Prompt::instance().confirm(QStringLiteral("Deseja Cadastrar Essa Conta para Mês Seguinte?")))
        return;
    // Stored before it is announced: the message never tells of a bill that is not there.
    const bills::CopyResult copy
        = bills::storeNextMonthCopy(m_db, m_profile.book, remembered, Clock::instance().today());
    if (!copy.error.isEmpty()) {
        Prompt::instance().error(copy.error);
        return;
    }
    // The copy is written through the database, not through m_table, so the table is re-read for
    // the new row to appear.
    m_table->refresh();
    Prompt::instance().information(
        QStringLiteral("Conta cadastrada com sucesso! Vencimento para: ") + fmt::date(copy.due) + QStringLiteral("!"));
    refreshReminder();
    // By default this brings the list back to the open bills, where the copy is shown.
    afterCopyStored();
}

void BillsScreen::cancelar()
{
    m_table->cancel();
    // After the cancel, each FieldLink is told to load again, so the boxes drop what was typed.
    for (FieldLink* l : std::as_const(m_links))
        l->load();
    recomputeTotal();
}

void BillsScreen::apagar()
{
    if (m_table->isEmpty())
        return;
    // The reminder and the total are recomputed even when the deletion is declined.
    if (Prompt::instance().confirm(QStringLiteral("Deseja apagar este cadastro? ")))
        m_table->remove();
    refreshReminder();
    recomputeTotal();
}

void BillsScreen::toggleStatus()
{
    Table& t = *m_table;
    if (t.isEmpty())
        return;
    // Unpaid: today's date is written and saved through gravar(), so the success message and the
    // next-month copy offer follow. Paid: the date is cleared and posted directly, with neither.
    if (t.value(QStringLiteral("DataPagamento")).isNull()) {
        if (!Prompt::instance().confirm(QStringLiteral("Deseja quitar essa conta? ")))
            return;
        // The editors are flushed before the date is written; if either step fails, nothing is
        // saved.
        if (!t.flushEditors() || !t.setValue(QStringLiteral("DataPagamento"), Clock::instance().today()))
            return;
        gravar();
    } else {
        if (!Prompt::instance().confirm(m_profile.undoQuestion))
            return;
        if (!t.flushEditors() || !t.setValue(QStringLiteral("DataPagamento"), QVariant()))
            return;
        t.post();
        refreshReminder();
        recomputeTotal();
    }
    updateStatus();
}

void BillsScreen::updateStatus()
{
    // An inactive or empty table counts as unpaid, and the button is disabled further down.
    const QVariant paid
        = m_table->isActive() && !m_table->isEmpty() ? m_table->value(QStringLiteral("DataPagamento")) : QVariant();
    if (paid.isNull()) {
        m_statusLabel->setText(QStringLiteral("Não Paga"));
        m_statusLabel->setToolTip({});
        m_statusButton->setText(QStringLiteral("Quitar Agora"));
    } else {
        const QString date = fmt::date(paid.toDate());
        // Both forms show the date; paidShowsDate picks one space between caption and date instead
        // of two.
        m_statusLabel->setText(m_profile.paidShowsDate ? m_profile.paidCaption + u' ' + date
                                                       : m_profile.paidCaption + QStringLiteral("  ") + date);
        m_statusLabel->setToolTip(QStringLiteral("Data do Pagamento!"));
        m_statusButton->setText(QStringLiteral("Desfazer Pag."));
    }
    m_statusButton->setEnabled(m_table->isActive() && !m_table->isEmpty());
}

void BillsScreen::updateCount() { m_count->setText(QString::number(m_table->recordCount())); }

// The same sum goes to the record page and the search page; it is also returned to callers.
double BillsScreen::recomputeTotal()
{
    const double sum = bills::total(*m_table);
    m_total->setText(bills::totalCaption(sum));
    m_searchTotal->setText(bills::totalCaption(sum));
    return sum;
}

void BillsScreen::refreshReminder()
{
    m_reminder->refresh();
    const double sum = bills::total(*m_reminder);
    m_reminderTotal->setText(bills::totalCaption(sum));
    // The hook gets the reminder's total, not the list's.
    afterTotal(sum);
}

void BillsScreen::setListCaption(const QString& text)
{
    m_listCaption->setText(text);
    m_listCaption->setVisible(!text.isEmpty());
}

QDate BillsScreen::typedDate(QLineEdit* box) const
{
    // A box whose text does not parse, an empty one included, yields an invalid date, which
    // callers test with isValid().
    const fmt::DateResult r = fmt::parseDate(box->displayText());
    return r.ok() ? r.value : QDate();
}

void BillsScreen::applyListFilter(bills::ListFilter which)
{
    // A bill being typed is saved first; when it cannot be, it stays as typed and the list as it was.
    if (m_table->state() != Table::State::Browse && m_table->isActive() && !gravar())
        return;
    // Showing all bills clears the range boxes, so the dates cannot narrow the filter.
    if (which == bills::ListFilter::All) {
        m_from->clear();
        m_to->clear();
    }
    const QDate from = typedDate(m_from), to = typedDate(m_to);
    // A range with either date invalid changes nothing, not even the caption.
    if (which == bills::ListFilter::Range && !(from.isValid() && to.isValid()))
        return;
    m_table->setFilter(bills::listFilter(which, from, to, m_reminderDay));
    switch (which) {
    case bills::ListFilter::Open:
        setListCaption(m_profile.openCaption);
        break;
    case bills::ListFilter::Settled:
        setListCaption(m_profile.settledCaption);
        break;
    case bills::ListFilter::All:
        setListCaption(m_profile.allCaption);
        break;
    case bills::ListFilter::Overdue:
        setListCaption(QStringLiteral("Vencidas"));
        break;
    case bills::ListFilter::Range:
        setListCaption(m_profile.rangeCaption);
        return; // the range leaves the total as it was
    }
    recomputeTotal();
}

void BillsScreen::applySearch(bills::SearchButton::Kind kind)
{
    using K = bills::SearchButton::Kind;
    QString name;
    const QList<bills::SearchButton> buttons = bills::searchButtons(m_profile.book);
    const auto it
        = std::find_if(buttons.begin(), buttons.end(), [kind](const bills::SearchButton& b) { return b.kind == kind; });
    // A prompt appears only for buttons that have one; Creditor is matched on "Nome" and the other
    // prompting kinds on "Fantasia", with the current record's value prefilled.
    if (it != buttons.end() && !it->prompt.isEmpty()) {
        const QString field = kind == K::Creditor ? QStringLiteral("Nome") : QStringLiteral("Fantasia");
        const QString current = m_table->isEmpty() ? QString() : m_table->text(field).trimmed();
        const std::optional<QString> typed = Prompt::instance().input(QStringLiteral("Filtrar"), it->prompt, current);
        // Cancelling the prompt leaves the filter and the date boxes as they were.
        if (!typed)
            return;
        name = *typed;
    }
    if (kind == K::All) {
        m_searchFrom->clear();
        m_searchTo->clear();
    }
    // If the pending edit cannot be saved, the search boxes may already be cleared but the filter
    // stays.
    if (m_table->state() != Table::State::Browse && !gravar())
        return;
    m_table->setFilter(
        bills::searchFilter(m_profile.book, kind, name, typedDate(m_searchFrom), typedDate(m_searchTo), m_reminderDay));
    recomputeTotal();
}

void BillsScreen::searchByCode()
{
    const std::optional<QString> typed = Prompt::instance().input(
        m_profile.locateCodeTitle, QStringLiteral("Digite aqui, o código a ser localizado:"), {});
    if (!typed)
        return;
    const fmt::NumberResult code = fmt::parseNumber(*typed);
    // Whole numbers only: 12 locates Codigo 12, while a value of 12.5 fails the floor test and
    // shows the not-found message without a lookup.
    const bool found = code.ok() && code.value == std::floor(code.value)
        && m_table->locate(QStringLiteral("Codigo"), qlonglong(code.value));
    if (!found)
        Prompt::instance().show(m_profile.codeNotFound);
}

void BillsScreen::searchByName()
{
    const std::optional<QString> typed = Prompt::instance().input(
        m_profile.locateNameTitle, QStringLiteral("Digite aqui, o nome a ser localizado:"), {});
    if (!typed)
        return;
    // Empty input is reported as not found without a lookup.
    if (typed->isEmpty() || !m_table->locate(QStringLiteral("Fantasia"), *typed))
        Prompt::instance().show(QStringLiteral("Nome não localizado !!!"));
}

void BillsScreen::locate(const QString& text)
{
    Table& t = *m_table;
    // Only while browsing, so typing in the locate box never moves away from a record being
    // edited.
    if (t.state() != Table::State::Browse)
        return;
    if (t.indexName().compare(QLatin1String("byfantasia"), Qt::CaseInsensitive) != 0
        && !t.setIndexName(QStringLiteral("byfantasia")))
        return;
    // The text is upper-cased before the nearest match on the "byfantasia" index.
    t.findNearest({ text.toUpper() });
}

void BillsScreen::showReminder(bool shown) { m_reminderPanel->setVisible(shown); }

void BillsScreen::loadLists()
{
    // The existence of the switch file decides whether the save buttons are shown and the lists
    // are loaded.
    const bool on = entrylists::exists(m_profile.listSwitch);
    // Receivables load the reference list before the name list and never touch m_nameSave.
    if (m_profile.book == bills::Book::Receivables) {
        m_referenceSave->setVisible(on);
        if (on) {
            setItemsKeepingText(referenceBox(), entrylists::read(m_profile.referenceList));
            setItemsKeepingText(nameBox(), entrylists::read(m_profile.nameList));
        }
        return;
    }
    m_referenceSave->setVisible(on);
    // m_nameSave exists only on screens that have a name-list button.
    if (m_nameSave)
        m_nameSave->setVisible(on);
    if (on) {
        setItemsKeepingText(nameBox(), entrylists::read(m_profile.nameList));
        setItemsKeepingText(referenceBox(), entrylists::read(m_profile.referenceList));
    }
}

namespace {

// Adds the box's text to a remembered-entry list after asking; a list that is not there yet starts
// empty and is written now.
void saveToList(QComboBox* box, const QString& file, const QString& alreadyListed)
{
    const QString text = box->currentText().trimmed();
    if (text.isEmpty())
        return;
    // Text equal to the selected item counts as already listed; text matching an item that is not
    // selected goes on to the prompt.
    if (box->currentIndex() >= 0 && box->itemText(box->currentIndex()) == text) {
        Prompt::instance().information(alreadyListed);
        return;
    }
    QStringList entries = entrylists::read(file);
    if (!Prompt::instance().confirm(
            QStringLiteral("Deseja salvar essa saída para inclusão posterior?"), QStringLiteral("Registro")))
        return;
    // The check ignores case, so "acme" is not added when "ACME" is listed, yet the file is still
    // written and the box reloaded.
    if (!entries.contains(text, Qt::CaseInsensitive))
        entries << text;
    if (!entrylists::write(file, entries)) {
        Prompt::instance().error(QStringLiteral("Não foi possível gravar a lista %1.").arg(file));
        return;
    }
    // The box is refilled from the file as written.
    setItemsKeepingText(box, entrylists::read(file));
}

} // namespace

void BillsScreen::saveReference()
{
    const bool on = entrylists::exists(m_profile.listSwitch);
    // In each branch that goes on to save, the button is disabled first, so a second click cannot
    // repeat the save; nothing here enables it again.
    if (m_profile.book == bills::Book::Receivables) {
        if (on)
            m_referenceSave->setEnabled(false);
        else
            Prompt::instance().show(QStringLiteral("Arquivo inexistente"));
    } else {
        // Without the switch file, payables hide both buttons and save nothing.
        if (!on) {
            m_referenceSave->hide();
            if (m_nameSave)
                m_nameSave->hide();
            return;
        }
        m_referenceSave->setEnabled(false);
    }
    saveToList(referenceBox(), m_profile.referenceList, m_profile.referenceAlreadyListed);
}

void BillsScreen::saveName()
{
    // Without a name button the screen keeps no name list.
    if (!m_nameSave)
        return;
    if (!entrylists::exists(m_profile.listSwitch)) {
        m_referenceSave->hide();
        m_nameSave->hide();
        return;
    }
    m_nameSave->setEnabled(false);
    saveToList(nameBox(), m_profile.nameList, m_profile.nameAlreadyListed);
}

void BillsScreen::preview(const printing::Report& report)
{
    // A previewer given through setPreviewer() takes the place of the preview dialog.
    if (m_previewer)
        m_previewer(report);
    else
        printing::ReportPreview::exec(report, this);
}

void BillsScreen::imprimir()
{
    // The pending edit is saved first so the report includes it; if the save fails, no report is
    // made.
    if (m_table->state() != Table::State::Browse && !gravar())
        return;
    preview(listReport());
}

// --- Hooks ------------------------------------------------------------------------------------

void BillsScreen::addFilterButtons(QGridLayout*) { }

void BillsScreen::addSearchButtons(QGridLayout*, int&, int&) { }

void BillsScreen::addRecordPanels(QVBoxLayout*) { }

void BillsScreen::searchPageEntered()
{
    // The search page turns off the Enter and Escape focus moves and starts from all bills.
    m_focusKeys = false;
    applySearch(bills::SearchButton::All);
}

void BillsScreen::recordPageEntered()
{
    // Coming back to the record page shows all bills, not only the open ones.
    m_focusKeys = true;
    applyListFilter(bills::ListFilter::All);
}

void BillsScreen::pageChanged(int page)
{
    // Tab changes during build() are ignored.
    if (m_building)
        return;
    if (m_pages->widget(page) == m_searchPage)
        searchPageEntered();
    else
        recordPageEntered();
}

// --- Events -----------------------------------------------------------------------------------

bool BillsScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Events of widgets in other windows pass through untouched.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return QDialog::eventFilter(watched, event);
    // Clicking these labels works like a button: the code and name labels open their lookups, and
    // the date labels put today into their box.
    if (event->type() == QEvent::MouseButtonRelease) {
        const QString name = watched->objectName();
        if (watched == m_codeLabel)
            searchByCode();
        else if (watched == m_nameLabel)
            searchByName();
        else if (watched == m_showReminder)
            showReminder(true);
        else if (name == QLatin1String("listFromLabel"))
            m_from->setText(fmt::date(Clock::instance().today()));
        else if (name == QLatin1String("listToLabel"))
            m_to->setText(fmt::date(Clock::instance().today()));
        else if (name == QLatin1String("searchFromLabel"))
            m_searchFrom->setText(fmt::date(Clock::instance().today()));
        else if (name == QLatin1String("searchToLabel"))
            m_searchTo->setText(fmt::date(Clock::instance().today()));
        else
            return QDialog::eventFilter(watched, event);
        return true;
    }
    // A key the focus widget ignores is passed on to its parents, which also go through this
    // filter; handling it only at the focus widget keeps it from acting twice.
    if (event->type() != QEvent::KeyPress || widget != QApplication::focusWidget())
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The subclass sees the key before the shared keys below.
    if (screenKey(key))
        return true;
    // Both Return and the keypad Enter count.
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    switch (key->key()) {
    case Qt::Key_Insert:
        // Insert keeps the current filter, unlike the insert button.
        novo(false);
        return true;
    case Qt::Key_PageUp:
        m_table->prior();
        return true;
    case Qt::Key_PageDown:
        m_table->next();
        return true;
    case Qt::Key_F2:
        m_pages->setCurrentIndex(0);
        m_locate->setFocus(Qt::ShortcutFocusReason);
        return true;
    case Qt::Key_F1:
        // F1 looks up a code only without modifiers, and only from the two code boxes or the
        // search grid.
        if (key->modifiers() == Qt::NoModifier
            && (widget == m_boxes.value(QStringLiteral("Codigo"))
                || widget == m_boxes.value(QStringLiteral("DocParcela")) || widget == m_searchGrid)) {
            searchByCode();
            return true;
        }
        break;
    default:
        break;
    }
    // Typing into "A:" takes the caption of the filter away: it no longer says what the list shows.
    if (widget == m_to && !enter && key->key() != Qt::Key_Escape)
        setListCaption({});
    // With an invalid date, Enter in the "A:" box falls through to the focus move below.
    if (enter && widget == m_to && typedDate(m_from).isValid() && typedDate(m_to).isValid()) {
        applyListFilter(bills::ListFilter::Range);
        return true;
    }
    // Enter in the search's end box filters by due date directly when both dates are valid;
    // otherwise it is still consumed and nothing changes.
    if (enter && widget == m_searchTo) {
        if (typedDate(m_searchFrom).isValid() && typedDate(m_searchTo).isValid()) {
            m_table->setFilter(bills::dueBetween(typedDate(m_searchFrom), typedDate(m_searchTo)));
            recomputeTotal();
        }
        return true;
    }
    if (enter && widget == m_searchFrom) {
        m_searchTo->setFocus(Qt::TabFocusReason);
        return true;
    }
    // Escape in either end box goes back to its start box.
    if (key->key() == Qt::Key_Escape && (widget == m_to || widget == m_searchTo)) {
        (widget == m_to ? m_from : m_searchFrom)->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    // Buttons keep Enter, so it still presses them.
    if (!m_focusKeys || qobject_cast<QAbstractButton*>(widget))
        return QDialog::eventFilter(watched, event);
    // Shift+Enter still breaks a line in the remarks.
    if (enter && qobject_cast<QPlainTextEdit*>(widget) && (key->modifiers() & Qt::ShiftModifier))
        return false;
    if (enter) {
        focusNextChild();
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        focusPreviousChild();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void BillsScreen::changeEvent(QEvent* event)
{
    // List files changed while the window was inactive are read again when it becomes active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_building)
        loadLists();
    QDialog::changeEvent(event);
}

void BillsScreen::keyPressEvent(QKeyEvent* event)
{
    // Escape moves the focus back instead of throwing the screen and what is typed in it away.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
