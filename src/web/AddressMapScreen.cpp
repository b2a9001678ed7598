/*
 * A dialog for finding an address on a map. The city, state and street, or a CEP, are turned into
 * a URL by the web helpers and loaded into an embedded browser, and the last URL shown is kept in
 * m_address. open() builds the dialog on the stack and runs it modally.
 */
#include "web/AddressMapScreen.h"

#include "platform/Prompt.h"
#include "registries/BrazilianStates.h"
#include "web/WebAddresses.h"
#include "web/WebWindows.h"
#include "widgets/Captioned.h"
#include "widgets/EditMask.h"
#include "widgets/Screens.h"
#include "widgets/UpperCaseBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineView>

TFormMapsGoogle::TFormMapsGoogle(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Localizar Endereço"));
    setObjectName(QStringLiteral("TFormMapsGoogle"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    // Each street and city box is forced to upper case as the user types.
    auto upperBox = [this](const char* name) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QLatin1String(name));
        keepUpperCase(box);
        return box;
    };
    m_city = upperBox("Cidade");
    m_street = upperBox("Rua");
    m_state = new QComboBox(this);
    m_state->setObjectName(QStringLiteral("Estado"));
    m_state->addItems(brazilianStates());
    m_state->setPlaceholderText(QStringLiteral("UF"));
    // Index -1 leaves no state chosen, so the placeholder shows; buscarEndereco() reads it as an
    // empty state.
    m_state->setCurrentIndex(-1);
    m_cep = new QLineEdit(this);
    m_cep->setObjectName(QStringLiteral("CEP"));
    // The mask is parsed from EditMask notation into Qt's own input mask; its blank character is
    // what displayText() shows in unfilled places.
    m_cep->setInputMask(EditMask::parse(QStringLiteral("00000\\-999;1;_")).qtInputMask());
    m_byAddress = new QPushButton(QStringLiteral("Buscar (Ver Mapa)"), this);
    m_byCep = new QPushButton(QStringLiteral("Buscar por CEP"), this);
    for (QPushButton* b : { m_byAddress, m_byCep })
        b->setAutoDefault(false);

    auto* fields = new QGridLayout;
    fields->addWidget(captioned(QStringLiteral("Cidade"), m_city, this), 0, 0);
    fields->addWidget(captioned(QStringLiteral("Estado"), m_state, this), 0, 1);
    fields->addWidget(captioned(QStringLiteral("Rua  (Quadra, Av, Setor... )"), m_street, this), 0, 2);
    fields->addWidget(m_byAddress, 0, 3, Qt::AlignBottom);
    fields->addWidget(captioned(QStringLiteral("CEP"), m_cep, this), 1, 0);
    fields->addWidget(m_byCep, 1, 1, Qt::AlignBottom);
    fields->setColumnStretch(0, 2);
    // The city and street columns share the spare width in the ratio 2 to 3.
    fields->setColumnStretch(2, 3);

    m_browser = webwindows::makeBrowser(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(m_browser, 1);
    webwindows::centreOnDesktop(this);

    connect(m_byAddress, &QPushButton::clicked, this, &TFormMapsGoogle::buscarEndereco);
    connect(m_byCep, &QPushButton::clicked, this, &TFormMapsGoogle::buscarCep);
}

int TFormMapsGoogle::open(QWidget* parent)
{
    // Without a browser nothing is built or shown, and the caller gets Rejected.
    if (!webwindows::browserAvailable())
        return QDialog::Rejected;
    TFormMapsGoogle screen(parent);
    // The dialog lives on the stack until execModal() returns its result.
    return screens::execModal(&screen);
}

void TFormMapsGoogle::buscarEndereco()
{
    const QString state = m_state->currentIndex() < 0 ? QString() : m_state->currentText();
    // The combo text is used only when a state is really chosen, so an unset box cannot pass for a
    // state.
    if (!web::addressSearchable(m_city->text(), state, m_street->text())) {
        Prompt::instance().information(QStringLiteral("Preencha os campos acima para pesquisar! Cidade, UF e Rua"));
        return;
    }
    showAddress(web::mapAddress(m_city->text(), state, m_street->text()));
}

void TFormMapsGoogle::buscarCep()
{
    // As the box shows it: an empty or half-typed CEP still goes, blanks and hyphen included.
    showAddress(web::mapCepAddress(m_cep->displayText()));
}

void TFormMapsGoogle::showAddress(const QUrl& address)
{
    m_address = address;
    m_browser->setUrl(address);
}
