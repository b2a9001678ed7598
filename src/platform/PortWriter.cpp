#include "platform/PortWriter.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace port {

namespace {

    const QString queuePrefix = QStringLiteral("cups:");

    QString cleanAbsolute(const QString& path)
    {
        // Resolved through the deepest folder that exists, so a symbolic link into a guarded folder is
        // caught even when the file itself is not there yet.
        QString rest;
        QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
            const QFileInfo info(existing);
            rest = rest.isEmpty() ? info.fileName() : info.fileName() + u'/' + rest;
            existing = info.absolutePath();
        }
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        const QString base = canonical.isEmpty() ? existing : canonical;
        return QDir::cleanPath(rest.isEmpty() ? base : base + u'/' + rest);
    }

    bool inside(const QString& path, const QString& folder)
    {
        if (folder.isEmpty())
            return false;
        const QString f = cleanAbsolute(folder);
        return path == f || path.startsWith(f + u'/');
    }

    QString halfWritten(qint64 written, qint64 total, const QString& reason)
    {
        if (written <= 0)
            return reason;
        return QStringLiteral("%1\nO cupom foi interrompido: apenas %2 de %3 bytes foram enviados.")
            .arg(reason)
            .arg(written)
            .arg(total);
    }

} // namespace

Destination resolve(const QString& setting)
{
    const QString s = setting.trimmed();
    if (s.startsWith(queuePrefix, Qt::CaseInsensitive))
        return { Destination::Queue, s.mid(queuePrefix.size()) };
    static const QRegularExpression classic(
        QStringLiteral("^(LPT|COM)([1-9][0-9]?):?$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = classic.match(s);
    if (m.hasMatch()) {
        const int index = m.captured(2).toInt() - 1;
        const bool parallel = m.captured(1).compare(QLatin1String("LPT"), Qt::CaseInsensitive) == 0;
        return { Destination::Path,
            (parallel ? QStringLiteral("/dev/lp%1") : QStringLiteral("/dev/ttyS%1")).arg(index) };
    }
    return { Destination::Path, s };
}

QStringList guardedFolders()
{
    return { settings::aliasPath(QString::fromLatin1(settings::dataAlias)), folders::work(), folders::programs() };
}

QString refusal(const QString& setting, const QStringList& guarded)
{
    const Destination d = resolve(setting);
    if (d.target.isEmpty())
        return QStringLiteral("Porta Impressora Não fiscal não foi informada!");
    if (d.kind == Destination::Queue) {
        static const QRegularExpression queueName(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_.@-]*$"));
        if (!queueName.match(d.target).hasMatch())
            return QStringLiteral("Nome de fila de impressão inválido: %1").arg(d.target);
        return {};
    }
    const QString path = cleanAbsolute(d.target);
    for (const QString& folder : guarded)
        if (inside(path, folder))
            return QStringLiteral("A porta \"%1\" aponta para a pasta de dados ou do programa e não pode ser usada.")
                .arg(setting.trimmed());
    if (QFileInfo(path).isDir())
        return QStringLiteral("A porta \"%1\" é uma pasta.").arg(setting.trimmed());
    return {};
}

bool write(const QString& setting, const QByteArray& bytes, QString* error, const QStringList& guarded)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (const QString why = refusal(setting, guarded); !why.isEmpty())
        return fail(why);
    const Destination d = resolve(setting);

    if (d.kind == Destination::Queue) {
        QProcess lp;
        // The queue name went through the check above and is one argument: no shell is involved.
        lp.start(QStringLiteral("lp"), { QStringLiteral("-d"), d.target, QStringLiteral("-o"), QStringLiteral("raw") });
        if (!lp.waitForStarted(10000))
            return fail(QStringLiteral("Não foi possível enviar à fila %1: %2").arg(d.target, lp.errorString()));
        lp.write(bytes);
        lp.closeWriteChannel();
        if (!lp.waitForFinished(60000) || lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
            const QString reason = QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
            return fail(QStringLiteral("Não foi possível enviar à fila %1: %2")
                            .arg(d.target, reason.isEmpty() ? lp.errorString() : reason));
        }
        return true;
    }

    QFile out(d.target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return fail(QStringLiteral("Não foi possível abrir %1: %2").arg(d.target, out.errorString()));
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = out.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            return fail(halfWritten(
                written, bytes.size(), QStringLiteral("Erro ao escrever em %1: %2").arg(d.target, out.errorString())));
        written += n;
    }
    if (!out.flush())
        return fail(halfWritten(
            written, bytes.size(), QStringLiteral("Erro ao escrever em %1: %2").arg(d.target, out.errorString())));
    out.close();
    if (out.error() != QFileDevice::NoError)
        return fail(QStringLiteral("Erro ao fechar %1: %2").arg(d.target, out.errorString()));
    return true;
}

} // namespace port
