#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// The postal-code (CEP) look-up: one GET of "web_cep.php?cep=…&formato=query_string" on the
// service whose address is the installation's setting, answered with "key=value&key=value".
namespace cep {

// [Settings] key holding the service's address ("http://host/path/"); empty means no look-up.
inline constexpr const char* serviceSetting = "CepService";

// The request for a CEP as the box shows it (hyphen included). The page name is added to the
// service address unless the setting already names it.
QUrl requestUrl(const QString& serviceAddress, const QString& cep);

// What an answer says about the address. hasAddress is false for an answer that names no street,
// district, city or state (an unknown CEP, an error page), which must not blank what was typed.
struct Address {
    QString endereco; // TIPO_LOGRADOURO + " " + LOGRADOURO
    QString bairro;
    QString cidade;
    QString uf;
    bool hasAddress = false;
};

// Splits the answer at "&" and "=", then decodes each key and value ("+" a space, "%XX" a byte);
// keys match without regard to case and a missing key reads as empty. The bytes are UTF-8 when
// they form valid UTF-8, else Windows-1252, the two encodings such services answer in.
Address parseAnswer(const QByteArray& answer);

struct Result {
    enum class Status { Found, NotFound, Failed };
    Status status = Status::Failed;
    Address address;
    QString error; // for Failed: the message to show, in Portuguese
};

// Runs the request on the calling thread and waits for the answer or the time-out, letting the
// windows repaint but holding back the user's keys and clicks until it is over.
class Lookup : public QObject {
    Q_OBJECT
public:
    explicit Lookup(QObject* parent = nullptr);

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }

    // The service address from the settings; empty when none is configured.
    static QString configuredService();

    Result query(const QString& serviceAddress, const QString& cep);

private:
    QNetworkAccessManager* m_network = nullptr;
    int m_timeoutMs = 5000;
};

} // namespace cep
