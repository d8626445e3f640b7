#include "typedkeys.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <cstdlib>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
// The header names a field "explicit", a keyword in C++; Qt includes it so.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit
#endif

namespace {

// Asks the X server for a held key's repeats as presses alone, on Qt's
// own connection, which has enabled XKB already; true if it took it.
bool RepeatsArePressesAlone()
{
#if QT_CONFIG(xcb)
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    xcb_connection_t *connection = x11->connection();
    const auto flag = static_cast<uint32_t>(XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT);
    xcb_xkb_per_client_flags_reply_t *reply = xcb_xkb_per_client_flags_reply(
        connection, xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr);
    const bool taken = reply && (reply->supported & flag) && (reply->value & flag);
    std::free(reply);
    return taken;
#else
    return false;
#endif
}

} // namespace

void TTypedKeys::Install()
{
    if (!RepeatsArePressesAlone())
        return;
    qGuiApp->installEventFilter(new TTypedKeys(qGuiApp));
}

bool TTypedKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!key->isAutoRepeat())
        return false;
    QKeyEvent typed(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                    key->nativeModifiers(), key->text(), false, static_cast<quint16>(key->count()), key->device());
    typed.setTimestamp(key->timestamp());
    typed.setAccepted(false);
    QCoreApplication::sendEvent(watched, &typed);
    event->setAccepted(typed.isAccepted());
    return true;
}
