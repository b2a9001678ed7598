#pragma once

// A program file names itself and its version in a marker among its own bytes, where the updater
// and the vendor's release tool read them without running the file (as a file-version resource
// would). Only the main program defines one, in its own main(), so no other program's file can
// pass for it:
//
//     static const char marker[] = KELVORA_PROGRAM_MARKER("Kelvora_VA3", KELVORA_VERSION);
//
// The text between the brackets is the program name, one space and the version.
#define KELVORA_PROGRAM_MARKER(program, version) "\n[kelvora-program " program " " version "]\n"
