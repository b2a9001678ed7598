#pragma once

#include <QString>

// Who makes the program: shown in the splash, the contact strip and the about box. Settings of the
// installation ([Settings] Vendor*), with the maker's own values when absent.
namespace vendor {
QString name();
QString taxNumber();
QString email();
QString phone();
QString server();      // home page, ending in '/'
QString contactPage(); // server + "documents/contato.html"
}
