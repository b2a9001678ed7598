/*
 * Builds the CEP request URL, runs the request synchronously with a time-out, and parses the
 * key=value answer into an Address. Lookup::query sends one GET and blocks in a local event loop
 * until the reply finishes or the timer aborts it. It then sorts the outcome into a time-out, a
 * network failure, an HTTP error status or a parsed answer. parseAnswer decodes each key and value
 * separately, falling back from UTF-8 to Windows-1252 or Latin-1.
 */
#include "registries/CepLookup.h"

#include "platform/Folders.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUrlQuery>

namespace cep {

QUrl requestUrl(const QString& serviceAddress, const QString& cep)
{
    QString base = serviceAddress.trimmed();
    if (!base.endsWith(QLatin1String("web_cep.php"), Qt::CaseInsensitive)) {
        if (!base.endsWith(u'/'))
            base += u'/';
        base += QLatin1String("web_cep.php");
    }
    QUrl url(base);
    QUrlQuery query;
    // Query items are encoded by QUrlQuery, so whatever the box holds stays one value.
    query.addQueryItem(QStringLiteral("cep"), QString::fromLatin1(QUrl::toPercentEncoding(cep)));
    // Asks for the key=value form that parseAnswer reads.
    query.addQueryItem(QStringLiteral("formato"), QStringLiteral("query_string"));
    url.setQuery(query);
    return url;
}

namespace {

    QByteArray decodePart(QByteArray part)
    {
        // '+' becomes a space before percent-decoding, so a plus sent as %2B survives as '+'.
        part.replace('+', ' ');
        return QByteArray::fromPercentEncoding(part);
    }

    QString toText(const QByteArray& bytes)
    {
        // Stateless: a value ending in a lone Latin-1 byte ("S%E9") is an error, not half a character
        // kept back for input that never comes.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(bytes);
        if (!utf8.hasError())
            return text;
        // Tried only when the bytes are not valid UTF-8. Latin-1 is the last resort when this
        // codec is unavailable.
        QStringDecoder cp1252("windows-1252");
        if (cp1252.isValid())
            return cp1252(bytes);
        return QString::fromLatin1(bytes);
    }

} // namespace

Address parseAnswer(const QByteArray& answer)
{
    QHash<QString, QString> values;
    // Splitting before decoding keeps an encoded "&" or "=" inside its value.
    for (const QByteArray& pair : answer.trimmed().split('&')) {
        const qsizetype eq = pair.indexOf('=');
        // Pairs without '=' or with an empty key are skipped.
        if (eq <= 0)
            continue;
        // Keys are upper-cased so that cidade and CIDADE both match the lookups below.
        const QString key = toText(decodePart(pair.left(eq))).trimmed().toUpper();
        // The first occurrence of a key wins and later duplicates are ignored.
        if (!values.contains(key))
            values.insert(key, toText(decodePart(pair.mid(eq + 1))).trimmed());
    }
    Address a;
    const QString tipo = values.value(QStringLiteral("TIPO_LOGRADOURO"));
    const QString logradouro = values.value(QStringLiteral("LOGRADOURO"));
    // Trimming drops the joining space when one part is missing, so a lone LOGRADOURO gives just
    // its text.
    a.endereco = (tipo + u' ' + logradouro).trimmed();
    a.bairro = values.value(QStringLiteral("BAIRRO"));
    a.cidade = values.value(QStringLiteral("CIDADE"));
    a.uf = values.value(QStringLiteral("UF"));
    a.hasAddress = !a.endereco.isEmpty() || !a.bairro.isEmpty() || !a.cidade.isEmpty() || !a.uf.isEmpty();
    return a;
}

Lookup::Lookup(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

QString Lookup::configuredService() { return settings::value(QLatin1String(serviceSetting)).toString().trimmed(); }

Result Lookup::query(const QString& serviceAddress, const QString& cep)
{
    Result result;
    QNetworkRequest request(requestUrl(serviceAddress, cep));
    // Follows redirects, except ones that go from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    // The timer aborts the reply, which then finishes and ends the loop through the finished
    // connection. timedOut tells this case apart from a genuine network error.
    connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(m_timeoutMs);
    // A reply that is already finished may have emitted finished before the connection, so the
    // loop is skipped rather than left waiting for the time-out.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    // Zero when no HTTP answer arrived, which separates transport failures from HTTP error
    // statuses below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (timedOut) {
        // The seconds are rounded up: 5000 ms shows 5 and 4500 ms also shows 5.
        result.error = QStringLiteral("O serviço de CEP não respondeu em %1 segundos. Verifique a conexão com a "
                                      "internet e tente de novo.")
                           .arg((m_timeoutMs + 999) / 1000);
    } else if (reply->error() != QNetworkReply::NoError && status == 0) {
        QString why;
        switch (reply->error()) {
        case QNetworkReply::ConnectionRefusedError:
            why = QStringLiteral("conexão recusada");
            break;
        case QNetworkReply::HostNotFoundError:
            why = QStringLiteral("servidor não encontrado");
            break;
        case QNetworkReply::RemoteHostClosedError:
            why = QStringLiteral("o servidor fechou a conexão");
            break;
        default:
            why = reply->errorString();
            break;
        }
        result.error = QStringLiteral("Não foi possível consultar o CEP: %1.").arg(why);
    } else if (status < 200 || status >= 300) {
        result.error = QStringLiteral("Não foi possível consultar o CEP: o serviço respondeu com erro %1.").arg(status);
    } else {
        // A 2xx answer that names nothing is NotFound, not Failed, so the caller can keep what was
        // typed.
        result.address = parseAnswer(reply->readAll());
        result.status = result.address.hasAddress ? Result::Status::Found : Result::Status::NotFound;
    }
    // The reply is freed once control returns to the event loop.
    reply->deleteLater();
    return result;
}

} // namespace cep
