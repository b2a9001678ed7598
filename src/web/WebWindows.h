#pragma once

#include <QPixmap>
#include <QString>

class QWebEngineView;
class QWidget;

// What the two look-up windows share.
namespace webwindows {

// Before the application object exists: the embedded browser shares its drawing contexts with the
// application and shows its own pages (the error page of a service that cannot be reached) in
// Brazilian Portuguese, whatever the machine's language.
void prepareApplication();

// Why the browser cannot run here, or an empty text. Its engine ends the whole program when it is
// started by root with its sandbox on, so the windows do not open then.
QString browserRefusal();
// Shows the refusal, if any; true when the browser can run.
bool browserAvailable();

// The embedded browser. Pages that cannot be reached are its own business: it shows its error page.
QWebEngineView* makeBrowser(QWidget* parent);
// A window of a good size in the middle of the desktop.
void centreOnDesktop(QWidget* window);
// The parcel beside the tracking box.
QPixmap parcelPicture();

} // namespace webwindows
