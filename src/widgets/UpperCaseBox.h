#pragma once

class QLineEdit;

// A box that is not bound to a field but looks for upper-case names (a search box, a new list
// entry): what is typed into it turns upper case at once, the cursor staying where it was.
void keepUpperCase(QLineEdit* box);
