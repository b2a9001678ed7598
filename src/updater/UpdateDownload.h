#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace update {

// Keys of [Settings]: the vendor's Ed25519 public key (base64 of its 32 bytes). The server is the
// vendor's own setting ("VendorServer").
inline constexpr const char* publicKeySetting = "UpdatePublicKey";

// Base name of the main program, also the name its close request listens under.
inline constexpr const char* programName = "Kelvora_VA3";

// The configured public key, or an empty array when none (or a malformed one) is set.
QByteArray configuredPublicKey();
// Address of the new main program on the vendor's server; the signature is this + ".sig".
QUrl downloadAddress(const QString& server, const QString& fileName);

// "Baixando: 7.654.321 de 9.000.000 total de bytes"; without a known total only what has arrived.
QString progressText(qint64 received, qint64 total);

// Asks a server whether it answers at all (any HTTP status counts); reports once through
// finished(). A closed port, an unknown host or silence until the timeout count as no connection.
class ConnectionCheck : public QObject {
    Q_OBJECT
public:
    explicit ConnectionCheck(QObject* parent = nullptr);
    ~ConnectionCheck() override;
    void start(const QUrl& server, int timeoutMs = 8000);

Q_SIGNALS:
    void finished(bool connected);

private:
    std::unique_ptr<QNetworkAccessManager> m_net;
    QPointer<QNetworkReply> m_reply;
};

// Downloads a new program file and its detached Ed25519 signature, and puts the file in place of
// the target only when the signature holds. The file is written beside the target under a
// temporary name, so a failure at any point leaves the old program exactly as it was; the old
// file is kept as target + ".anterior" until the new one has started once.
class UpdateDownload : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Installed, NoPublicKey, NoSignature, BadSignature, DownloadFailed, WriteFailed, Cancelled };
    Q_ENUM(Outcome)

    explicit UpdateDownload(QObject* parent = nullptr);
    ~UpdateDownload() override;

    // publicKey: the 32 raw bytes. Reports through progress() and, once, finished().
    void start(const QUrl& fileUrl, const QString& targetPath, const QByteArray& publicKey);
    void cancel();
    bool running() const { return m_running; }

    // What the updater tells the user for an outcome.
    static QString message(Outcome outcome);

Q_SIGNALS:
    void progress(qint64 received, qint64 total); // total -1 when the server does not say
    void finished(UpdateDownload::Outcome outcome);

private:
    void fetchSignature();
    void fetchFile();
    void writeChunk();
    void fileDone();
    void finish(Outcome outcome);
    void discardTemporary();

    std::unique_ptr<QNetworkAccessManager> m_net;
    QPointer<QNetworkReply> m_reply;
    QUrl m_url;
    QString m_target;
    QByteArray m_publicKey;
    QByteArray m_signature;
    std::unique_ptr<QFile> m_temp;
    struct Hash;
    std::unique_ptr<Hash> m_hash;
    qint64 m_received = 0;
    bool m_running = false;
};

// Removes the previous program kept beside the target; the main program calls it once it runs.
void forgetPrevious(const QString& targetPath);

} // namespace update
