/*
 * Gives the whole application one style, palette and style sheet, plus an application-wide filter
 * that restyles a widget when its read-only state changes. apply() uses qApp, so it must run after
 * the QApplication exists. Each call installs one more filter.
 */
#include "widgets/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QWidget>
#include <QPalette>
#include <QStyleFactory>

namespace theme {

namespace {

// Style sheet rules that test a property ("readOnly") are applied when a widget is polished and
// not again when the property changes; without this a box made editable keeps the read-only look
// (and the other way round).
class ReadOnlyRepolisher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Installed on qApp, this filter sees the events of every object. It returns false, so
        // each event still reaches its target.
        if (event->type() == QEvent::ReadOnlyChange && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            // Unpolishing and then polishing makes the style sheet apply its [readOnly] rules to
            // the widget again.
            w->style()->unpolish(w);
            w->style()->polish(w);
            w->update();
        }
        return false;
    }
};

} // namespace

void apply()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Starting from the current palette keeps the roles not set below at their defaults.
    QPalette p = QApplication::palette();
    const QColor window(0xf3, 0xf5, 0xf8), base(Qt::white), text(0x1d, 0x26, 0x33), accent(0x1f, 0x5f, 0x99);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0xea, 0xef, 0xf5));
    p.setColor(QPalette::Button, QColor(0xe9, 0xed, 0xf2));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent);
    // The calls above set every colour group alike; a disabled control must look disabled.
    const QColor greyText(0x8f, 0x98, 0xa3);
    // Disabled boxes and buttons take the window colour, so they look flat next to white editable
    // ones.
    p.setColor(QPalette::Disabled, QPalette::WindowText, greyText);
    p.setColor(QPalette::Disabled, QPalette::Text, greyText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, greyText);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Button, window);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xa9, 0xb4, 0xc0));
    QApplication::setPalette(p);
    // Parented to qApp, so it is deleted together with the application.
    qApp->installEventFilter(new ReadOnlyRepolisher(qApp));
    // The #commandBar and #contactStrip rules reach only widgets with those object names. The
    // readOnly rules follow changes only because of the filter installed above.
    qApp->setStyleSheet(QStringLiteral(
        "#commandBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2b6aa3, stop:1 #1f4e79); }"
        "#commandBar QPushButton { color: white; background: rgba(255,255,255,0.10); border: 1px solid rgba(255,255,255,0.25);"
        " border-radius: 4px; padding: 6px 14px; font-weight: bold; }"
        "#commandBar QPushButton:hover { background: rgba(255,255,255,0.22); }"
        "#commandBar QPushButton:pressed { background: rgba(0,0,0,0.15); }"
        "#commandBar QPushButton:disabled { color: rgba(255,255,255,0.40); background: transparent;"
        " border: 1px solid rgba(255,255,255,0.12); }"
        "#contactStrip { background: #e4eaf1; border-top: 1px solid #c9d3de; }"
        "#contactStrip QPushButton { color: #1f4e79; border: none; padding: 2px 8px; }"
        "#contactStrip QPushButton:hover { text-decoration: underline; }"
        "QStatusBar QLabel { padding: 0 6px; }"
        "QLineEdit[readOnly=\"true\"], QPlainTextEdit[readOnly=\"true\"] { background: #eef1f5; color: #3a4655; }"
        "QLineEdit:disabled, QPlainTextEdit:disabled { background: #f3f5f8; color: #8f98a3; }"));
}

} // namespace theme
