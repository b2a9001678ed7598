#pragma once

class QWidget;

// Keys for the commands of a window, for people who work without the mouse.
namespace keys {

// Gives every push button of the window that no key reaches (no Alt letter in its caption, no
// shortcut, not the default button, no key named in its caption or tooltip) an Alt letter no other
// command of the window uses: a letter of its caption where one is free. The caption stays as it is;
// the tooltip names the key. screens::execModal does this for every window it opens.
void reachEveryButton(QWidget* window);

// Sets the Tab order of the window's shown boxes and buttons to the order the eye reads them: the
// parts of each panel top to bottom and, within a row, left to right; a panel's parts all before
// the next panel's. Pages of a tab or stack follow one another. Call it once the window is laid out.
void orderTabsByScreen(QWidget* window);

// Orders the Tab keys of the window each time it is shown (see orderTabsByScreen).
void orderTabsWhenShown(QWidget* window);

} // namespace keys
