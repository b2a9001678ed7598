/*
 * A dialog for finding a product by the start of its description and handing its code back to the
 * screen that opened it. The constructor opens the products table with the "ByDescricao" index,
 * attaches a grid model to it and connects Table::recordChanged to showCurrent, so the labels and
 * picture follow the table's current record. Typing reaches narrow, which filters the table. F2
 * clears that filter. F1 and F3 go through keyPressEvent to select, which acts only when the key
 * matches the tag the caller passed. An event filter on the text box and the grid sends those
 * three keys to the dialog before the child widgets can handle them.
 */
#include "registries/ProductPicker.h"

#include "data/Table.h"
#include "platform/Formats.h"
#include "registries/ProductRules.h"
#include "widgets/TableModel.h"
#include "widgets/UpperCaseBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

TFConsulta::TFConsulta(Database& db, ProductPickerCaller& caller, const QString& callerTag, QWidget* parent)
    : QDialog(parent)
    , m_caller(caller)
    , m_tag(callerTag)
    , m_products(new Table(db, QStringLiteral("tbProdutos"), this))
{
    setWindowTitle(QStringLiteral("Consulta Produtos"));
    setObjectName(QStringLiteral("TFConsulta"));
    m_products->setIndexName(QStringLiteral("ByDescricao"));

    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("descricao"));
    m_text->setMaxLength(50);
    m_grid = new QTableView(this);
    // Each column gives the field, its header, a display format and a width. The code is
    // zero-padded to 13 digits, as codeText does, and the price is shown with two decimals.
    m_model = new TableModel(*m_products,
        { { QStringLiteral("Codigo"), QStringLiteral("Codigo de Barra"), QStringLiteral("0000000000000"), 120, {} },
            { QStringLiteral("Descricao"), QStringLiteral("Descrição"), {}, 320, {} },
            { QStringLiteral("Marca"), QStringLiteral("Marca"), {}, 120, {} },
            { QStringLiteral("Valor"), QStringLiteral("Valor"), QStringLiteral("###,##0.00"), 90, {} } },
        this);
    m_code = new QLabel(this);
    m_code->setObjectName(QStringLiteral("codigo"));
    m_description = new QLabel(this);
    m_price = new QLabel(this);
    m_picture = new QLabel(this);
    // The size is fixed because showCurrent scales each picture to this size less 4 on each side,
    // which is 176×176 inside the frame.
    m_picture->setFixedSize(180, 180);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFrameShape(QFrame::StyledPanel);
    m_status = new QStatusBar(this);
    m_status->setSizeGripEnabled(false);
    // The caller sets what the bar says; the key it names is the caller's own.
    m_status->showMessage(m_tag == QLatin1String("F1")
            ? QStringLiteral(" Digitar Descrição (F2) | Selecionar Codigo e Sair Tecle (F1)")
            : QStringLiteral(" Digitar Descrição (F2) | Selecionar Codigo e Sair Tecle (F3)"));

    auto* details = new QGridLayout;
    details->addWidget(new QLabel(QStringLiteral("Codigo: "), this), 0, 0);
    details->addWidget(m_code, 0, 1);
    details->addWidget(new QLabel(QStringLiteral("Descrição: "), this), 1, 0);
    details->addWidget(m_description, 1, 1);
    details->addWidget(new QLabel(QStringLiteral("Preço Unitário: "), this), 2, 0);
    details->addWidget(m_price, 2, 1);
    details->setColumnStretch(1, 1);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Digite a Descrição do Produto: "), this));
    left->addWidget(m_text);
    left->addLayout(details);
    left->addStretch();
    top->addLayout(left, 1);
    top->addWidget(m_picture);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_status);

    // The index is set before the table opens, and the table is open before first() and
    // showCurrent() read its current record.
    m_products->open();
    m_model->attach(m_grid);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    connect(m_products, &Table::recordChanged, this, &TFConsulta::showCurrent);
    keepUpperCase(m_text);
    // textEdited is not emitted for programmatic changes, so only the operator's typing narrows
    // the list.
    connect(m_text, &QLineEdit::textEdited, this, [this] { narrow(m_text->text()); });
    m_products->first();
    // Called directly so the labels and picture are filled at start without waiting for a
    // recordChanged.
    showCurrent();
    m_text->setFocus();
    // The keys belong to the window, whichever of its controls has the focus.
    m_text->installEventFilter(this);
    m_grid->installEventFilter(this);
    resize(820, 560);
}

void TFConsulta::narrow(const QString& text)
{
    // Empty text removes the filter instead of filtering on nothing. For example, typing "PAR"
    // keeps only descriptions beginning with PAR, and erasing back to empty lists every product.
    if (text.isEmpty())
        m_products->clearFilter();
    else
        m_products->setFilter(Filter::beginsWith(QStringLiteral("Descricao"), text));
    // A new filter puts the cursor on its first product already.
    showCurrent();
}

void TFConsulta::showCurrent()
{
    // When nothing matches, every label is blanked and pictureFile gets an empty name, so it falls
    // back to the no-picture file.
    const bool any = !m_products->isEmpty();
    m_code->setText(any ? products::codeText(m_products->number(QStringLiteral("Codigo"))) : QString());
    m_description->setText(any ? m_products->text(QStringLiteral("Descricao")) : QString());
    m_price->setText(any ? fmt::formatFloat(QStringLiteral("###,##0.00"), m_products->number(QStringLiteral("Valor")))
                         : QString());
    m_pictureFile = products::pictureFile(any ? m_products->text(QStringLiteral("FotoProduto")) : QString());
    QImageReader reader(m_pictureFile);
    const QImage image = reader.read();
    // The image is null when neither the product's file nor the fallback file can be read, so a
    // text takes the place of the picture.
    if (image.isNull()) {
        m_picture->setPixmap(QPixmap());
        m_picture->setText(QStringLiteral("Sem imagem"));
    } else {
        m_picture->setPixmap(QPixmap::fromImage(image).scaled(
            m_picture->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

bool TFConsulta::select(int key)
{
    // The key becomes "F1" or "F3" so it can be compared with the tag. For example, with tag "F3"
    // a press of F1 gives "F1", the comparison fails and nothing is written. Any other key gives
    // an empty string and false.
    const QString pressed = key == Qt::Key_F1 ? QStringLiteral("F1") : key == Qt::Key_F3 ? QStringLiteral("F3") : QString();
    if (pressed.isEmpty() || pressed != m_tag || m_products->isEmpty())
        return false;
    QLineEdit* box = m_caller.productCodeBox();
    // Without a code box there is nowhere to write the code, so the dialog stays open.
    if (!box)
        return false;
    // Plain digits: the caller looks the product up when the operator presses Enter there.
    box->setText(products::plainCode(m_products->number(QStringLiteral("Codigo"))));
    accept();
    // The box gets the focus only after accept() has closed the dialog.
    box->setFocus(Qt::OtherFocusReason);
    return true;
}

void TFConsulta::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        // The list shows every product again; the text stays, selected, to be typed over.
        narrow(QString());
        m_text->setFocus();
        m_text->selectAll();
        return;
    case Qt::Key_F1:
    case Qt::Key_F3:
        // The key is consumed even when select refuses it, so the caller's other key does nothing
        // at all.
        select(event->key());
        return;
    default:
        // Every other key goes to QDialog, which keeps its standard handling such as Escape
        // closing the dialog.
        QDialog::keyPressEvent(event);
    }
}

bool TFConsulta::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Only F1 to F3 are intercepted. Typing and grid navigation still reach the child widgets,
        // and returning true keeps the child from also handling these three keys.
        if (key == Qt::Key_F1 || key == Qt::Key_F2 || key == Qt::Key_F3) {
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
