#include "updater/UpdateDownload.h"

#include "platform/Folders.h"
#include "platform/Formats.h"
#include "updater/ReleaseSigning.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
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

QString defaultRecordPath() { return QDir(folders::work()).filePath(QStringLiteral("versao_instalada.txt")); }

QString recordedVersion(const QString& recordPath)
{
    QFile f(recordPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(f.read(64)).trimmed();
    return release::isVersion(text) ? text : QString();
}

bool recordVersion(const QString& recordPath, const QString& version)
{
    if (!folders::ensure(QFileInfo(recordPath).absolutePath()))
        return false;
    QSaveFile out(recordPath);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray line = version.toLatin1() + '\n';
    return out.write(line) == line.size() && out.commit() && folders::makePrivate(recordPath);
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
    crypto_hash_sha512_state state;
};

namespace {

    // Signatures are 64 bytes, or their base64 text with a line end.
    constexpr qint64 maxSignatureBytes = 256;

} // namespace

UpdateDownload::UpdateDownload(QObject* parent)
    : QObject(parent)
    , m_net(std::make_unique<QNetworkAccessManager>())
{
    if (sodium_init() < 0)
        qFatal("libsodium could not be initialised");
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        abortReply();
        finish(Outcome::TooSlow);
    });
}

UpdateDownload::~UpdateDownload()
{
    abortReply();
    discardTemporary();
}

QString UpdateDownload::message(Outcome outcome) const
{
    const QString kept = QStringLiteral(" O programa atual continua instalado.");
    switch (outcome) {
    case Outcome::Installed:
        return QStringLiteral("Atualização concluída");
    case Outcome::NoPublicKey:
        return QStringLiteral("Atualização não instalada: falta a chave pública do fornecedor nas configurações "
                              "(UpdatePublicKey), sem ela não há como conferir o arquivo.");
    case Outcome::NoManifest:
        return QStringLiteral("Atualização não instalada: o servidor não tem a descrição assinada da nova versão.")
            + kept;
    case Outcome::BadSignature:
        return QStringLiteral("Atualização não instalada: a descrição da versão no servidor não confere com a "
                              "assinatura do fornecedor.")
            + kept;
    case Outcome::BadManifest:
        return QStringLiteral("Atualização não instalada: a descrição da versão no servidor está malformada.") + kept;
    case Outcome::OtherProgram:
        return QStringLiteral("Atualização não instalada: o servidor oferece outro programa (%1) em vez do %2.")
                   .arg(m_manifest.program, m_request.program)
            + kept;
    case Outcome::OtherPlatform:
        return QStringLiteral("Atualização não instalada: a versão do servidor é para outro sistema (%1), não para "
                              "este (%2).")
                   .arg(m_manifest.platform, m_request.platform)
            + kept;
    case Outcome::UpToDate:
        return QStringLiteral("Nenhuma atualização disponível: a versão %1 já está instalada.").arg(m_installed);
    case Outcome::Older:
        return QStringLiteral("Atualização não instalada: a versão do servidor (%1) é anterior à já instalada (%2).")
                   .arg(m_manifest.version, m_installed)
            + kept;
    case Outcome::FileMismatch:
        return QStringLiteral("Atualização não instalada: o arquivo baixado não confere com a descrição assinada da "
                              "versão.")
            + kept;
    case Outcome::TooLarge:
        return QStringLiteral("Atualização não instalada: o servidor enviou mais dados do que o tamanho da versão.")
            + kept;
    case Outcome::TooSlow:
        return QStringLiteral("Atualização não instalada: o download passou do tempo previsto.") + kept
            + QStringLiteral(" Verifique a conexão e tente novamente.");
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

QNetworkReply* UpdateDownload::get(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The bytes as the server keeps them: a compressed answer's length would say nothing about the
    // file, and its expansion would be ours to bound.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setTransferTimeout(m_request.limits.silenceMs);
    QNetworkReply* reply = m_net->get(request);
    // What arrives is written out as it comes; Qt holds no more than this in memory meanwhile, so
    // an endless answer cannot fill the memory before it is read and refused. (A much smaller
    // buffer makes Qt hand the data over in so many small steps that a download crawls.)
    reply->setReadBufferSize(16 << 20);
    m_reply = reply;
    return reply;
}

void UpdateDownload::check(const Request& request)
{
    Q_ASSERT(!running());
    m_request = request;
    m_stage = Stage::Manifest;
    m_manifestText.clear();
    m_signature.clear();
    m_manifest = {};
    m_installed.clear();
    if (m_request.publicKey.size() != crypto_sign_PUBLICKEYBYTES) {
        // Reported from the event loop, like every other outcome.
        QTimer::singleShot(0, this, [this] { finish(Outcome::NoPublicKey); });
        return;
    }
    m_deadline.start(m_request.limits.allowanceMs);
    QUrl manifestUrl = m_request.fileUrl;
    manifestUrl.setPath(m_request.fileUrl.path() + QLatin1String(release::manifestSuffix));
    fetchSmall(manifestUrl, release::maxManifestBytes, Outcome::BadManifest, [this](const QByteArray& text) {
        m_manifestText = text;
        m_stage = Stage::Signature;
        QUrl signatureUrl = m_request.fileUrl;
        signatureUrl.setPath(m_request.fileUrl.path() + QLatin1String(release::signatureSuffix));
        fetchSmall(signatureUrl, maxSignatureBytes, Outcome::BadSignature, [this](const QByteArray& signature) {
            m_signature = signature;
            judge();
        });
    });
}

void UpdateDownload::fetchSmall(
    const QUrl& url, qint64 limit, Outcome tooLarge, std::function<void(const QByteArray&)> done)
{
    QNetworkReply* reply = get(url);
    auto body = std::make_shared<QByteArray>();
    // Past the limit it is not what we asked for, however it goes on.
    const auto take = [this, reply, body, limit, tooLarge] {
        *body += reply->read(limit + 1 - body->size());
        if (body->size() <= limit)
            return true;
        abortReply();
        finish(tooLarge);
        return false;
    };
    connect(reply, &QNetworkReply::readyRead, this, take);
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, take, done] {
        m_reply = nullptr;
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            const bool absent = status == 404 || status == 410 || (reply->error() == QNetworkReply::NoError);
            finish(absent ? Outcome::NoManifest : Outcome::DownloadFailed);
            return;
        }
        if (take())
            done(*body);
    });
}

QString UpdateDownload::floorVersion() const
{
    // The newest of what this build is, what the program file says it is, and what was ever
    // installed here: a file put back by hand does not open the way to older releases.
    QString floor;
    for (const QString& v :
        { m_request.runningVersion, release::programVersionInFile(m_request.target, m_request.program),
            recordedVersion(m_request.recordPath) }) {
        if (release::isVersion(v) && (floor.isEmpty() || release::compareVersions(v, floor) > 0))
            floor = v;
    }
    return floor;
}

void UpdateDownload::judge()
{
    // Nothing in the manifest is read before its signature holds.
    if (!release::verify(m_manifestText, release::decodeSignature(m_signature), m_request.publicKey)) {
        finish(Outcome::BadSignature);
        return;
    }
    const std::optional<release::Manifest> manifest = release::parseManifest(m_manifestText);
    if (!manifest) {
        finish(Outcome::BadManifest);
        return;
    }
    m_manifest = *manifest;
    if (m_manifest.program != m_request.program) {
        finish(Outcome::OtherProgram);
        return;
    }
    if (m_manifest.platform != m_request.platform) {
        finish(Outcome::OtherPlatform);
        return;
    }
    m_installed = floorVersion();
    if (!m_installed.isEmpty()) {
        const int newer = release::compareVersions(m_manifest.version, m_installed);
        if (newer <= 0) {
            finish(newer == 0 ? Outcome::UpToDate : Outcome::Older);
            return;
        }
    }
    // Waiting for the main program to close is the user's time, not the server's.
    m_deadline.stop();
    m_stage = Stage::Checked;
    Q_EMIT checked(m_manifest);
}

void UpdateDownload::install()
{
    Q_ASSERT(m_stage == Stage::Checked);
    // Another updater may have installed this very release while this one waited.
    m_installed = floorVersion();
    if (!m_installed.isEmpty() && release::compareVersions(m_manifest.version, m_installed) <= 0) {
        finish(release::compareVersions(m_manifest.version, m_installed) == 0 ? Outcome::UpToDate : Outcome::Older);
        return;
    }
    const QString temp = m_request.target + QStringLiteral(".baixando");
    QFile::remove(temp);
    m_temp = std::make_unique<QFile>(temp);
    // NewOnly: whatever stood under that name went above; nothing may have taken its place since.
    if (!m_temp->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        m_temp.reset();
        finish(Outcome::WriteFailed);
        return;
    }
    m_hash = std::make_unique<Hash>();
    crypto_hash_sha512_init(&m_hash->state);
    m_received = 0;
    m_stage = Stage::File;

    const Limits& limits = m_request.limits;
    m_deadline.start(std::chrono::milliseconds(
        limits.allowanceMs + m_manifest.size * 1000 / std::max<qint64>(limits.floorBytesPerSecond, 1)));
    QNetworkReply* reply = get(m_request.fileUrl);
    connect(reply, &QNetworkReply::metaDataChanged, this, &UpdateDownload::fileHeaders);
    connect(reply, &QNetworkReply::readyRead, this, &UpdateDownload::writeChunk);
    connect(reply, &QNetworkReply::finished, this, &UpdateDownload::fileDone);
}

void UpdateDownload::fileHeaders()
{
    if (!m_reply)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || (status.toInt() >= 300 && status.toInt() < 400))
        return; // a redirection being followed
    if (status.toInt() != 200) {
        // Qt reports the error status itself once the headers are handled; cutting the reply
        // short inside this signal would have it reported twice. Soon after is as good.
        QTimer::singleShot(0, this, [this, reply = m_reply.data()] {
            if (m_reply == reply) {
                abortReply();
                finish(Outcome::DownloadFailed);
            }
        });
        return;
    }
    // A length other than the manifest's is refused before a byte of it is written.
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != m_manifest.size) {
        abortReply();
        finish(length.toLongLong() > m_manifest.size ? Outcome::TooLarge : Outcome::FileMismatch);
    }
}

void UpdateDownload::writeChunk()
{
    if (!m_reply || m_stage != Stage::File)
        return;
    // An error page is no part of the file.
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200)
        return;
    // At most one byte more than is missing: that byte is enough to know the answer is too long.
    const QByteArray chunk = m_reply->read(m_manifest.size - m_received + 1);
    if (chunk.isEmpty())
        return;
    if (m_received + chunk.size() > m_manifest.size) {
        abortReply();
        finish(Outcome::TooLarge);
        return;
    }
    if (m_temp->write(chunk) != chunk.size()) {
        abortReply();
        finish(Outcome::WriteFailed);
        return;
    }
    crypto_hash_sha512_update(
        &m_hash->state, reinterpret_cast<const unsigned char*>(chunk.constData()), size_t(chunk.size()));
    // Reported for every piece written (Qt's own progress signal holds back pieces that come
    // close together); the total is the manifest's, whatever the server announced.
    m_received += chunk.size();
    Q_EMIT progress(m_received, m_manifest.size);
}

void UpdateDownload::fileDone()
{
    QNetworkReply* reply = m_reply.data();
    if (!reply || m_stage != Stage::File)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        abortReply();
        finish(Outcome::DownloadFailed);
        return;
    }
    writeChunk();
    if (m_stage != Stage::File)
        return;
    m_reply = nullptr;
    reply->deleteLater();
    m_deadline.stop();

    QByteArray digest(crypto_hash_sha512_BYTES, 0);
    crypto_hash_sha512_final(&m_hash->state, reinterpret_cast<unsigned char*>(digest.data()));
    // Less than the manifest's size is a download that broke off; as much but other bytes, a file
    // that is not the release.
    if (m_received < m_manifest.size) {
        finish(Outcome::DownloadFailed);
        return;
    }
    if (sodium_memcmp(digest.constData(), m_manifest.sha512.constData(), size_t(digest.size())) != 0) {
        finish(Outcome::FileMismatch);
        return;
    }
    if (!m_temp->flush()) {
        finish(Outcome::WriteFailed);
        return;
    }
    m_temp->close();
    replaceTarget();
}

void UpdateDownload::replaceTarget()
{
    // The new file takes the old one's permissions (or is made runnable), then the old file steps
    // aside and the new one takes its name; a failure on the way puts the old one back.
    const QString& target = m_request.target;
    const QString previous = target + QStringLiteral(".anterior");
    const bool hadTarget = QFileInfo::exists(target);
    const QFileDevice::Permissions runnable = hadTarget
        ? QFile::permissions(target)
        : (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther);
    m_temp->setPermissions(runnable | QFile::ReadOwner | QFile::ExeOwner);
    if (hadTarget) {
        QFile::remove(previous);
        if (!QFile::rename(target, previous)) {
            finish(Outcome::WriteFailed);
            return;
        }
    }
    if (!m_temp->rename(target)) {
        if (hadTarget)
            QFile::rename(previous, target);
        finish(Outcome::WriteFailed);
        return;
    }
    m_temp.reset();
    // The program file now carries its version too, so a record that cannot be written weakens
    // nothing until the file is put back by hand.
    if (!recordVersion(m_request.recordPath, m_manifest.version))
        qWarning("could not record the installed version in %s", qPrintable(m_request.recordPath));
    finish(Outcome::Installed);
}

void UpdateDownload::cancel()
{
    if (!running())
        return;
    abortReply();
    finish(Outcome::Cancelled);
}

void UpdateDownload::abortReply()
{
    if (QNetworkReply* reply = m_reply.data()) {
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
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
    if (!running())
        return;
    m_stage = Stage::Idle;
    m_deadline.stop();
    abortReply();
    discardTemporary();
    Q_EMIT finished(outcome);
}

void forgetPrevious(const QString& targetPath) { QFile::remove(targetPath + QStringLiteral(".anterior")); }

} // namespace update
