/*
 * A modal window that turns a typed parcel code into a tracking address and loads it into an
 * embedded browser under the code box. open builds the window only when the browser can run here,
 * and otherwise returns at once. rastrear stores the address it hands to the browser, which is how
 * lastAddress reports the latest search.
 */
#include "web/ParcelTrackingScreen.h"

#include "web/WebAddresses.h"
#include "web/WebWindows.h"
#include "widgets/Screens.h"
#include "widgets/UpperCaseBox.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineView>

TFormRastrear::TFormRastrear(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Rastreamento de Sedex, Encomenda PAC, AR etc."));
    setObjectName(QStringLiteral("TFormRastrear"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    auto* group = new QGroupBox(QStringLiteral("Rastreamento de Encomendas"), this);
    m_code = new QLineEdit(group);
    m_code->setObjectName(QStringLiteral("Codigo"));
    keepUpperCase(m_code);
    // Without this the dialog's eventFilter never sees the code box's mouse releases, and a click
    // would not select the code.
    m_code->installEventFilter(this);
    auto* caption = new QLabel(QStringLiteral("Digite o Codigo :"), group);
    caption->setBuddy(m_code);
    m_track = new QPushButton(QStringLiteral("Rastrear Agora!"), group);
    m_track->setToolTip(QStringLiteral("Clique aqui para rastrear sua encomenda!"));
    // Keeps the button from becoming the dialog's default when it takes the focus.
    m_track->setAutoDefault(false);
    auto* picture = new QLabel(group);
    picture->setPixmap(webwindows::parcelPicture());

    auto* row = new QHBoxLayout(group);
    row->addWidget(caption);
    row->addWidget(m_code, 1);
    row->addWidget(m_track);
    row->addWidget(picture);

    m_browser = webwindows::makeBrowser(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(m_browser, 1);
    webwindows::centreOnDesktop(this);

    connect(m_track, &QPushButton::clicked, this, &TFormRastrear::rastrear);
}

int TFormRastrear::open(QWidget* parent)
{
    // The window is never constructed here; browserAvailable has already shown the user why.
    if (!webwindows::browserAvailable())
        return QDialog::Rejected;
    TFormRastrear screen(parent);
    return screens::execModal(&screen);
}

void TFormRastrear::rastrear()
{
    // The code goes in as the box holds it; web::trackingAddress percent-encodes it after the
    // configured or default pattern.
    m_address = web::trackingAddress(m_code->text());
    m_browser->setUrl(m_address);
}

bool TFormRastrear::eventFilter(QObject* watched, QEvent* event)
{
    // A click in the code box selects the whole code, ready to be typed over by the next one.
    if (watched == m_code && event->type() == QEvent::MouseButtonRelease)
        m_code->selectAll();
    // The release is passed on, not consumed, so the box still receives it.
    return QDialog::eventFilter(watched, event);
}
