#include "widgets/Theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace theme {

void apply()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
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
    QApplication::setPalette(p);
    qApp->setStyleSheet(QStringLiteral(
        "#commandBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2b6aa3, stop:1 #1f4e79); }"
        "#commandBar QPushButton { color: white; background: rgba(255,255,255,0.10); border: 1px solid rgba(255,255,255,0.25);"
        " border-radius: 4px; padding: 6px 14px; font-weight: bold; }"
        "#commandBar QPushButton:hover { background: rgba(255,255,255,0.22); }"
        "#commandBar QPushButton:pressed { background: rgba(0,0,0,0.15); }"
        "#contactStrip { background: #e4eaf1; border-top: 1px solid #c9d3de; }"
        "#contactStrip QPushButton { color: #1f4e79; border: none; padding: 2px 8px; }"
        "#contactStrip QPushButton:hover { text-decoration: underline; }"
        "QStatusBar QLabel { padding: 0 6px; }"
        "QLineEdit[readOnly=\"true\"], QPlainTextEdit[readOnly=\"true\"] { background: #eef1f5; color: #3a4655; }"));
}

} // namespace theme
