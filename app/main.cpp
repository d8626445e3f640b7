/*
 * Starts the program in a fixed order: checks that need no application object come before it, the
 * one that needs its screens comes after, and either check, on finding a problem, reports it and
 * makes the exit status EXIT_FAILURE.
 */
#include "kvr305u1.h"
#include "platformexit.h"
#include "platformfailure.h"
#include "registrywatch.h"
#include "scalefactor.h"
#include "standardstreams.h"
#include "typedkeys.h"
#include "utf8locale.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char *argv[])
{
    // Before the locale is read: that opens files already.
    OpenStandardStreams();
    InstallStandardErrorHandler();
    UseUtf8Locale();
    if (const QString problem = ScaleFactorProblem(); !problem.isEmpty()) {
        WriteProblem(problem);
        return EXIT_FAILURE;
    }
    TPlatformFailureGuard platformFailure;
    QApplication application(argc, argv);
    platformFailure.Release();

    QGuiApplication::setDesktopFileName(QStringLiteral("org.kvr305.KVR305"));
    TTypedKeys::Install();
    TRegistryWatch::Install();
    int status = 0;
    if (const QString problem = WindowSizeProblem(); !problem.isEmpty()) {
        WriteProblem(problem);
        status = EXIT_FAILURE;
    } else {
        // The window lives only in this block, so it is destroyed before
        // EndBeforePlatformTeardown, which on Wayland exits without running destructors.
        TKVR305f1 KVR305f1;
        KVR305f1.show();
        status = application.exec();
    }
    EndBeforePlatformTeardown(status);
    return status;
}
