/*
 * Checks six common picture extensions against the formats QImageReader can read and joins the
 * readable ones into one filter, such as "Imagens (*.png *.jpg)". If none is readable, the list in
 * the parentheses is empty.
 */
#include "widgets/PictureFiles.h"

#include <QImageReader>
#include <QStringList>

QString pictureFileFilter()
{
    QStringList patterns;
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    for (const char* ext : { "bmp", "jpg", "jpeg", "png", "ico", "gif" })
        if (readable.contains(QByteArray(ext)))
            patterns << QStringLiteral("*.") + QLatin1String(ext);
    return QStringLiteral("Imagens (%1)").arg(patterns.join(QLatin1Char(' ')));
}
