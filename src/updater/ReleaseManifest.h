#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>

// A release as the vendor publishes it: a short text that names the program, the system it runs
// on, its version, and the size and SHA-512 of its file. The vendor signs this text; the updater
// believes nothing about a download that the signed text does not say.
//
//     program=Kelvora_VA3
//     platform=linux-x86_64
//     version=3.0.1
//     size=48213504
//     sha512=<128 lower-case hex digits>
//     date=2025-03-14
//
// One "key=value" per line, each line ending in LF, every key exactly once, in any order; nothing
// else is allowed (no blanks, comments, CR, unknown keys or bytes outside printable ASCII).
namespace release {

struct Manifest {
    QString program;
    QString platform;
    QString version;
    qint64 size = 0;
    QByteArray sha512; // the 64 raw bytes
    QDate date;
};

// A manifest is a few hundred bytes; anything much larger is not one.
inline constexpr qint64 maxManifestBytes = 4096;
// No program file of ours comes near this; a larger size is a manifest to distrust.
inline constexpr qint64 maxProgramBytes = qint64(1) << 30;

// The manifest, or nothing with the reason (for the vendor's tool) in error.
std::optional<Manifest> parseManifest(const QByteArray& text, QString* error = nullptr);
QByteArray writeManifest(const Manifest& manifest);

// Versions are 1 to 4 dot-separated numbers of up to 9 digits, without leading zeros ("3.0.1").
bool isVersion(const QString& text);
// Negative, zero or positive as a is older than, the same as, or newer than b; missing parts
// count as 0 ("3.0" is "3.0.0"). Both must be versions.
int compareVersions(const QString& a, const QString& b);

// The system this build runs on, as manifests name it: "linux-x86_64", "windows-x86_64".
QString currentPlatform();

// The version this build was made as; the main program shows it in its about box and status bar.
QString buildVersion();

// The version a program file carries in its marker (see ProgramVersion.h), read without running
// it; empty when the file has no marker for that program, cannot be read, or carries two
// different ones.
QString programVersionInFile(const QString& path, const QString& program);
// The version inside one marker's text, empty when it is not a marker.
QString markerVersion(const char* marker);

} // namespace release
