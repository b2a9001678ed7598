// Runs the service order screen by hand on a throw-away database with a few clients, products,
// stock and staff. Not a test; built on request (target demo_service_orders) to look at the screen
// and to take a job from intake to payment with the keyboard.
#include "TestDatabase.h"
#include "data/Query.h"
#include "service_orders/ServiceOrderScreen.h"
#include "widgets/Theme.h"
#include "widgets/Translations.h"
#include "widgets/WidgetPrompt.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    theme::apply();
    translations::install();
    WidgetPrompt prompt;
    Prompt::setInstance(&prompt);
    TestDatabase tdb;
    tdb.unlockUsers();
    Database& db = tdb.db();
    sql::exec(db, QStringLiteral("UPDATE configExt SET Desconto = 10"));
    sql::exec(db,
        QStringLiteral("INSERT INTO tbCliente (Codigo, Nome, CIC, Fone, Celular) VALUES "
                       "(1, 'MARIA DA CONCEIÇÃO', '123.456.789-09', '(81)3333-4444', '(81)99999-0000'), "
                       "(2, 'OFICINA DO ZÉ', '12.345.678/0001-90', '(81)3222-1111', NULL)"));
    sql::exec(db,
        QStringLiteral("INSERT INTO tbFunciocario (Codigo, Nome, Funcao) VALUES (1, 'PAULO', 'TÉCNICO'), "
                       "(2, 'RITA', 'ATENDENTE'), (3, 'JOÃO', 'TÉCNICO')"));
    sql::exec(db,
        QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor, MonitorarEstq, PermiteVenda) VALUES "
                       "(7891000000017, 'CABO HDMI 2M', 10, 'S', 'N'), (55, 'FONTE 12V', 5.5, 'S', 'S'), "
                       "(90, 'MAO DE OBRA', 30, 'N', 'N'), (12, 'TELA 5 POL', 180, 'S', 'N')"));
    sql::exec(db,
        QStringLiteral("INSERT INTO tbReposicao (Codigo, Qtd, Finalizada) VALUES (7891000000017, 5, 'S'), "
                       "(55, 20, 'S')"));
    TFormOrdem screen(db);
    screen.setWindowState(Qt::WindowMaximized);
    return screen.exec();
}
