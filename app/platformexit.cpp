#include "platformexit.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

void EndBeforePlatformTeardown(int status)
{
    // "wayland", or a variant of it such as "wayland-egl".
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    std::fflush(nullptr);
    std::_Exit(status);
}
