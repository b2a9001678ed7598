#pragma once

#include "printing/Ean13.h"

#include <QWidget>

// An EAN-13 symbol on the screen, drawn by the same code that prints it, at its real size: what
// the preview shows is what the sheet will carry. An empty or invalid code shows nothing.
class Ean13View : public QWidget {
    Q_OBJECT
public:
    explicit Ean13View(const printing::Ean13Size& size, QWidget* parent = nullptr);

    void setCode(const QString& code);
    QString code() const { return m_code; }
    // True while a symbol is drawn (a valid code is set).
    bool hasSymbol() const { return !m_shapes.bars.isEmpty(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    printing::Ean13Size m_size;
    QString m_code;
    printing::Ean13Shapes m_shapes;
};
