#pragma once

class Database;

// The life of the main program once its database is open: the splash, the main window with the
// login at its first showing, the close request from the updater, and what happens at the end
// (the backup program started when the administrator asked for it). Returns the exit code.
namespace mainprogram {

struct Options {
    int splashDelayMs = 3500; // tests shorten the wait; the user always sees the splash this long
};

int run(Database& db, const Options& options = {});

} // namespace mainprogram
