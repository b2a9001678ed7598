#include "data/Schema.h"

#include "platform/Formats.h"

#include <QDate>
#include <QHash>
#include <QTime>
#include <cmath>

namespace schema {

namespace {

// Fields are written "Name:Type", separated by '|'. Types: A autoincrement, Tn text of n
// characters (T alone: no limit), N number, $ money, I integer, D date, H time, Mn memo, Gn graphic.
QList<Field> parseFields(const char* text)
{
    QList<Field> out;
    for (const QString& item : QString::fromUtf8(text).split(u'|')) {
        const int colon = item.lastIndexOf(u':');
        Field f;
        f.name = item.left(colon).trimmed();
        const QString t = item.mid(colon + 1).trimmed();
        const int n = t.mid(1).toInt();
        switch (t.at(0).toLatin1()) {
        case 'A':
            f.type = FieldType::AutoInc;
            break;
        case 'T':
            f.type = FieldType::Text;
            f.width = n;
            break;
        case 'N':
            f.type = FieldType::Number;
            break;
        case '$':
            f.type = FieldType::Money;
            break;
        case 'I':
            f.type = FieldType::Integer;
            break;
        case 'D':
            f.type = FieldType::Date;
            break;
        case 'H':
            f.type = FieldType::Time;
            break;
        case 'M':
            f.type = FieldType::Memo;
            break;
        case 'G':
            f.type = FieldType::Graphic;
            break;
        default:
            qFatal("bad field type in the catalogue: %s", qPrintable(item));
        }
        out << f;
    }
    return out;
}

// Indexes are written "name=Field" separated by ';'; a leading '!' marks a unique index.
QList<Index> parseIndexes(const char* text)
{
    QList<Index> out;
    if (!text || !*text)
        return out;
    for (const QString& item : QString::fromUtf8(text).split(u';')) {
        Index ix;
        QString s = item.trimmed();
        if (s.startsWith(u'!')) {
            ix.unique = true;
            s.remove(0, 1);
        }
        const int eq = s.indexOf(u'=');
        ix.name = s.left(eq);
        ix.fields = s.mid(eq + 1).split(u',');
        out << ix;
    }
    return out;
}

// The bills tables share their first fields.
const char* billsHead = "Chave:A|DocParcela:N|Letra:T1|Fantasia:T30|Nome:T60|Codigo:N|DataEmissao:D|DataVencimento:D|"
                        "DataPagamento:D|NumeroPedido:N|Cartorio:T20|";
const char* billsTail = "ValorTitulo:N|Valordocumento:N|CodBanco:T10|CodAgencia:T10|NConta:T20|NTituloBanco:T15|"
                        "Carteira:T15|Especie:T8|Transacao:T10|";
const char* billsCheque = "PrazoProt:D|NChequeTerceiro:T15|DataChequeTerc:D|CodBancoTerc:T10|NomeAgenciaTerc:T20|"
                          "Emitente:T30|CodAgenciaTerc:T10|NumeroContaTerc:T20|ValorChequeTerc:$|Codfatura:T10|"
                          "Tipopgto:T10";

QList<TableDef> build()
{
    struct Raw {
        const char* name;
        const char* file;
        const char* key;
        QByteArray fields;
        const char* indexes;
    };
    const QByteArray receberFields = QByteArray(billsHead) + "Observacoes:M30|" + billsTail + billsCheque;
    const QByteArray pagarFields = QByteArray(billsHead) + "Observacoes:T255|" + billsTail + "Intrucao:M15|"
        + billsCheque + "|Checkbox:T3";
    const QByteArray checkboxFields = [] {
        QByteArray s;
        for (int i = 1; i <= 18; ++i)
            s += QByteArray(i > 1 ? "|" : "") + QByteArray::number(i).rightJustified(2, '0') + ":T5";
        return s;
    }();

    const QList<Raw> raw = {
        { "USUARIOS", "USUARIOS.DB", "ID",
            "ID:A|DT_INC:D|DT_ALT:D|STATUS:T1|NOME:T30|LOGIN:T15|SENHA:T128|ADMIN:T1", "" },
        { "Checkbox", "Checkbox.db", "", checkboxFields, "" },
        { "configExt", "configExt.db", "", "Desconto:N|1:T1|2:N|3:T1|5:T1|4:N|6:N|7:T1|8:N|9:T20|10:N", "" },
        { "tb_mensagems", "tb_mensagems.db", "", "Mensagem1:M|Mensagem2:M", "" },
        { "logo", "logo.db", "", "LogoCaminho:T255|Logo2:T255|Logo3:G1", "" },
        { "tbPortaImpressora", "tbPortaImpressora.db", "",
            "Porta:T255|Imprimir:T1|Auto:N|Update:T20|Daruma:T1", "" },
        { "tbCamposRef", "tbCamposRef.db", "",
            "Equipamento:T30|NSerie:T30|DadosOS:T30|Obs:T30|Previsao:T50|TituloOS:T100|TituloOC:T100|"
            "TituloEntrega:T100|1:T30|2:T30|3:T30|4:T30|5:T30",
            "" },
        { "empresa", "empresa.DB", "Chave",
            "Chave:A|Empresa:T50|End:T100|Cidade:T50|Telefone:T20|Bairro:T30|Site:T200|Email:T200|Cep:T10|"
            "Cnpj:T20|IE:T25|Telefone2:T20|Telefone3:T20|Logo:G5|Uf:T2",
            "ByEmpresa=Empresa" },
        { "tbCliente", "tbCliente.DB", "Chave",
            "Chave:A|Data:D|Codigo:I|Nome:T50|CIC:T20|RG:T20|Fone:T20|Endereco:T60|Email:T60|Obs:M1|Apelido:T20|"
            "UF:T2|Cidade:T40|CEP:T9|CARRO:T30|MODELO:T30|ANO:T30|PLACA:T10|FABRICANTE:T30|Msg:M240|Celular:T20",
            "byCodigo=Codigo;byNome=Nome;byData=Data" },
        { "tbfornecedor", "tbfornecedor.db", "Chave",
            "Chave:A|Codigo:N|Nome:T100|Contato:T30|CNPJ_CPF:T30|TipoServico:T255|Transportadora:T50|"
            "CndPagamento:T50|Desconto:N|EntregaDias:N|Situacao:T30|Telefone:T15",
            "byCodigo=Codigo;byNome=Nome" },
        { "tbFunciocario", "tbFunciocario.db", "Chave",
            "Chave:A|Codigo:N|Nome:T100|CPF:T20|RG:T20|Comissao:N|Comissionario:T1|Cargo:T50|CEP:T20|"
            "Endereco:T100|Bairro:T100|Cidade:T100|Telefone:T20|Celular:T20|Email:T60|Funcao:T30|UF:T2",
            "ByCodigo=Codigo;ByNome=Nome" },
        { "tbFuncao", "tbFuncao.db", "", "Funcao:T30", "" },
        { "tbProdutos", "tbProdutos.db", "",
            "Codigo:N|Descricao:T50|Valor:$|Estoque:N|Unidade:T5|Marca:T30|Categoria:T30|PrecoCusto:$|"
            "EstoqueMinimo:N|Margem:N|FotoProduto:T255|Qtd:N|MonitorarEstq:T3|PermiteVenda:T3|DataVencimento:D|"
            "VendaKg:T1|PrecoAtacado:$|QtdAtacado:N",
            "ByCodigo=Codigo;ByDescricao=Descricao;!UnicoCodigo=Codigo" },
        { "tbCategoria", "tbCategoria.db", "", "Categoria:T30", "" },
        { "tbMarcas", "tbMarcas.db", "", "Marca:T30", "" },
        { "tbMedidas", "tbMedidas.db", "", "UnMedida:T5", "" },
        { "tbReposicao", "tbReposicao.DB", "Chave",
            "Chave:A|Data:D|Hora:H|Codigo:N|Descricao:T50|Marca:T30|Categoria:T30|Qtd:N|PrecoCompra:$|NFiscal:N|"
            "Finalizada:T1|Fornecedor:T100",
            "ByCodigo=Codigo" },
        { "TOrdemServico", "TOrdemServico.DB", "Chave",
            "Chave:A|Data:D|Codigo:N|OsOc:T2|Andamento:T100|Atendente:T100|Tecnico:T100|CodCliente:N|"
            "NomeCliente:T50|CPFCNPJ:T30|Fone:T20|Celular:T20|Equopamento:T50|NumSerie:T100|DefeitoReclama:T255|"
            "Obs:T255|DataEntrega:D|HoraEntrega:H|VrTotal:$|DtOs:D|HrOs:H|Desconto:N|HrAlteracao:H|"
            "ForPagamento:T20|CodVendedor:N",
            "ByChave=Chave;byData=Data;byCodigo=Codigo;byDtOs=DtOs" },
        { "tbitemsordem", "tbitemsordem.db", "Chave",
            "Chave:A|Qtd:N|ValorUni:N|Valor:$|CodVenda:N|CodBarra:N|Descricao:T255|Monitorar:T3",
            "ByCodVenda=CodVenda;byCodBarra=CodBarra" },
        { "tbVendas", "tbVendas.db", "Chave",
            "Chave:A|DtVenda:D|CodVenda:N|CodVendedor:N|CodCliente:N|NomeCliente:T100|NF:N|ForPagamento:T20|"
            "VrVenda:N|VrRecebido:N|VLDesconto:N|Finalizada:T3|VenOs:T2|DtModifica:D|HrVenda:H|Parcelas:N|"
            "Operador:T50|Obs:T255",
            "byCodVenda=CodVenda;byDtVenda=DtVenda" },
        { "tbItems", "tbItems.DB", "Chave",
            "Chave:A|CodBarra:N|CodVenda:N|Qtd:N|Link:I|ValorUni:N|Descricao:T50|SubTotal:N|Monitorar:T3",
            "ByLink=Link;byCodBarra=CodBarra" },
        { "tbreceber", "tbreceber.DB", "Chave", receberFields,
            "BydataVenc=DataVencimento;byCodigo=Codigo;byfantasia=Fantasia;byDataPagamento=DataPagamento" },
        { "tbpagar", "tbpagar.db", "Chave", pagarFields,
            "Bydataven=DataVencimento;byCodigo=Codigo;byfantasia=Fantasia;byDataPagamento=DataPagamento" },
        { "cadastro", "cadastro.db", "Chave",
            "Chave:A|Codigo:I|Codigo2:N|Valor:N|Reci:T255|End:T255|Importancia:T255|Referente:T255|Cidade:T255|"
            "Dia mes:T255|Emitente:T255|Cpf:T50|End2:T255|Empresa:T255|Tel:T50|Outros:T255|Valor2:T255|"
            "Cpfpagador:T50|Rg_pagador:T50|UF:T2|Celular:T15|Rgemitente:T50|DataVecimento:T100|Aos:T255|"
            "Pagarei:T255|Ncpf:T100|Nemitente:T255|Nrg_emitente:T100|Ncpf_emitente:T100|Nendereço:T255|Obs:M1|"
            "Data2:N|Mes:T30|Obs_recibo:T255",
            "byCodigo=Codigo;bynome=Reci" },
        { "BD_NP", "BD_NP.db", "Chave",
            "Chave:A|Codigo:N|Valor:T255|Aos:T255|Pagarei:T255|Cpf:T30|Dia:N|Mes:T30|Ano:N|Ou:T255|Cidade:T200|"
            "Uf:T2|Data extenso:T200|Emitente:T200|Cpf_emitente:T30|Rg_emitente:T30|End_emitente:T200|Msg:T255",
            "byCodigo=Codigo;ByPagarei=Pagarei" },
        // Tables of our own, added after the first version of the database (see Database::migrate).
        // The electronic invoices taken into stock, by access key, so that none enters twice.
        { "tbNFeImportada", "tbNFeImportada.db", "Chave",
            "Chave:A|ChaveAcesso:T44|NFiscal:N|Serie:N|Emissao:D|CNPJ:T14|Fornecedor:T100|Itens:I|"
            "DataImportacao:D|HoraImportacao:H",
            "!byChaveAcesso=ChaveAcesso" },
        // Which of our products a supplier's own item code is, and how many units its package holds.
        { "tbFornecedorProduto", "tbFornecedorProduto.db", "Chave",
            "Chave:A|CNPJ:T14|CodFornecedor:T60|Codigo:N|Fator:N",
            "!byFornecedorCodigo=CNPJ,CodFornecedor" },
        // The till: a session per operator and computer, from the float to the closing count.
        // Fechado "N" while the drawer is open, "S" once counted.
        { "tbCaixaSessao", "tbCaixaSessao.db", "Chave",
            "Chave:A|Operador:T50|Computador:T100|DataAbertura:D|HoraAbertura:H|Troco:$|Fechado:T1|"
            "DataFechamento:D|HoraFechamento:H|FechadoPor:T50|Esperado:$|Contado:$|Diferenca:$|Obs:T255",
            "byFechado=Fechado;byDataAbertura=DataAbertura" },
        // Money taken out of the drawer (SANGRIA) or put in (SUPRIMENTO) during a session.
        { "tbCaixaMovimento", "tbCaixaMovimento.db", "Chave",
            "Chave:A|Sessao:I|Tipo:T10|Valor:$|Motivo:T100|Operador:T50|Data:D|Hora:H", "bySessao=Sessao" },
        // The sales finalized while a session was open; a sale belongs to one session at most.
        { "tbCaixaVenda", "tbCaixaVenda.db", "Chave", "Chave:A|Sessao:I|Venda:I", "bySessao=Sessao;!byVenda=Venda" },
        // What the closing found, per payment form.
        { "tbCaixaContagem", "tbCaixaContagem.db", "Chave",
            "Chave:A|Sessao:I|Forma:T20|Esperado:$|Contado:$|Diferenca:$", "!bySessaoForma=Sessao,Forma" },
        // The running stock of every product code that ever moved: what came in, what counter
        // sales took and what service orders used, each kept by the database itself in the same
        // transaction as the row that moved it (see data/StockLedger). The sums over the
        // movements stay the definition; this is their running total.
        { "tbEstoqueProduto", "tbEstoqueProduto.db", "",
            "Codigo:N|Entradas:N|Vendidos:N|UsadosOS:N",
            "!byCodigo=Codigo" },
        // The warranty of a service order, written when the order is delivered or finished: until
        // when its services and its parts are guaranteed, and the terms the shop gave with it
        // then, so the client's copy printed later says what was promised.
        { "tbGarantiaOS", "tbGarantiaOS.db", "Chave",
            "Chave:A|Ordem:I|Inicio:D|FimServico:D|FimProduto:D|Termos:M1",
            "!byOrdem=Ordem" },
        // Which computer an unfinished counter sale belongs to (Venda = tbVendas.Chave): the
        // counter resumes only its own, so two counters on one server never share a sale. Written
        // with the sale and removed when it is finalized, cancelled or deleted.
        { "tbVendaAberta", "tbVendaAberta.db", "",
            "Venda:I|Computador:T100|Operador:T50|Data:D|Hora:H",
            "!byVenda=Venda;byComputador=Computador" },
    };

    QList<TableDef> out;
    for (const Raw& r : raw) {
        TableDef t;
        t.name = QString::fromUtf8(r.name);
        t.fileName = QString::fromUtf8(r.file);
        t.key = QString::fromUtf8(r.key);
        t.fields = parseFields(r.fields.constData());
        t.indexes = parseIndexes(r.indexes);
        // The open bills by due date: what the due-bill alert and the overdue lists show, and
        // nothing else, so that a shop's years of settled bills are never walked to find them.
        if (t.name == QLatin1String("tbreceber") || t.name == QLatin1String("tbpagar"))
            t.indexes << Index { QStringLiteral("byVencimentoAberto"), { QStringLiteral("DataVencimento") }, false,
                openBillCondition() };
        out << t;
    }
    return out;
}

} // namespace

const Field* TableDef::field(const QString& n) const
{
    for (const Field& f : fields)
        if (f.name.compare(n, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

const Index* TableDef::index(const QString& n) const
{
    for (const Index& i : indexes)
        if (i.name.compare(n, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

int TableDef::fieldIndex(const QString& n) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const QList<TableDef>& tables()
{
    static const QList<TableDef> all = build();
    return all;
}

const TableDef* table(const QString& name)
{
    static const QHash<QString, const TableDef*> byName = [] {
        QHash<QString, const TableDef*> h;
        for (const TableDef& t : tables())
            h.insert(t.name.toLower(), &t);
        return h;
    }();
    QString n = name.trimmed().toLower();
    if (n.endsWith(QLatin1String(".db")))
        n.chop(3);
    return byName.value(n, nullptr);
}

QString openBillCondition(const QString& field)
{
    // Written with a constant date, not a bound one, so that both engines see at planning time
    // that a query with this very condition may read the index of open bills alone.
    return QStringLiteral("%1 IS NULL OR %1 < '1990-01-01'").arg(quote(field));
}

QString quote(const QString& identifier)
{
    // Lower case serves both engines: PostgreSQL keeps the tables' names in lower case, SQLite
    // matches names without regard to case.
    QString s = identifier.toLower();
    s.replace(u'"', QLatin1String("\"\""));
    return u'"' + s + u'"';
}

std::optional<QString> check(const TableDef& table, const Field& field, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QString where = QStringLiteral("\"%1\" (%2)").arg(field.name, table.name);
    switch (field.type) {
    case FieldType::Text:
    case FieldType::Memo: {
        const QString s = value.toString();
        if (field.width > 0 && field.type == FieldType::Text && s.size() > field.width)
            return QStringLiteral("O campo %1 aceita no máximo %2 caracteres; o valor informado tem %3.")
                .arg(where)
                .arg(field.width)
                .arg(s.size());
        return std::nullopt;
    }
    case FieldType::Number:
    case FieldType::Money:
    case FieldType::Integer:
    case FieldType::AutoInc: {
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString();
            if (s.trimmed().isEmpty())
                return std::nullopt;
            const auto r = fmt::parseNumber(s);
            if (!r.ok())
                return QStringLiteral("O campo %1 aceita apenas números: %2").arg(where, r.error);
            return check(table, field, r.value);
        }
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return QStringLiteral("O campo %1 aceita apenas números.").arg(where);
        if ((field.type == FieldType::Integer || field.type == FieldType::AutoInc)
            && (d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0))
            return QStringLiteral("O campo %1 aceita apenas números inteiros.").arg(where);
        return std::nullopt;
    }
    case FieldType::Date: {
        if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
            return value.toDate().isValid() ? std::nullopt
                                            : std::optional<QString>(QStringLiteral("Data inválida no campo %1.").arg(where));
        const QString s = value.toString();
        if (QDate::fromString(s, Qt::ISODate).isValid())
            return std::nullopt;
        const auto r = fmt::parseDate(s);
        if (!r.ok())
            return QStringLiteral("Campo %1: %2").arg(where, r.error);
        return std::nullopt;
    }
    case FieldType::Time: {
        if (value.typeId() == QMetaType::QTime || value.typeId() == QMetaType::QDateTime)
            return value.toTime().isValid() ? std::nullopt
                                            : std::optional<QString>(QStringLiteral("Hora inválida no campo %1.").arg(where));
        const auto r = fmt::parseTime(value.toString());
        if (!r.ok())
            return QStringLiteral("Campo %1: %2").arg(where, r.error);
        return std::nullopt;
    }
    case FieldType::Graphic:
        return std::nullopt;
    }
    return std::nullopt;
}

QVariant toStorage(const Field& field, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (field.type) {
    case FieldType::Text:
    case FieldType::Memo: {
        const QString s = value.toString();
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case FieldType::Number:
    case FieldType::Money:
        if (value.typeId() == QMetaType::QString) {
            if (value.toString().trimmed().isEmpty())
                return QVariant();
            return fmt::parseNumber(value.toString()).value;
        }
        return value.toDouble();
    case FieldType::Integer:
    case FieldType::AutoInc:
        if (value.typeId() == QMetaType::QString) {
            if (value.toString().trimmed().isEmpty())
                return QVariant();
            return qlonglong(fmt::parseNumber(value.toString()).value);
        }
        return qlonglong(std::llround(value.toDouble()));
    case FieldType::Date: {
        QDate d;
        if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
            d = value.toDate();
        else {
            d = QDate::fromString(value.toString(), Qt::ISODate);
            if (!d.isValid())
                d = fmt::parseDate(value.toString()).value;
        }
        return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant();
    }
    case FieldType::Time: {
        QTime t = (value.typeId() == QMetaType::QTime || value.typeId() == QMetaType::QDateTime)
            ? value.toTime()
            : fmt::parseTime(value.toString()).value;
        return t.isValid() ? QVariant(t.toString(QStringLiteral("HH:mm:ss"))) : QVariant();
    }
    case FieldType::Graphic:
        return value.toByteArray();
    }
    return value;
}

QVariant fromStorage(const Field& field, const QVariant& stored)
{
    if (!stored.isValid() || stored.isNull())
        return QVariant();
    switch (field.type) {
    case FieldType::Date:
        // SQLite keeps ISO text, PostgreSQL a date.
        if (stored.typeId() == QMetaType::QDate || stored.typeId() == QMetaType::QDateTime)
            return stored.toDate();
        return QDate::fromString(stored.toString(), Qt::ISODate);
    case FieldType::Time:
        if (stored.typeId() == QMetaType::QTime || stored.typeId() == QMetaType::QDateTime)
            return stored.toTime();
        return QTime::fromString(stored.toString(), QStringLiteral("HH:mm:ss"));
    case FieldType::Number:
    case FieldType::Money:
        return stored.toDouble();
    case FieldType::Integer:
    case FieldType::AutoInc:
        return stored.toLongLong();
    case FieldType::Graphic:
        return stored.toByteArray();
    default:
        return stored.toString();
    }
}

} // namespace schema
