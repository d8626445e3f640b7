#pragma once

#include <QtGlobal>

#include <QString>

// Qt ends a program whose window system cannot be reached through abort():
// a core file and advice to reinstall. While a guard is armed, that failure
// ends the program with one line naming the problem and exit status 1
// instead; what the platform plugins say meanwhile is held back, and passed
// on as usual once the guard is released.
class TPlatformFailureGuard
{
public:
    TPlatformFailureGuard();
    ~TPlatformFailureGuard();

    TPlatformFailureGuard(const TPlatformFailureGuard &) = delete;
    TPlatformFailureGuard &operator=(const TPlatformFailureGuard &) = delete;

    // The window system is up: from here on Qt reports as it always does.
    void Release();

private:
    static void Handle(QtMsgType type, const QMessageLogContext &context, const QString &message);
};
