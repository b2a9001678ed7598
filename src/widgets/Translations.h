#pragma once

// Qt's own texts (standard dialogs, the right-click menu of text boxes, standard buttons) in
// Brazilian Portuguese, whatever the machine's language: the shop's users read no English.
namespace translations {

// Loads Qt's Brazilian Portuguese catalogue into the application. Looks beside the program first
// (an installed copy ships its own), then in Qt's translations folder. False when none was found;
// the program then goes on with Qt's English texts.
bool install();

} // namespace translations
