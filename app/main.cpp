#include "kvr305u1.h"
#include "platformexit.h"
#include "platformfailure.h"
#include "utf8locale.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    UseUtf8Locale();
    TPlatformFailureGuard platformFailure;
    QApplication application(argc, argv);
    platformFailure.Release();

    QGuiApplication::setDesktopFileName(QStringLiteral("org.kvr305.KVR305"));
    int status = 0;
    {
        TKVR305f1 KVR305f1;
        KVR305f1.show();
        status = application.exec();
    }
    EndBeforePlatformTeardown(status);
    return status;
}
