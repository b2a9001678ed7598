/*
 * Shared setup for the look-up windows: settings applied before the application object exists, a
 * check that keeps the browser from starting as root with its sandbox on, and builders for the
 * browser view, the window's size and place, and the parcel picture.
 */
#include "web/WebWindows.h"

#include "platform/Prompt.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWebEngineView>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace webwindows {

void prepareApplication()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // A --lang flag already given is left alone; otherwise pt-BR is appended, with a separating
    // blank only when other flags exist.
    if (!flags.contains("--lang=")) {
        flags += flags.isEmpty() ? "--lang=pt-BR" : " --lang=pt-BR";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
}

QString browserRefusal()
{
#ifdef Q_OS_UNIX
    // Setting QTWEBENGINE_DISABLE_SANDBOX lets root through.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return QStringLiteral("O navegador embutido não abre com o usuário root (administrador do sistema). "
                              "Abra o programa com o usuário da loja.");
#endif
    return {};
}

bool browserAvailable()
{
    const QString refusal = browserRefusal();
    if (refusal.isEmpty())
        return true;
    Prompt::instance().warning(refusal);
    return false;
}

QWebEngineView* makeBrowser(QWidget* parent)
{
    auto* view = new QWebEngineView(parent);
    view->setObjectName(QStringLiteral("WebBrowser"));
    view->setMinimumSize(400, 300);
    return view;
}

void centreOnDesktop(QWidget* window)
{
    window->resize(960, 680);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        // On a desktop smaller than 960 by 680 the window shrinks to the available area before it
        // is centred; with no primary screen it keeps its size and place.
        window->resize(window->size().boundedTo(room.size()));
        window->move(room.center() - window->rect().center());
    }
}

QPixmap parcelPicture()
{
    // Drawn at run time on a transparent 48-pixel square.
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x6b, 0x4a, 0x22), 2));
    p.setBrush(QColor(0xc8, 0x96, 0x5a));
    p.drawRect(QRectF(6, 12, 36, 30));
    p.setBrush(QColor(0xe0, 0xb8, 0x7a));
    const QPointF lid[] = { { 6, 12 }, { 14, 4 }, { 34, 4 }, { 42, 12 } };
    p.drawPolygon(lid, 4);
    p.setPen(QPen(QColor(0xf2, 0xd4, 0x3c), 4));
    p.drawLine(QPointF(24, 6), QPointF(24, 41));
    return pixmap;
}

} // namespace webwindows
