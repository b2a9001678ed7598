/*
 * Shows a PIX payment as a dialog: the amount in large bold type, the QR code sized to the primary
 * screen, the read-only copia e cola text, and buttons to copy it or close. offer is the entry
 * point: it asks pixsettings for the payload, warns and returns false when that fails, and
 * otherwise runs the dialog modally. The payload is kept in m_payload so the copy button puts
 * exactly that text on the clipboard.
 */
#include "counter/PixWindow.h"

#include "platform/Formats.h"
#include "platform/Prompt.h"
#include "registries/PixSettings.h"
#include "widgets/Screens.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

PixWindow::PixWindow(const QString& payload, double amount, QWidget* parent)
    : QDialog(parent)
    , m_payload(payload)
{
    setWindowTitle(QStringLiteral("Pagamento PIX"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Valor a pagar: %1").arg(fmt::currency(amount)), this);
    QFont big = title->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 6);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    // As large as the screen leaves room for, up to 10 pixels a module (a code of 10 cm and more on
    // a common monitor): a phone camera finds it from an arm's length.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a height of 768 pixels is assumed.
    const int available = screen ? screen->availableGeometry().height() : 768;
    const QImage probe = pix::qrImage(payload, 1);
    const int modules = probe.isNull() ? 1 : probe.width();
    // The image's width at one pixel per module is taken as the module count, and a null image
    // counts as 1. The height left after 260 pixels for the other widgets is split over the
    // modules and kept between 4 and 10: 600 available and 57 modules give 340 / 57 = 5 pixels.
    const int modulePixels = std::max(4, std::min(10, (available - 260) / std::max(1, modules)));
    m_code = new QLabel(this);
    m_code->setObjectName(QStringLiteral("qrcode"));
    m_code->setPixmap(QPixmap::fromImage(pix::qrImage(payload, modulePixels)));
    m_code->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_code, 1);

    layout->addWidget(new QLabel(QStringLiteral("PIX copia e cola:"), this));
    m_text = new QLineEdit(payload, this);
    m_text->setObjectName(QStringLiteral("copiaecola"));
    m_text->setReadOnly(true);
    // The cursor is put at 0 so that a payload longer than the box shows its beginning.
    m_text->setCursorPosition(0);
    layout->addWidget(m_text);

    auto* buttons = new QHBoxLayout;
    m_copy = new QPushButton(QStringLiteral("&Copiar código"), this);
    auto* close = new QPushButton(QStringLiteral("&Fechar"), this);
    close->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(m_copy);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(m_copy, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(m_payload);
        m_copy->setText(QStringLiteral("Código copiado"));
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

bool PixWindow::offer(Database& db, double amount, const QString& reference, QWidget* parent)
{
    const pix::Payload p = pixsettings::payloadFor(db, amount, reference);
    if (!p.ok()) {
        Prompt::instance().warning(p.error, QStringLiteral("PIX"));
        return false;
    }
    // The dialog lives on the stack and is destroyed when offer returns; the true result does not
    // depend on how the dialog was closed.
    PixWindow window(p.text, amount, parent);
    screens::execModal(&window);
    return true;
}
