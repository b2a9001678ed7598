/*
 * Reads and writes the signed release text and the version marker that program files carry.
 * parseManifest accepts only the exact form: size limit, trailing LF, printable ASCII, one
 * "key=value" per line, each of the six keys once. Each value is checked by its own pattern in
 * take. The marker search shares the program-name pattern and isVersion with the manifest, so a
 * file's marker and its manifest are held to the same rules. compareVersions relies on isVersion
 * having been checked first.
 */
#include "updater/ReleaseManifest.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QSysInfo>

namespace release {

namespace {

    const QRegularExpression& versionPattern()
    {
        // Each part is 0 or up to 9 digits with no leading zero, so it fits a qint64 in
        // compareVersions. The longest version has 4 × 9 + 3 = 39 characters, the figure used in
        // markerRoom.
        static const QRegularExpression re(QStringLiteral("^(0|[1-9][0-9]{0,8})(\\.(0|[1-9][0-9]{0,8})){0,3}$"));
        return re;
    }

    bool matches(const char* pattern, const QString& text)
    {
        return QRegularExpression(QString::fromLatin1(pattern)).match(text).hasMatch();
    }

    // Always false, so callers can write "return fail(...)"; the reason is stored only when error
    // is given.
    bool fail(QString* error, const QString& why)
    {
        if (error)
            *error = why;
        return false;
    }

    // Checks one value and stores it; false with the reason otherwise.
    bool take(Manifest& m, const QString& key, const QString& value, QString* error)
    {
        if (key == QLatin1String("program")) {
            if (!matches("^[A-Za-z0-9_.-]{1,64}$", value))
                return fail(error, QStringLiteral("nome de programa inválido: %1").arg(value));
            m.program = value;
        } else if (key == QLatin1String("platform")) {
            if (!matches("^[a-z0-9_-]{1,64}$", value))
                return fail(error, QStringLiteral("plataforma inválida: %1").arg(value));
            m.platform = value;
        } else if (key == QLatin1String("version")) {
            if (!isVersion(value))
                return fail(error, QStringLiteral("versão inválida: %1").arg(value));
            m.version = value;
        } else if (key == QLatin1String("size")) {
            bool ok = false;
            const qint64 size = value.toLongLong(&ok);
            // The pattern rules out signs, leading zeros and "0". ok catches 19-digit values past
            // qint64. Example: "0", "+5" and "01" all fail, as does 2147483648, which is 2^31 and
            // above the 2^30 limit.
            if (!matches("^[1-9][0-9]{0,18}$", value) || !ok || size > maxProgramBytes)
                return fail(error, QStringLiteral("tamanho inválido: %1").arg(value));
            m.size = size;
        } else if (key == QLatin1String("sha512")) {
            if (!matches("^[0-9a-f]{128}$", value))
                return fail(error, QStringLiteral("SHA-512 inválido: %1").arg(value));
            // The pattern allows lower-case hex only, which is what writeManifest's toHex
            // produces; 128 digits become 64 bytes.
            m.sha512 = QByteArray::fromHex(value.toLatin1());
        } else if (key == QLatin1String("date")) {
            const QDate date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
            // The pattern demands the exact written form; isValid also rejects a day that does not
            // exist, such as "2025-02-30".
            if (!matches("^[0-9]{4}-[0-9]{2}-[0-9]{2}$", value) || !date.isValid())
                return fail(error, QStringLiteral("data inválida: %1").arg(value));
            m.date = date;
        } else {
            return fail(error, QStringLiteral("chave desconhecida: %1").arg(key));
        }
        return true;
    }

    const QStringList& keys()
    {
        // The keys every manifest must carry. Repeats and unknown keys are refused while lines are
        // read, so a manifest that passes the check against this list has exactly these six.
        static const QStringList k { QStringLiteral("program"), QStringLiteral("platform"), QStringLiteral("version"),
            QStringLiteral("size"), QStringLiteral("sha512"), QStringLiteral("date") };
        return k;
    }

    constexpr QByteArrayView markerStart("[kelvora-program ");
    // Room for the program name, a blank, the longest version and the closing bracket.
    constexpr qsizetype markerRoom = 64 + 1 + 39 + 2;

    // What follows markerStart at text, when it is a whole marker: program name and version.
    std::optional<std::pair<QString, QString>> readMarker(QByteArrayView text)
    {
        const qsizetype close = text.first(std::min(text.size(), markerRoom)).indexOf(']');
        // The bracket must be followed by a line end. A bracket that is the last byte of the text
        // leaves only "]" after it, which fails.
        if (close < 0 || !text.sliced(close).startsWith(QByteArrayView("]\n")))
            return std::nullopt;
        const QString inside = QString::fromLatin1(text.first(close));
        const QStringList parts = inside.split(u' ');
        if (parts.size() != 2 || !matches("^[A-Za-z0-9_.-]{1,64}$", parts[0]) || !isVersion(parts[1]))
            return std::nullopt;
        // Example: "Prog 3.0.1]\n" has its bracket at 10, so the inside text is "Prog 3.0.1",
        // giving ("Prog", "3.0.1"). Three words, or a version with a leading zero, give nothing.
        return std::make_pair(parts[0], parts[1]);
    }

} // namespace

std::optional<Manifest> parseManifest(const QByteArray& text, QString* error)
{
    if (text.size() > maxManifestBytes) {
        fail(error, QStringLiteral("manifesto maior que %1 bytes").arg(maxManifestBytes));
        return std::nullopt;
    }
    if (text.isEmpty() || !text.endsWith('\n')) {
        fail(error, QStringLiteral("o manifesto deve terminar com uma quebra de linha"));
        return std::nullopt;
    }
    for (const char c : text) {
        // This refuses CR, tab, NUL and any byte of 0x80 or above. Those bytes fall below 0x20
        // when char is signed and above 0x7e when it is not.
        if (c != '\n' && (c < 0x20 || c > 0x7e)) {
            fail(error, QStringLiteral("caractere não permitido no manifesto (código %1)").arg(int(uchar(c))));
            return std::nullopt;
        }
    }
    Manifest m;
    QSet<QString> seen;
    // Only the final LF is dropped. An empty line, as in "a=b\n\n", becomes an empty entry with no
    // '=' and fails below.
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype eq = line.indexOf('=');
        // eq ≤ 0 is a line with no key or no '='; the last position means an empty value. Only the
        // first '=' splits, so "a=b=c" has the value "b=c", left for take to judge.
        if (eq <= 0 || eq == line.size() - 1) {
            fail(error, QStringLiteral("linha inválida no manifesto: %1").arg(QString::fromLatin1(line)));
            return std::nullopt;
        }
        const QString key = QString::fromLatin1(line.left(eq));
        if (seen.contains(key)) {
            fail(error, QStringLiteral("chave repetida: %1").arg(key));
            return std::nullopt;
        }
        seen.insert(key);
        if (!take(m, key, QString::fromLatin1(line.mid(eq + 1)), error))
            return std::nullopt;
    }
    for (const QString& key : keys()) {
        if (!seen.contains(key)) {
            fail(error, QStringLiteral("falta a chave %1").arg(key));
            return std::nullopt;
        }
    }
    return m;
}

QByteArray writeManifest(const Manifest& m)
{
    // Keys come out in a fixed order with nothing checked; publish parses the result back before
    // signing it.
    QByteArray out;
    out += "program=" + m.program.toLatin1() + '\n';
    out += "platform=" + m.platform.toLatin1() + '\n';
    out += "version=" + m.version.toLatin1() + '\n';
    out += "size=" + QByteArray::number(m.size) + '\n';
    out += "sha512=" + m.sha512.toHex() + '\n';
    out += "date=" + m.date.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + '\n';
    return out;
}

bool isVersion(const QString& text) { return versionPattern().match(text).hasMatch(); }

int compareVersions(const QString& a, const QString& b)
{
    const QStringList pa = a.split(u'.');
    const QStringList pb = b.split(u'.');
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        // A missing part reads as "0". Example: "3.0" against "3.0.1" differs only at i = 2, where
        // 0 < 1, giving -1.
        const qint64 x = pa.value(i, QStringLiteral("0")).toLongLong();
        const qint64 y = pb.value(i, QStringLiteral("0")).toLongLong();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

QString currentPlatform()
{
#if defined(Q_OS_WIN)
    const char* system = "windows";
#elif defined(Q_OS_MACOS)
    const char* system = "macos";
#elif defined(Q_OS_LINUX)
    const char* system = "linux";
#else
    const char* system = "unix";
#endif
    // The architecture the file was built for, not the one the machine happens to be.
    return QString::fromLatin1(system) + u'-' + QSysInfo::buildCpuArchitecture();
}

QString buildVersion() { return QStringLiteral(KELVORA_VERSION); }

QString programVersionInFile(const QString& path, const QString& program)
{
    QFile f(path);
    // An empty file is turned away before mapping, since it cannot hold a marker.
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0)
        return {};
    // Mapped rather than read: a program file is a hundred megabytes or more in a debug build.
    const uchar* mapped = f.map(0, f.size());
    if (!mapped)
        return {};
    const QByteArrayView text(reinterpret_cast<const char*>(mapped), f.size());
    QString found;
    // Searching again from at + 1 visits every occurrence. Markers naming other programs are
    // skipped, and the same version repeated is accepted.
    for (qsizetype at = text.indexOf(markerStart); at >= 0; at = text.indexOf(markerStart, at + 1)) {
        const auto marker = readMarker(text.sliced(at + markerStart.size()));
        if (!marker || marker->first != program)
            continue;
        if (!found.isEmpty() && found != marker->second)
            return {}; // a file that says two things says nothing
        // fromLatin1 copies the bytes, so the result does not point into the mapping that goes
        // away with f.
        found = marker->second;
    }
    return found;
}

QString markerVersion(const char* marker)
{
    QByteArrayView text(marker);
    // A marker built by the macro in ProgramVersion.h starts with a line end before the bracket.
    // The text stops at the first NUL, as for any C string.
    if (!text.startsWith("\n") || !text.sliced(1).startsWith(markerStart))
        return {};
    const auto m = readMarker(text.sliced(1 + markerStart.size()));
    return m ? m->second : QString();
}

} // namespace release
