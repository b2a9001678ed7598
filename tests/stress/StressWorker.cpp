/*
 * Runs one of several worker processes in a database stress test. workerArguments and parse carry
 * the worker's settings across a command line. run opens the given database, announces READY,
 * waits for go on standard input and then performs the requested number of random operations. Each
 * operation is one of: a counter sale, a new service order, finishing a shared order, settling a
 * shared bill, editing a shared client, or a stock entry, chosen by a seeded generator. Every
 * outcome is written to standard output as one tab-separated Report line, and any operator prompt
 * is answered negatively and reported as a PROMPT line.
 */
#include "StressWorker.h"

#include "TestSupport.h"
#include "cash/BillRules.h"
#include "counter/SaleRules.h"
#include "data/Database.h"
#include "data/Table.h"
#include "platform/Clock.h"
#include "platform/Formats.h"
#include "platform/Prompt.h"
#include "registries/ClientRules.h"
#include "registries/ProductStock.h"
#include "service_orders/OrderRules.h"

#include <QTextStream>
#include <random>

namespace stress {

namespace {

    // Marks where the worker's own fields start in a command line; parse looks it up and reads the
    // fields after it.
    const QString marker = QStringLiteral("--stress-worker");

    // Writes the values as comma-separated decimals, e.g. {5, 9} gives "5,9". An empty list gives
    // an empty field, which parse reads back as no values.
    QString joined(const QList<qint64>& values)
    {
        QStringList out;
        for (const qint64 v : values)
            out << QString::number(v);
        return out.join(u',');
    }

    // One line of the report: fields separated by tabs, none of them holding one.
    class Report {
    public:
        Report()
            : m_out(stdout)
        {
        }
        // Tabs and line breaks inside a field become spaces, so each record stays on one line and
        // keeps its field count.
        void line(const QStringList& fields)
        {
            QStringList clean;
            for (QString f : fields)
                clean << f.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
            m_out << clean.join(u'\t') << '\n';
            // Flushing each line lets the reading side see it at once. READY depends on this,
            // because the worker then blocks on standard input until it is told to go.
            m_out.flush();
        }

    private:
        QTextStream m_out;
    };

    // No operation asks or tells the operator anything here; one that does is reported.
    class ReportingPrompt final : public Prompt {
    public:
        // Registers itself as the Prompt instance for its lifetime, and the destructor clears it.
        // It must not outlive the Report it writes to; run ensures this by declaring the Report
        // first.
        explicit ReportingPrompt(Report& report)
            : m_report(report)
        {
            Prompt::setInstance(this);
        }
        ~ReportingPrompt() override { Prompt::setInstance(nullptr); }
        void message(const QString& text, const QString&, PromptIcon) override
        {
            m_report.line({ QStringLiteral("PROMPT"), text });
        }
        // Every question gets the refusing answer: No, false, no input or an empty path. An
        // operation that asks anything therefore goes on as if the operator declined.
        PromptAnswer ask(const QString& text, const QString&, PromptIcon, bool) override
        {
            m_report.line({ QStringLiteral("PROMPT"), text });
            return PromptAnswer::No;
        }
        bool okCancel(const QString& text, const QString&, PromptIcon) override
        {
            m_report.line({ QStringLiteral("PROMPT"), text });
            return false;
        }
        // Reports the label, since the first argument is unused.
        std::optional<QString> input(const QString&, const QString& label, const QString&) override
        {
            m_report.line({ QStringLiteral("PROMPT"), label });
            return std::nullopt;
        }
        QString openFile(const QString&, const QString&, const QString&) override { return {}; }
        QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
        QString chooseFolder(const QString&, const QString&) override { return {}; }

    private:
        Report& m_report;
    };

    // Performs the random operations for one worker. It holds the arguments, database and report
    // by reference, so all three must outlive it.
    class Worker {
    public:
        // Each worker index gets its own seed: the shared seed plus the index times 7919, wrapped
        // to 32 bits.
        Worker(const Arguments& a, Database& db, Report& report)
            : m_a(a)
            , m_db(db)
            , m_report(report)
            , m_random(a.seed + quint32(a.index) * 7919u)
        {
        }

        // Chooses one of six operations with equal odds; the default branch takes only the value
        // 5. The operation number is used only for the client token.
        void operation(int number)
        {
            switch (pick(6)) {
            case 0:
                sale();
                break;
            case 1:
                order();
                break;
            case 2:
                finishShared();
                break;
            case 3:
                settle();
                break;
            case 4:
                editClient(number);
                break;
            default:
                entry();
                break;
            }
        }

    private:
        // Draws a value from 0 to count-1 by remainder. count must be positive, so any list picked
        // from must not be empty.
        int pick(int count) { return int(m_random() % quint32(count)); }
        QDate today() const { return Clock::instance().today(); }
        // Uses the given error text, falling back on the database's own error when it is empty.
        QString why(const QString& text) const { return text.isEmpty() ? m_db.errorText() : text; }

        // A counter sale with its items, finalized: stored whole or not at all, as one unit.
        void sale()
        {
            struct Line {
                Product product;
                double qty;
            };
            QList<Line> lines;
            // Builds one to three lines, each a random product with a quantity of 1 to 3. The same
            // product may appear on several lines.
            const int count = 1 + pick(3);
            for (int i = 0; i < count; ++i)
                lines.append({ products[pick(int(products.size()))], double(1 + pick(3)) });
            const bool withDiscount = pick(2) == 0;
            // These are filled inside the unit. A retried try overwrites them, so after success
            // they hold the values of the try that was stored.
            qint64 chave = 0;
            qint64 number = 0;
            double discount = 0;
            // The lambda returns false to abandon the unit. failed first copies the table's error
            // into the database unless one is already set, so the failure report below can read it
            // from m_db.errorText().
            const bool stored = m_db.atomically(QStringLiteral("registrar a venda"), [&] {
                // Every try starts from nothing: what a try wrote went back with it.
                Table sales(m_db, QStringLiteral("tbVendas"));
                Table items(m_db, QStringLiteral("tbItems"));
                for (Table* t : { &sales, &items })
                    t->setReportErrors(false);
                // The table numbers CodVenda itself, so the number is read back after the post.
                sales.setNumberedField(QStringLiteral("CodVenda"));
                auto failed = [&](const Table& t) {
                    if (m_db.errorText().isEmpty())
                        m_db.setError(t.errorText());
                    return false;
                };
                // The sale is first stored unfinished with zero totals. That first post gives it
                // the Chave and CodVenda the items need for their link.
                if (!sales.openAtLast() || !sales.insert())
                    return failed(sales);
                const QDateTime now = Clock::instance().now();
                if (!(sales.setValue(QStringLiteral("Finalizada"), QStringLiteral("N"))
                        && sales.setValue(QStringLiteral("VrVenda"), 0.0)
                        && sales.setValue(QStringLiteral("VLDesconto"), 0.0)
                        && sales.setValue(QStringLiteral("ForPagamento"), QStringLiteral("DINHEIRO"))
                        && sales.setValue(QStringLiteral("VenOs"), QStringLiteral("PV"))
                        && sales.setValue(QStringLiteral("DtVenda"), now.date())
                        && sales.setValue(QStringLiteral("HrVenda"), now.time()) && sales.post()))
                    return failed(sales);
                chave = sales.value(QStringLiteral("Chave")).toLongLong();
                number = sales.value(QStringLiteral("CodVenda")).toLongLong();
                // Restricting the cursor to this sale's Chave keeps it to rows of this sale only.
                items.setIndexName(QStringLiteral("ByLink"));
                items.setMasterRestriction(QStringLiteral("Link"), chave);
                if (!items.open())
                    return failed(items);
                for (const Line& l : lines) {
                    if (!(items.insert() && items.setValue(QStringLiteral("Link"), chave)
                            && items.setValue(QStringLiteral("CodVenda"), number)
                            && items.setValue(QStringLiteral("CodBarra"), l.product.code)
                            && items.setValue(QStringLiteral("Qtd"), l.qty)
                            && items.setValue(QStringLiteral("ValorUni"), l.product.price)
                            && items.setValue(QStringLiteral("SubTotal"), l.qty * l.product.price)
                            && items.setValue(QStringLiteral("Monitorar"), QStringLiteral("S")) && items.post()))
                        return failed(items);
                }
                // The total is read back from the stored items rather than summed from the local
                // lines.
                const double sum = counter::itemsTotal(m_db, chave);
                // A 0.50 discount is tried on about half of the sales. It drops to zero when it is
                // not allowed under the limit derived from the sum and the maximum percentage. For
                // example, a sum of 11.00 with the discount allowed gives a net of 10.50, stored
                // as both VrVenda and VrRecebido.
                discount = withDiscount ? 0.5 : 0.0;
                if (!counter::discountAllowed(discount, counter::discountLimit(sum, counter::maxDiscountPercent(m_db))))
                    discount = 0;
                const double net = sum - discount;
                // This second post completes the sale and marks it finalized inside the same unit,
                // so an unfinished sale is not left behind by a failed try.
                if (!(sales.edit() && sales.setValue(QStringLiteral("VLDesconto"), discount)
                        && sales.setValue(QStringLiteral("VrVenda"), net)
                        && sales.setValue(QStringLiteral("VrRecebido"), net)
                        && sales.setValue(QStringLiteral("NomeCliente"), QStringLiteral("CONSUMIDOR"))
                        && sales.setValue(QStringLiteral("CodCliente"), 0)
                        && sales.setValue(QStringLiteral("Finalizada"), QStringLiteral("S")) && sales.post()))
                    return failed(sales);
                return true;
            });
            if (!stored) {
                m_report.line({ QStringLiteral("SALE"), QStringLiteral("fail"), m_db.errorText() });
                return;
            }
            // Reports the key, the sale number, the discount with two decimals (0.50 or 0.00) and
            // one code:quantity pair per line.
            QStringList fields { QStringLiteral("SALE"), QStringLiteral("ok"), QString::number(chave),
                QString::number(number), QString::number(discount, 'f', 2) };
            for (const Line& l : lines)
                fields << QStringLiteral("%1:%2").arg(stock::codeKey(l.product.code)).arg(l.qty);
            m_report.line(fields);
        }

        // Finishes an order through a cursor as the order screen keeps it. Empty when finished.
        QString finish(qint64 chave, bool* already)
        {
            Table o(m_db, QStringLiteral("TOrdemServico"));
            o.setReportErrors(false);
            o.setIndexName(QStringLiteral("ByChave"));
            orders::followStateChanges(o);
            if (!o.open() || !o.findKey({ chave }))
                return why(o.errorText());
            // An order in a locked state counts as already finished and is left unchanged.
            if (orders::isLocked(o.text(QStringLiteral("Andamento")))) {
                *already = true;
                return {};
            }
            // VrTotal is the item sum less the order's stored discount. For example, items of
            // 30.00 with a discount of 5.00 give 25.00.
            const double total = orders::itemSum(m_db, chave);
            if (!(o.edit() && o.setValue(QStringLiteral("OsOc"), orders::kindOrder)
                    && o.setValue(QStringLiteral("VrTotal"), total - o.number(QStringLiteral("Desconto")))
                    && o.setValue(QStringLiteral("DtOs"), today())
                    && o.setValue(QStringLiteral("Andamento"), orders::finished) && o.post()))
                return why(o.errorText());
            return {};
        }

        // A new service order, perhaps with a part, perhaps finished; each step a unit of its own,
        // as the order screen stores them.
        void order()
        {
            QString error;
            const auto chave = orders::insertNew(m_db, today(), Clock::instance().now().time(), &error);
            // When the order itself cannot be stored, nothing else is attempted and this
            // operation's remaining draws are skipped.
            if (!chave) {
                m_report.line({ QStringLiteral("ORDER"), QStringLiteral("fail"), QStringLiteral("new"), why(error) });
                return;
            }
            m_report.line({ QStringLiteral("ORDER"), QStringLiteral("new"), QString::number(*chave) });
            // About half of the new orders get one part, with a quantity of 1 or 2.
            if (pick(2) == 0) {
                const Product p = products[pick(int(products.size()))];
                const double qty = double(1 + pick(2));
                QString stockError;
                const auto have = stock::of(m_db, p.code, stock::Uses::SalesAndOrders, &stockError);
                Table items(m_db, QStringLiteral("tbitemsordem"));
                items.setReportErrors(false);
                items.setIndexName(QStringLiteral("ByCodVenda"));
                items.setMasterRestriction(QStringLiteral("CodVenda"), *chave);
                // have is tested first, so stock() is called only on a found result. A refused
                // check is reported with the stock message, and the items table is then never
                // opened.
                if (!have
                    || orders::checkStock(have->stock(), qty, QStringLiteral("S"), QStringLiteral("N"))
                        != orders::StockCheck::Accepted) {
                    m_report.line({ QStringLiteral("ORDER"), QStringLiteral("fail"), QStringLiteral("item"),
                        have ? QStringLiteral("Produto Sem Estoque!") : why(stockError) });
                } else if (items.open() && items.insert() && items.setValue(QStringLiteral("CodVenda"), *chave)
                    && items.setValue(QStringLiteral("CodBarra"), p.code) && items.setValue(QStringLiteral("Qtd"), qty)
                    && items.setValue(QStringLiteral("ValorUni"), p.price)
                    && items.setValue(QStringLiteral("Valor"), qty * p.price)
                    && items.setValue(QStringLiteral("Monitorar"), QStringLiteral("S")) && items.post()) {
                    m_report.line({ QStringLiteral("ORDER"), QStringLiteral("item"), QString::number(*chave),
                        QString::number(stock::codeKey(p.code)), QString::number(qty) });
                } else {
                    m_report.line({ QStringLiteral("ORDER"), QStringLiteral("fail"), QStringLiteral("item"),
                        why(items.errorText()) });
                }
            }
            // About half of the orders are then finished at once. A new order found locked is
            // reported as a failure with the already-finished message.
            if (pick(2) == 0) {
                bool already = false;
                const QString refused = finish(*chave, &already);
                if (refused.isEmpty() && !already)
                    m_report.line({ QStringLiteral("ORDER"), QStringLiteral("finished"), QString::number(*chave) });
                else
                    m_report.line({ QStringLiteral("ORDER"), QStringLiteral("fail"), QStringLiteral("finish"),
                        already ? QStringLiteral("Esta ordem de serviço já estava finalizada.") : refused });
            }
        }

        // Every computer tries to finish the same few orders.
        void finishShared()
        {
            // The key comes from the shared list passed on the command line, so several workers
            // can race on the same order. Each attempt ends as already, finished or refused.
            const qint64 chave = m_a.sharedOrders[pick(int(m_a.sharedOrders.size()))];
            bool already = false;
            const QString refused = finish(chave, &already);
            const QString key = QString::number(chave);
            if (already)
                m_report.line({ QStringLiteral("SHARED"), QStringLiteral("already"), key });
            else if (refused.isEmpty())
                m_report.line({ QStringLiteral("SHARED"), QStringLiteral("finished"), key });
            else
                m_report.line({ QStringLiteral("SHARED"), QStringLiteral("refused"), key, refused });
        }

        // Every computer tries to settle the same few bills, as the bills screen does: the settle,
        // then the copy for the next month.
        void settle()
        {
            // Bill codes come from the shared list, so several workers can race to settle the same
            // bill.
            const int code = m_a.sharedBills[pick(int(m_a.sharedBills.size()))];
            const QString key = QString::number(code);
            Table b(m_db, QStringLiteral("tbreceber"));
            b.setReportErrors(false);
            b.setIndexName(QStringLiteral("byCodigo"));
            bills::watchSettling(b);
            if (!b.open() || !b.findKey({ code })) {
                m_report.line({ QStringLiteral("BILL"), QStringLiteral("refused"), key, why(b.errorText()) });
                return;
            }
            // A bill that already has a payment date counts as settled and is left alone.
            if (!b.value(QStringLiteral("DataPagamento")).isNull()) {
                m_report.line({ QStringLiteral("BILL"), QStringLiteral("already"), key });
                return;
            }
            // The name, trade name, formatted value and formatted due date are taken before the
            // settle, and the next month's copy is built from these values.
            const bills::Remembered remembered { b.text(QStringLiteral("Nome")), b.text(QStringLiteral("Fantasia")),
                fmt::formatFloat(QStringLiteral("#,##0.00"), b.number(QStringLiteral("Valordocumento"))),
                fmt::date(b.value(QStringLiteral("DataVencimento")).toDate()) };
            // Settling stores today as the payment date. When this post is refused, the operation
            // ends here and no copy is made.
            if (!(b.setValue(QStringLiteral("DataPagamento"), today()) && b.post())) {
                m_report.line({ QStringLiteral("BILL"), QStringLiteral("refused"), key, why(b.errorText()) });
                return;
            }
            m_report.line({ QStringLiteral("BILL"), QStringLiteral("settled"), key });
            // The copy is a separate step after the settle. A failed copy leaves the bill settled
            // and is reported as copyfail.
            const bills::CopyResult copy
                = bills::storeNextMonthCopy(m_db, bills::Book::Receivables, remembered, today());
            if (copy.error.isEmpty())
                m_report.line({ QStringLiteral("BILL"), QStringLiteral("copy"), key, QString::number(copy.codigo) });
            else
                m_report.line({ QStringLiteral("BILL"), QStringLiteral("copyfail"), key, copy.error });
        }

        // Every computer edits the same client: each save adds its token to what it was shown.
        void editClient(int number)
        {
            // The token is unique per worker and operation; for example, worker 3's operation 17
            // gives w3.17.
            const QString token = QStringLiteral("w%1.%2").arg(m_a.index).arg(number);
            Table c(m_db, QStringLiteral("tbCliente"));
            c.setReportErrors(false);
            c.setIndexName(QStringLiteral("byCodigo"));
            if (!c.open() || !c.findKey({ disputedClient })) {
                m_report.line({ QStringLiteral("CLIENT"), QStringLiteral("refused"), why(c.errorText()) });
                return;
            }
            const QString shown = c.text(QStringLiteral("Obs"));
            // Appends the token to the text as read. Trimming drops the leading space when Obs was
            // empty, so the first save stores just the token.
            if (c.setValue(QStringLiteral("Obs"), (shown + u' ' + token).trimmed()) && c.post())
                m_report.line({ QStringLiteral("CLIENT"), QStringLiteral("ok"), token });
            else
                m_report.line({ QStringLiteral("CLIENT"), QStringLiteral("refused"), why(c.errorText()) });
        }

        // Goods received, as the stock entry screen stores them.
        void entry()
        {
            const Product p = products[pick(int(products.size()))];
            // Quantities run from 1 to 20, bought at half the product's price.
            const double qty = double(1 + pick(20));
            Table e(m_db, QStringLiteral("tbReposicao"));
            e.setReportErrors(false);
            e.setIndexName(QStringLiteral("ByCodigo"));
            e.setMasterRestriction(QStringLiteral("Codigo"), p.code);
            const QDateTime now = Clock::instance().now();
            if (e.open() && e.insert() && e.setValue(QStringLiteral("Codigo"), p.code)
                && e.setValue(QStringLiteral("Descricao"), QStringLiteral("PRODUTO"))
                && e.setValue(QStringLiteral("Qtd"), qty) && e.setValue(QStringLiteral("PrecoCompra"), p.price / 2)
                && e.setValue(QStringLiteral("Data"), now.date()) && e.setValue(QStringLiteral("Hora"), now.time())
                && e.setValue(QStringLiteral("Finalizada"), QStringLiteral("S")) && e.post())
                m_report.line({ QStringLiteral("ENTRY"), QStringLiteral("ok"), QString::number(e.rowId()),
                    QString::number(stock::codeKey(p.code)), QString::number(qty) });
            else
                m_report.line({ QStringLiteral("ENTRY"), QStringLiteral("fail"), why(e.errorText()) });
        }

        const Arguments& m_a;
        Database& m_db;
        Report& m_report;
        std::mt19937 m_random;
    };

} // namespace

// The fields follow the marker in the order parse expects: index, operation count, seed, shared
// orders, shared bills, then the location items. Bill codes are widened to qint64 only so they can
// share joined.
QStringList workerArguments(const Arguments& a)
{
    QList<qint64> bills;
    for (const int b : a.sharedBills)
        bills << b;
    return QStringList { marker, QString::number(a.index), QString::number(a.operations), QString::number(a.seed),
        joined(a.sharedOrders), joined(bills) }
    + a.location;
}

// Reads the fields after the marker, wherever it sits in the list; it needs the marker, five
// fields and at least one location item. For example, --stress-worker 2 100 42 5,9 1,3 sqlite
// file.db gives index 2, 100 operations, seed 42, orders 5 and 9, bills 1 and 3, and location
// sqlite file.db. Numbers that fail to convert read as zero, and both lists are appended to, so
// out should start empty.
bool parse(const QStringList& arguments, Arguments& out)
{
    const int at = int(arguments.indexOf(marker));
    if (at < 0 || arguments.size() < at + 7)
        return false;
    out.index = arguments[at + 1].toInt();
    out.operations = arguments[at + 2].toInt();
    out.seed = arguments[at + 3].toUInt();
    for (const QString& v : arguments[at + 4].split(u',', Qt::SkipEmptyParts))
        out.sharedOrders << v.toLongLong();
    for (const QString& v : arguments[at + 5].split(u',', Qt::SkipEmptyParts))
        out.sharedBills << v.toInt();
    out.location = arguments.mid(at + 6);
    return true;
}

// Returns 2 when no usable location is given or the database fails to open, 3 when the line read
// is not go, and 0 after all operations.
int run(const Arguments& a)
{
    Report report;
    // Installed before the database opens, so a prompt raised while opening or while installing
    // the rules is reported too.
    ReportingPrompt prompt(report);
    ScopedClock clock(when);
    DatabaseLocation location;
    // A PostgreSQL location needs exactly five items: engine, host, port, user and name. An SQLite
    // location needs exactly two: engine and file. Any other shape is reported as OPENFAIL.
    if (a.location.value(0) == QLatin1String("postgresql") && a.location.size() == 5) {
        location.engine = Engine::PostgreSQL;
        location.host = a.location[1];
        location.port = a.location[2].toInt();
        location.user = a.location[3];
        location.name = a.location[4];
    } else if (a.location.value(0) == QLatin1String("sqlite") && a.location.size() == 2) {
        location = DatabaseLocation::sqlite(a.location[1]);
    } else {
        report.line({ QStringLiteral("OPENFAIL"), QStringLiteral("no database given") });
        return 2;
    }
    Database db;
    if (!db.open(location)) {
        report.line({ QStringLiteral("OPENFAIL"), db.errorText() });
        return 2;
    }
    // The rules are installed only once the database is open.
    counter::installRules();
    orders::installRules();
    bills::installRules();
    clients::installRules();
    // One computer waits only a moment for another's lock, so that some units give up and say so.
    if (a.index == impatient)
        db.setLockWait(20);
    // Every computer begins at the same moment: the run waits until all of them are connected.
    report.line({ QStringLiteral("READY") });
    QTextStream in(stdin);
    if (in.readLine() != QLatin1String("go"))
        return 3;
    // Operation numbers run from 0 to operations-1, so a count of zero or less performs none.
    Worker worker(a, db, report);
    for (int i = 0; i < a.operations; ++i)
        worker.operation(i);
    return 0;
}

} // namespace stress
