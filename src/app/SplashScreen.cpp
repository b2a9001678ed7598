/*
 * Shows a frameless, fixed-size splash centred on the primary screen, with the built-in picture,
 * the maker's name and a blinking loading label. start() shows it and runs two timers: one toggles
 * the label every blinkMs, and the other fires once after the start delay and emits ready. stop()
 * halts both timers and hides the window.
 */
#include "app/SplashScreen.h"

#include "app/MenuPanels.h"
#include "app/Vendor.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TFormInicial::TFormInicial(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , m_blink(new QTimer(this))
    , m_delay(new QTimer(this))
{
    setFixedSize(520, 340);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 12);
    auto* picture = new QLabel;
    picture->setPixmap(PictureView::builtInPicture(QSize(520, 250)));
    l->addWidget(picture);
    QString maker = vendor::name();
    // The CNPJ part is added only when a tax number is set.
    if (!vendor::taxNumber().isEmpty())
        maker += QStringLiteral("  —  CNPJ ") + vendor::taxNumber();
    auto* who = new QLabel(maker);
    who->setAlignment(Qt::AlignCenter);
    l->addWidget(who);
    m_loading = new QLabel(QStringLiteral("AGUARDE CARREGANDO..."));
    m_loading->setAlignment(Qt::AlignCenter);
    QFont f = m_loading->font();
    f.setBold(true);
    m_loading->setFont(f);
    l->addWidget(m_loading);
    // Keep the layout still while the label blinks.
    QSizePolicy keep = m_loading->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_loading->setSizePolicy(keep);

    m_blink->setInterval(blinkMs);
    connect(m_blink, &QTimer::timeout, this, [this] { m_loading->setVisible(!m_loading->isVisible()); });
    m_delay->setSingleShot(true);
    m_delay->setInterval(startDelayMs);
    connect(m_delay, &QTimer::timeout, this, &TFormInicial::ready);
}

void TFormInicial::start()
{
    // With no primary screen, the window is shown wherever it already is.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    show();
    m_blink->start();
    m_delay->start();
}

// Changes only the delay before ready; the blink rate stays blinkMs.
void TFormInicial::setStartDelay(int ms) { m_delay->setInterval(ms); }

void TFormInicial::stop()
{
    m_blink->stop();
    m_delay->stop();
    hide();
}
