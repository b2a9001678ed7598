#include "widgets/Keys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextEdit>
#include <QVariant>

namespace keys {

namespace {

    QChar altLetter(const QKeySequence& key)
    {
        if (key.isEmpty() || (key[0].keyboardModifiers() & ~Qt::AltModifier) != Qt::NoModifier
            || !(key[0].keyboardModifiers() & Qt::AltModifier))
            return {};
        const int k = key[0].key();
        if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
            return QChar(k);
        return {};
    }

    QChar captionLetter(const QString& text) { return altLetter(QKeySequence::mnemonic(text)); }

    bool namesAKey(const QString& text)
    {
        static const QRegularExpression key(QStringLiteral(R"((\bF\d{1,2}\b|\bEsc\b|\bEnter\b|\bCtrl\+|\bAlt\+))"));
        return key.match(text).hasMatch();
    }

    // A letter as the keyboard has it: accents dropped, upper case.
    QChar plain(QChar c)
    {
        const QString d = QString(c).normalized(QString::NormalizationForm_D);
        const QChar base = d.isEmpty() ? c : d.at(0).toUpper();
        if ((base >= QLatin1Char('A') && base <= QLatin1Char('Z'))
            || (base >= QLatin1Char('0') && base <= QLatin1Char('9')))
            return base;
        return {};
    }

} // namespace

void reachEveryButton(QWidget* window)
{
    QSet<QChar> used;
    auto take = [&used](QChar c) {
        if (!c.isNull())
            used.insert(c);
    };
    // Windows made as children of this one (a dialog kept for reuse) have letters of their own.
    QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
    buttons.removeIf([window](const QAbstractButton* b) { return b->window() != window; });
    for (QAbstractButton* b : buttons) {
        take(captionLetter(b->text()));
        take(altLetter(b->shortcut()));
    }
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->buddy() && l->window() == window)
            take(captionLetter(l->text()));
    for (QTabBar* bar : window->findChildren<QTabBar*>())
        if (bar->window() == window)
            for (int i = 0; i < bar->count(); ++i)
                take(captionLetter(bar->tabText(i)));
    if (auto* main = qobject_cast<QMainWindow*>(window); main && main->menuWidget())
        for (QAction* a : main->menuBar()->actions())
            take(captionLetter(a->text()));

    static const QString anyLetter = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    for (QAbstractButton* b : buttons) {
        auto* push = qobject_cast<QPushButton*>(b);
        if (!push || push->isDefault() || !captionLetter(b->text()).isNull() || !b->shortcut().isEmpty()
            || namesAKey(b->text()) || namesAKey(b->toolTip()))
            continue;
        QChar letter;
        for (QChar c : b->text() + anyLetter) {
            const QChar p = plain(c);
            if (!p.isNull() && !used.contains(p)) {
                letter = p;
                break;
            }
        }
        if (letter.isNull())
            continue; // every letter and digit is taken: nothing left to give
        used.insert(letter);
        const QKeySequence key(QStringLiteral("Alt+") + letter);
        b->setShortcut(key);
        const QString name = key.toString(QKeySequence::NativeText);
        b->setToolTip(b->toolTip().isEmpty() ? name : QStringLiteral("%1 (%2)").arg(b->toolTip(), name));
    }
}

namespace {

    // A box the user sees as one: its inner parts take the focus on its behalf.
    bool isUnit(const QWidget* w)
    {
        return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
            || qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTextEdit*>(w)
            || qobject_cast<const QPlainTextEdit*>(w);
    }

    bool takesTab(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy(); }

    using Parts = QList<QWidget*>;

    bool holdsATabStop(const QWidget* w)
    {
        if (takesTab(w))
            return true;
        if (isUnit(w))
            return false;
        for (const QObject* o : w->children()) {
            auto* c = qobject_cast<const QWidget*>(o);
            if (c && !c->isWindow() && !c->isHidden() && holdsATabStop(c))
                return true;
        }
        return false;
    }

    // The parts split into bands no part straddles: rows (along the height) or columns (along the
    // width). Parts that overlap by a pixel or two, as neighbours in a tight layout may, still part.
    QList<Parts> bands(Parts parts, bool columns)
    {
        auto from = [columns](const QWidget* w) { return columns ? w->geometry().left() : w->geometry().top(); };
        auto to = [columns](const QWidget* w) { return columns ? w->geometry().right() : w->geometry().bottom(); };
        std::stable_sort(
            parts.begin(), parts.end(), [&](const QWidget* a, const QWidget* b) { return from(a) < from(b); });
        constexpr int slack = 2;
        QList<Parts> out;
        int end = 0;
        for (QWidget* w : parts) {
            if (out.isEmpty() || from(w) >= end - slack) {
                out << Parts { w };
                end = to(w);
            } else {
                out.last() << w;
                end = std::max(end, to(w));
            }
        }
        return out;
    }

    // Rows that start above the middle of the row's first part, or whose middle lies above the
    // bottom of the row so far, share that row; each row read left to right.
    Parts rowsByMiddles(Parts parts)
    {
        std::stable_sort(parts.begin(), parts.end(),
            [](const QWidget* a, const QWidget* b) { return a->geometry().top() < b->geometry().top(); });
        Parts sorted;
        for (int i = 0; i < parts.size();) {
            int bottom = parts[i]->geometry().bottom();
            const int middle = parts[i]->geometry().center().y();
            int j = i + 1;
            while (j < parts.size()
                && (parts[j]->geometry().top() < middle || parts[j]->geometry().center().y() < bottom)) {
                bottom = std::max(bottom, parts[j]->geometry().bottom());
                ++j;
            }
            Parts row = parts.mid(i, j - i);
            std::stable_sort(row.begin(), row.end(),
                [](const QWidget* a, const QWidget* b) { return a->geometry().left() < b->geometry().left(); });
            sorted << row;
            i = j;
        }
        return sorted;
    }

    // Whether going from a to b (parts of one panel) moves forward on the screen: within one row
    // (the middle of either lies within the other's height) to the right, else down.
    bool forwardStep(const QWidget* a, const QWidget* b)
    {
        const QRect ra = a->geometry(), rb = b->geometry();
        const bool oneRow = (rb.center().y() > ra.top() && rb.center().y() < ra.bottom())
            || (ra.center().y() > rb.top() && ra.center().y() < rb.bottom());
        return oneRow ? rb.center().x() > ra.center().x() : rb.center().y() > ra.center().y();
    }

    int stepsBack(const Parts& order)
    {
        int n = 0;
        for (int i = 1; i < order.size(); ++i)
            n += forwardStep(order[i - 1], order[i]) ? 0 : 1;
        return n;
    }

    Parts readingSort(const Parts& parts);

    Parts readBands(const QList<Parts>& split)
    {
        Parts out;
        for (const Parts& band : split)
            out << readingSort(band);
        return out;
    }

    // Rows of the short parts, each tall part (one that straddles rows) read after the last row it
    // stands beside (a list at the right of a form comes after the form's last box) or, where it
    // ends above that row's middle, after the last row whose middle it reaches.
    Parts rowsThenTallParts(const Parts& parts, bool byMiddles)
    {
        Parts shortParts = parts;
        Parts tall;
        QList<Parts> rows = bands(shortParts, false);
        while (rows.size() == 1 && shortParts.size() > 1) {
            auto tallest = std::max_element(shortParts.begin(), shortParts.end(),
                [](const QWidget* a, const QWidget* b) { return a->height() < b->height(); });
            tall << *tallest;
            shortParts.erase(tallest);
            rows = bands(shortParts, false);
        }
        if (tall.isEmpty() || rows.size() == 1)
            return {};
        QList<Parts> read;
        for (const Parts& row : rows)
            read << readingSort(row);
        for (QWidget* t : tall) {
            int last = 0;
            for (int r = 0; r < rows.size(); ++r)
                for (const QWidget* w : rows[r]) {
                    const QRect g = w->geometry(), tg = t->geometry();
                    if (byMiddles ? (g.center().y() > tg.top() && g.center().y() < tg.bottom())
                                  : (g.top() < tg.bottom() && g.bottom() > tg.top()))
                        last = r;
                }
            read[last] << t;
        }
        Parts out;
        for (const Parts& row : read)
            out << row;
        return out;
    }

    // The order the eye reads the parts of one panel: rows top to bottom where nothing straddles
    // two rows, each read left to right. Where something tall does (a list beside a form, a picture
    // beside its fields), either the columns one after another or the rows with the tall part last,
    // whichever never steps back on the screen.
    Parts readingSort(const Parts& parts)
    {
        if (parts.size() < 2)
            return parts;
        const QList<Parts> rows = bands(parts, false);
        if (rows.size() > 1)
            return readBands(rows);
        QList<Parts> candidates;
        if (const QList<Parts> columns = bands(parts, true); columns.size() > 1)
            candidates << readBands(columns);
        for (bool byMiddles : { false, true })
            if (Parts r = rowsThenTallParts(parts, byMiddles); !r.isEmpty())
                candidates << r;
        candidates << rowsByMiddles(parts);
        return *std::min_element(candidates.begin(), candidates.end(),
            [](const Parts& a, const Parts& b) { return stepsBack(a) < stepsBack(b); });
    }

    void readingOrder(QWidget* parent, QWidget* window, QList<QWidget*>& out)
    {
        QList<QWidget*> children;
        // Pages of a stack lie on one another: they go in their own order, the hidden ones too.
        if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
            for (int i = 0; i < stack->count(); ++i)
                children << stack->widget(i);
        } else {
            // Labels and other parts Tab never stops at take no place in the reading.
            for (QObject* o : parent->children()) {
                auto* w = qobject_cast<QWidget*>(o);
                if (w && !w->isWindow() && !w->isHidden() && holdsATabStop(w))
                    children << w;
            }
            children = readingSort(children);
        }
        for (QWidget* w : children) {
            if (takesTab(w))
                out << w;
            if (!isUnit(w))
                readingOrder(w, window, out);
        }
    }

    // Orders the window's Tab keys when it shows, and again when one of its panels shows or hides
    // later (a panel opened over a form, the page of a stack): once, after the layout has placed it.
    class OrderWhenShown : public QObject {
    public:
        explicit OrderWhenShown(QWidget* window)
            : QObject(window)
            , m_window(window)
        {
        }

        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && watched == m_window)
                order();
            else if ((event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
                && watched != m_window && m_window->isVisible() && !m_pending) {
                m_pending = true;
                QMetaObject::invokeMethod(this, &OrderWhenShown::order, Qt::QueuedConnection);
            }
            return false;
        }

    private:
        void order()
        {
            m_pending = false;
            if (!m_window->isVisible())
                return;
            orderTabsByScreen(m_window);
            for (QWidget* w : m_window->findChildren<QWidget*>())
                if (!w->isWindow())
                    w->installEventFilter(this); // once: installing again only moves it to the front
        }

        QWidget* m_window;
        bool m_pending = false;
    };

} // namespace

void orderTabsByScreen(QWidget* window)
{
    QList<QWidget*> order;
    readingOrder(window, window, order);
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void orderTabsWhenShown(QWidget* window)
{
    static const char* const ordered = "kelvoraTabsOrderedWhenShown";
    if (window->property(ordered).toBool())
        return;
    window->setProperty(ordered, true);
    window->installEventFilter(new OrderWhenShown(window));
    // A page laid out for the first time when its tab is chosen gets its order at once.
    for (QStackedWidget* stack : window->findChildren<QStackedWidget*>())
        QObject::connect(stack, &QStackedWidget::currentChanged, window, [window] {
            if (window->isVisible())
                orderTabsByScreen(window);
        });
}

} // namespace keys
