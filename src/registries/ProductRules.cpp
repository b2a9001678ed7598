#include "registries/ProductRules.h"

#include "data/Query.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cmath>

namespace products {

double salePrice(double cost, double margin) { return cost + cost * margin / 100.0; }

std::optional<QString> missingFields(const QString& code, const QString& description, const QString& price)
{
    if (code.trimmed().isEmpty() || description.trimmed().isEmpty() || price.trimmed().isEmpty())
        return QStringLiteral("Campos Codigo*, Produto*, Preço Venda* são obrigatórios preencha!");
    return std::nullopt;
}

bool codeExists(Database& db, double code)
{
    const sql::Result r = sql::select(db, QStringLiteral("SELECT COUNT(*) FROM tbProdutos WHERE Codigo = ?"), { code });
    return r.ok() && r.scalar().toInt() > 0;
}

bool hasStockEntries(Database& db, double code)
{
    const sql::Result r
        = sql::select(db, QStringLiteral("SELECT COUNT(*) FROM tbReposicao WHERE Codigo = ?"), { code });
    // When the database cannot answer, keep the product: deleting it could orphan its entries.
    return !r.ok() || r.scalar().toInt() > 0;
}

QString noPictureFile() { return QCoreApplication::applicationDirPath() + QStringLiteral("/sem_img.jpg"); }

QString pictureFile(const QString& stored)
{
    if (!stored.isEmpty() && QFileInfo(stored).isFile())
        return stored;
    return noPictureFile();
}

QString codeText(double code) { return QStringLiteral("%1").arg(std::llround(code), 13, 10, QLatin1Char('0')); }

QString plainCode(double code) { return QString::number(std::llround(code)); }

} // namespace products
