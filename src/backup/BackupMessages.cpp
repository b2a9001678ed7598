/*
 * Turns the backup engine's last recorded error into a Portuguese message for the backup screens.
 * engineReason picks a sentence by error code, with separate backup and restore wording for two
 * codes, and adds the engine's detail. appended prepares any reason for joining to a fixed text.
 */
#include "backup/BackupMessages.h"

#include "backup/BackupFile.h"

namespace backupmessages {

QString engineReason(const TBackupFile& engine, bool restoring)
{
    QString reason;
    switch (engine.ErrorCode()) {
    case TBackupFile::errNone:
        return {};
    case TBackupFile::errCannotReadFile:
        reason = restoring ? QStringLiteral("Um arquivo não pôde ser restaurado.")
                           : QStringLiteral("Um arquivo da pasta de dados não pôde ser lido.");
        break;
    case TBackupFile::errCannotReadArchive:
        reason = QStringLiteral("O arquivo de Back-up não pôde ser lido.");
        break;
    case TBackupFile::errCannotWriteArchive:
        reason = QStringLiteral("O arquivo de Back-up não pôde ser gravado.");
        break;
    case TBackupFile::errInvalidArchive:
        reason = QStringLiteral("O arquivo de Back-up está danificado, incompleto ou tem volumes de outro Back-up.");
        break;
    case TBackupFile::errCompression:
        reason = restoring ? QStringLiteral("Um bloco do arquivo de Back-up não pôde ser descompactado.")
                           : QStringLiteral("Um bloco não pôde ser compactado.");
        break;
    case TBackupFile::errTempFile:
        reason = QStringLiteral("Não foi possível criar um arquivo temporário.");
        break;
    // errOverwritingFailed and any unlisted code fall back to the engine's English ErrorText().
    default:
        reason = engine.ErrorText();
        break;
    }
    const QString detail = engine.ErrorDetail();
    // The detail is shown with control characters written as \xNN, so a stored name cannot break
    // the message box; reason R with detail "a.db" gives "R\n(a.db)".
    return detail.isEmpty() ? reason : reason + QStringLiteral("\n(") + TBackupFile::printableName(detail) + u')';
}

QString appended(const QString& reason) { return reason.isEmpty() ? QString() : QStringLiteral("\n\n") + reason; }

} // namespace backupmessages
