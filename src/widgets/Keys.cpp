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

    void readingOrder(QWidget* parent, QWidget* window, QList<QWidget*>& out)
    {
        QList<QWidget*> children;
        // Pages of a stack lie on one another: they go in their own order, the hidden ones too.
        const bool pages = qobject_cast<QStackedWidget*>(parent) != nullptr;
        for (QObject* o : parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && !w->isWindow() && (pages || !w->isHidden()))
                children << w;
        }
        if (!pages) {
            std::stable_sort(children.begin(), children.end(),
                [](const QWidget* a, const QWidget* b) { return a->geometry().top() < b->geometry().top(); });
            // Rows: a part that starts above the middle of the row's first part, or whose middle lies above
            // the bottom of the row so far, belongs to that row.
            QList<QWidget*> sorted;
            for (int i = 0; i < children.size();) {
                int bottom = children[i]->geometry().bottom();
                const int middle = children[i]->geometry().center().y();
                int j = i + 1;
                while (j < children.size()
                    && (children[j]->geometry().top() < middle || children[j]->geometry().center().y() < bottom)) {
                    bottom = std::max(bottom, children[j]->geometry().bottom());
                    ++j;
                }
                QList<QWidget*> row = children.mid(i, j - i);
                std::stable_sort(row.begin(), row.end(),
                    [](const QWidget* a, const QWidget* b) { return a->geometry().left() < b->geometry().left(); });
                sorted << row;
                i = j;
            }
            children = sorted;
        }
        for (QWidget* w : children) {
            if (takesTab(w))
                out << w;
            if (!isUnit(w))
                readingOrder(w, window, out);
        }
    }

    class OrderWhenShown : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && watched == parent())
                orderTabsByScreen(static_cast<QWidget*>(watched));
            return false;
        }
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
    // A page laid out for the first time when its tab is chosen gets its order then.
    for (QStackedWidget* stack : window->findChildren<QStackedWidget*>())
        QObject::connect(stack, &QStackedWidget::currentChanged, window, [window] {
            if (window->isVisible())
                orderTabsByScreen(window);
        });
}

} // namespace keys
