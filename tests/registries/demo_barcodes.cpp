// Runs the barcode screens by hand on a throw-away shop: "gerador" (default, from the menu),
// "produto" (opened for a new product, the code lands in a box), "etiquetas", or "pdf FOLDER" to
// write the generator's sheet and both label sheets there. Not a test; built on request (target
// demo_barcodes) to look at the screens and the sheets.
#include "TestDatabase.h"
#include "data/Query.h"
#include "data/Table.h"
#include "printing/Painting.h"
#include "registries/BarcodeGeneratorScreen.h"
#include "registries/ClientReports.h"
#include "registries/LabelSheets.h"
#include "registries/LabelsScreen.h"
#include "widgets/Theme.h"
#include "widgets/Translations.h"
#include "widgets/WidgetPrompt.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

int main(int argc, char** argv)
{
    // The application object has to exist before the theme, the translations or any widget; every
    // screen below is built after these three calls.
    QApplication app(argc, argv);
    theme::apply();
    translations::install();
    // The first argument picks the screen. The comparisons below are exact, so any other word
    // falls through to the generator at the end of main.
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gerador");
    // The prompt is registered as the instance. It is declared before the database and the
    // screens, so it outlives every screen that may show a message.
    WidgetPrompt prompt;
    Prompt::setInstance(&prompt);
    TestDatabase tdb;
    // Codes are doubles because most exceed a 32-bit int. A double holds these 13-digit integers
    // exactly, since they stay far below 2^53 (about 9.0e15).
    const struct {
        double code;
        const char* description;
        double price;
        const char* unit;
        const char* brand;
    } products[] = {
        { 7891234567895, "CABO USB TIPO C 1 METRO REFORÇADO", 12.5, "UN", "MULTILASER" },
        { 12345670, "CABO HDMI 2M", 25.9, "UN", "ELG" },
        { 4006381333931, "CAPA CELULAR SILICONE TRANSPARENTE ANTI IMPACTO", 19.9, "PC", "GENÉRICA" },
        { 5901234123457, "FONE DE OUVIDO BLUETOOTH", 1049, "UN", "JBL" },
        { 7890000000000, "CARREGADOR TURBO 20W", 59.99, "CX", "SAMSUNG" },
        { 7891234567890, "PELICULA DE VIDRO 3D", 9.5, "UN", "GENÉRICA" },
        { 7896543210982, "BATERIA 9V ALCALINA", 14.0, "UN", "DURACELL" },
        { 7893333333333, "PILHA AA PALITO C/4", 8.75, "CX", "RAYOVAC" },
    };
    // The literals are UTF-8, so fromUtf8 keeps letters such as Ç and É. Every product gets the
    // same category.
    for (const auto& p : products)
        sql::exec(tdb.db(),
            QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor, Unidade, Marca, Categoria) VALUES (?, ?, "
                           "?, ?, ?, 'ACESSÓRIOS')"),
            { p.code, QString::fromUtf8(p.description), p.price, QString::fromUtf8(p.unit),
                QString::fromUtf8(p.brand) });

    // "pdf" never runs the event loop: it writes three files and returns at once.
    if (what == u"pdf") {
        const QDir out(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::currentPath());
        // The index is chosen before open. The shared TableRows then serves both label sheets from
        // the one open table.
        Table table(tdb.db(), QStringLiteral("tbProdutos"));
        table.setIndexName(QStringLiteral("ByCodigo"));
        table.open();
        auto rows = std::make_shared<clients::TableRows>(table);
        // Each export's error text is appended, so an empty string means all three files were
        // written. That empty string also gives exit status 0.
        QString error = printing::exportPdf(
            barcodes::barcodeSheet(QStringLiteral("7891234567895")), out.filePath(QStringLiteral("folha.pdf")));
        error += printing::exportPdf(barcodes::standardLabels(rows), out.filePath(QStringLiteral("padrao.pdf")));
        error += printing::exportPdf(barcodes::shelfLabels(rows), out.filePath(QStringLiteral("gondola.pdf")));
        if (!error.isEmpty())
            qCritical("%s", qPrintable(error));
        return error.isEmpty() ? 0 : 1;
    }
    if (what == u"etiquetas") {
        TForEtiquetas screen(tdb.db());
        return screen.exec();
    }
    // A bare form with a code box and a button plays the product screen, so the generator can be
    // tried in Sim mode.
    if (what == u"produto") {
        QWidget product;
        auto* form = new QFormLayout(&product);
        auto* code = new QLineEdit(&product);
        auto* generate = new QPushButton(QStringLiteral("Gerar Codigo Barra"), &product);
        form->addRow(QStringLiteral("Codigo"), code);
        form->addRow(generate);
        // The lambda captures by reference, which holds because app.exec runs inside main. Each
        // click builds a new modal generator parented to the form, and its codeChosen fills the
        // box.
        QObject::connect(generate, &QPushButton::clicked, &product, [&] {
            TFGeraCodigoBarra screen(tdb.db(), TFGeraCodigoBarra::Mode::Sim, &product);
            QObject::connect(&screen, &TFGeraCodigoBarra::codeChosen, code, &QLineEdit::setText);
            screen.exec();
        });
        product.show();
        return app.exec();
    }
    // This is the default, and it is reached for any unrecognised argument: the generator in Nao
    // mode, with its dialog result as the exit code.
    TFGeraCodigoBarra screen(tdb.db(), TFGeraCodigoBarra::Mode::Nao);
    return screen.exec();
}
