#include "scalefactor.h"

#include "formlayout.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

bool IsSoundRatio(qreal ratio)
{
    return std::isfinite(ratio) && ratio > 0;
}

} // namespace

QString ScaleFactorProblem()
{
    if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        return {};
    // Read as Qt reads it: what is not a number at all, Qt leaves at 1.
    const QString value = qEnvironmentVariable("QT_SCALE_FACTOR");
    bool isNumber = false;
    const double factor = value.toDouble(&isNumber);
    if (!isNumber || IsSoundRatio(factor))
        return {};
    return QStringLiteral("QT_SCALE_FACTOR is \"%1\": the scale must be a number above 0, such as 1 or 1.5")
        .arg(value);
}

QString WindowSizeProblem()
{
    // The window is the layout's size in Qt's pixels on every screen; a
    // screen too small for it at its scale is that much too small at any.
    const QSize window(KVR305f1Place.iWidth, KVR305f1Place.iHeight);
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        if (IsSoundRatio(screen->devicePixelRatio()) && window.width() <= screen->geometry().width()
            && window.height() <= screen->geometry().height())
            return {};
    }
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return {};
    const qreal ratio = primary->devicePixelRatio();
    if (!IsSoundRatio(ratio))
        return QStringLiteral("the screen's scale is %1: it must be a number above 0").arg(ratio);
    return QStringLiteral("at a scale of %1 the window, %2 x %3 pixels, is larger than any screen; "
                          "set a smaller QT_SCALE_FACTOR")
        .arg(ratio)
        .arg(std::ceil(window.width() * ratio), 0, 'f', 0)
        .arg(std::ceil(window.height() * ratio), 0, 'f', 0);
}
