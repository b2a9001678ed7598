#pragma once

#include <QLineEdit>

// The right-aligned box for money and quantities. The text shown is the value formatted by the
// box's kind and size; typing takes digits, one decimal separator (the '.' key types it too),
// backspace and a leading '-'.
class TRealEdit : public QLineEdit {
    Q_OBJECT
public:
    enum FormatReal { fNumero, fDinheiro, fFixo };
    Q_ENUM(FormatReal)

    explicit TRealEdit(QWidget* parent = nullptr);

    FormatReal formatReal() const { return m_kind; }
    void setFormatReal(FormatReal kind);
    // "width.decimals", "10.2" by default.
    QString formatSize() const { return m_size; }
    void setFormatSize(const QString& size);
    int decimals() const { return m_decimals; }

    // The value of the text: "-" alone is 0; blanks, thousands points and the currency sign are
    // dropped and the rest read with the decimal comma. A text that is no number reads as 0.
    double value() const;
    void setValue(double v);
    // The text the box shows for a value.
    QString format(double v) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    FormatReal m_kind = fNumero;
    QString m_size = QStringLiteral("10.2");
    int m_width = 10;
    int m_decimals = 2;
};
