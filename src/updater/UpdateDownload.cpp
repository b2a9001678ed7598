#include "updater/UpdateDownload.h"

#include "platform/Folders.h"
#include "platform/Formats.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <sodium.h>

namespace update {

QByteArray configuredPublicKey()
{
    const QByteArray key
        = QByteArray::fromBase64(settings::value(QLatin1String(publicKeySetting)).toString().trimmed().toLatin1(),
            QByteArray::AbortOnBase64DecodingErrors);
    return key.size() == crypto_sign_PUBLICKEYBYTES ? key : QByteArray();
}

QUrl downloadAddress(const QString& server, const QString& fileName)
{
    QString base = server;
    if (!base.endsWith(u'/'))
        base += u'/';
    return QUrl(base + QStringLiteral("softatualizar/novo_id_email/kelvora_va3/")).resolved(QUrl(fileName));
}

QString progressText(qint64 received, qint64 total)
{
    // Whole bytes with thousands points; zero shows as "0" rather than vanishing.
    const auto bytes = [](qint64 n) { return fmt::formatFloat(QStringLiteral("#,##0"), double(n)); };
    if (total < 0)
        return QStringLiteral("Baixando: %1 bytes").arg(bytes(received));
    return QStringLiteral("Baixando: %1 de %2 total de bytes").arg(bytes(received), bytes(total));
}

// ConnectionCheck

ConnectionCheck::ConnectionCheck(QObject* parent)
    : QObject(parent)
    , m_net(std::make_unique<QNetworkAccessManager>())
{
}

ConnectionCheck::~ConnectionCheck()
{
    // An unfinished check ends without a verdict: nobody is left to hear it.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void ConnectionCheck::start(const QUrl& server, int timeoutMs)
{
    QNetworkRequest request(server);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_net->head(request);
    connect(m_reply, &QNetworkReply::finished, this, [this, reply = m_reply.data()] {
        reply->deleteLater();
        // Any answer from the server, even an error page, shows the way there is open.
        const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        Q_EMIT finished(answered);
    });
}

// UpdateDownload

struct UpdateDownload::Hash {
    crypto_sign_state state;
};

UpdateDownload::UpdateDownload(QObject* parent)
    : QObject(parent)
    , m_net(std::make_unique<QNetworkAccessManager>())
{
    if (sodium_init() < 0)
        qFatal("libsodium could not be initialised");
}

UpdateDownload::~UpdateDownload()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
    discardTemporary();
}

QString UpdateDownload::message(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Installed:
        return QStringLiteral("Atualização concluída");
    case Outcome::NoPublicKey:
        return QStringLiteral("Atualização não instalada: falta a chave pública do fornecedor nas configurações "
                              "(UpdatePublicKey), sem ela não há como conferir o arquivo.");
    case Outcome::NoSignature:
        return QStringLiteral("Atualização não instalada: o servidor não tem a assinatura do arquivo.");
    case Outcome::BadSignature:
        return QStringLiteral(
            "Atualização não instalada: o arquivo baixado não confere com a assinatura do fornecedor.");
    case Outcome::DownloadFailed:
        return QStringLiteral("Falha ao baixar a atualização. O programa atual continua instalado.");
    case Outcome::WriteFailed:
        return QStringLiteral(
            "Não foi possível gravar a atualização na pasta do programa. O programa atual continua instalado.");
    case Outcome::Cancelled:
        return QStringLiteral("Atualização cancelada. O programa atual continua instalado.");
    }
    return {};
}

void UpdateDownload::start(const QUrl& fileUrl, const QString& targetPath, const QByteArray& publicKey)
{
    Q_ASSERT(!m_running);
    m_running = true;
    m_url = fileUrl;
    m_target = targetPath;
    m_publicKey = publicKey;
    m_signature.clear();
    if (m_publicKey.size() != crypto_sign_PUBLICKEYBYTES) {
        // Reported from the event loop, like every other outcome.
        QTimer::singleShot(0, this, [this] { finish(Outcome::NoPublicKey); });
        return;
    }
    fetchSignature();
}

void UpdateDownload::cancel()
{
    if (!m_running)
        return;
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    finish(Outcome::Cancelled);
}

void UpdateDownload::fetchSignature()
{
    QUrl sigUrl = m_url;
    sigUrl.setPath(m_url.path() + QStringLiteral(".sig"));
    QNetworkRequest request(sigUrl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    m_reply = m_net->get(request);
    connect(m_reply, &QNetworkReply::finished, this, [this, reply = m_reply.data()] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError) {
            finish(status == 404 || status == 410 ? Outcome::NoSignature : Outcome::DownloadFailed);
            return;
        }
        // The signature comes as its 64 raw bytes or as their base64 text.
        const QByteArray body = reply->readAll();
        QByteArray sig = body;
        if (sig.size() != crypto_sign_BYTES)
            sig = QByteArray::fromBase64(body.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
        if (sig.size() != crypto_sign_BYTES) {
            finish(Outcome::NoSignature);
            return;
        }
        m_signature = sig;
        fetchFile();
    });
}

void UpdateDownload::fetchFile()
{
    const QString temp = m_target + QStringLiteral(".baixando");
    QFile::remove(temp);
    m_temp = std::make_unique<QFile>(temp);
    if (!m_temp->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_temp.reset();
        finish(Outcome::WriteFailed);
        return;
    }
    m_hash = std::make_unique<Hash>();
    crypto_sign_init(&m_hash->state);
    m_received = 0;

    QNetworkRequest request(m_url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(60000); // silence this long ends the download; a slow line goes on
    m_reply = m_net->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateDownload::writeChunk);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateDownload::fileDone);
}

void UpdateDownload::writeChunk()
{
    if (!m_reply || !m_temp)
        return;
    const QByteArray chunk = m_reply->readAll();
    if (chunk.isEmpty())
        return;
    if (m_temp->write(chunk) != chunk.size()) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        finish(Outcome::WriteFailed);
        return;
    }
    crypto_sign_update(&m_hash->state, reinterpret_cast<const unsigned char*>(chunk.constData()), size_t(chunk.size()));
    // Reported for every piece written (Qt's own progress signal holds back pieces that come
    // close together). A size the server announced but the data outgrew is no size at all.
    m_received += chunk.size();
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    qint64 total = length.isValid() ? length.toLongLong() : -1;
    if (total < m_received)
        total = -1;
    Q_EMIT progress(m_received, total);
}

void UpdateDownload::fileDone()
{
    QNetworkReply* reply = m_reply.data();
    if (!reply)
        return;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        finish(Outcome::DownloadFailed);
        return;
    }
    writeChunk();
    if (!m_running)
        return;
    if (!m_temp->flush() || !m_temp->isOpen()) {
        finish(Outcome::WriteFailed);
        return;
    }
    m_temp->close();
    if (crypto_sign_final_verify(&m_hash->state, reinterpret_cast<unsigned char*>(m_signature.data()),
            reinterpret_cast<const unsigned char*>(m_publicKey.constData()))
        != 0) {
        finish(Outcome::BadSignature);
        return;
    }

    // The new file takes the old one's permissions (or is made runnable), then the old file steps
    // aside and the new one takes its name; a failure on the way puts the old one back.
    const QString previous = m_target + QStringLiteral(".anterior");
    const bool hadTarget = QFileInfo::exists(m_target);
    const QFileDevice::Permissions runnable = hadTarget
        ? QFile::permissions(m_target)
        : (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther);
    m_temp->setPermissions(runnable | QFile::ReadOwner | QFile::ExeOwner);
    if (hadTarget) {
        QFile::remove(previous);
        if (!QFile::rename(m_target, previous)) {
            finish(Outcome::WriteFailed);
            return;
        }
    }
    if (!m_temp->rename(m_target)) {
        if (hadTarget)
            QFile::rename(previous, m_target);
        finish(Outcome::WriteFailed);
        return;
    }
    m_temp.reset();
    finish(Outcome::Installed);
}

void UpdateDownload::discardTemporary()
{
    if (m_temp) {
        m_temp->close();
        m_temp->remove();
        m_temp.reset();
    }
    m_hash.reset();
}

void UpdateDownload::finish(Outcome outcome)
{
    if (!m_running)
        return;
    m_running = false;
    m_reply = nullptr;
    discardTemporary();
    Q_EMIT finished(outcome);
}

void forgetPrevious(const QString& targetPath) { QFile::remove(targetPath + QStringLiteral(".anterior")); }

} // namespace update
