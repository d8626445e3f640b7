#include "kvr305u1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kvr305.KVR305"));
    TKVR305f1 KVR305f1;
    KVR305f1.show();
    return application.exec();
}
