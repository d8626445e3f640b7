#pragma once

#include <QByteArrayView>
#include <QString>

// Started by cron, su or a launcher, the program may find its standard
// streams closed, or standard error a pipe that nobody reads or that is
// already full. None of that may stop it from showing its window.

// Opens on /dev/null whichever of descriptors 0, 1 and 2 is closed, and
// makes a write to a pipe without a reader fail rather than end the program.
// To be called first, before anything opens a file or a socket.
void OpenStandardStreams();

// Writes to standard error what it takes at once, and drops the rest.
void WriteToStandardError(QByteArrayView text);
// The program's own line about why it cannot go on: "KVR305: " and the reason.
void WriteProblem(const QString &reason);

// From here on Qt's messages are written that way.
void InstallStandardErrorHandler();
