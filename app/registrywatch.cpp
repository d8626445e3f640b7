#include "registrywatch.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>

namespace {

const QString RegistryName = QStringLiteral("org.a11y.atspi.Registry");
// The registry's desktop and the application's root share the one path.
const QString RootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

// Qt's bridge names its connection to the accessibility bus so, from Qt 6.4
// to 6.8 at least; QDBusConnection finds a connection by that name.
QDBusConnection BridgeConnection()
{
    return QDBusConnection(QStringLiteral("a11y"));
}

} // namespace

void TRegistryWatch::Install()
{
    auto *watch = new TRegistryWatch(QCoreApplication::instance());
    QAccessible::installActivationObserver(watch);
    if (QAccessible::isActive())
        watch->accessibilityActiveChanged(true);
}

TRegistryWatch::~TRegistryWatch()
{
    QAccessible::removeActivationObserver(this);
}

void TRegistryWatch::accessibilityActiveChanged(bool active)
{
    // Qt turns accessibility on before its bridge tells the registry, and
    // tells it without going back to the event loop: queued, the watch
    // begins once the registry knows of the program.
    if (active && !Watching)
        QMetaObject::invokeMethod(this, &TRegistryWatch::Watch, Qt::QueuedConnection);
}

void TRegistryWatch::Watch()
{
    QDBusConnection bus = BridgeConnection();
    if (Watching || !bus.isConnected())
        return;
    Watching = true;
    auto *watcher = new QDBusServiceWatcher(RegistryName, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) { OwnerChanged(newOwner); });
    // Asked after the watch began, so that no change falls in between; a
    // change from before that arrives late names this same owner again.
    Owner = bus.interface()->serviceOwner(RegistryName).value();
}

void TRegistryWatch::OwnerChanged(const QString &newOwner)
{
    // Each registry is told once: telling one twice lists the program twice.
    if (newOwner.isEmpty() || newOwner == Owner) {
        Owner = newOwner;
        return;
    }
    Owner = newOwner;
    QDBusConnection bus = BridgeConnection();
    // To this registry's own name: should it go too, the next one is told
    // when it comes, and not twice.
    QDBusMessage embed = QDBusMessage::createMethodCall(newOwner, RootPath, QStringLiteral("org.a11y.atspi.Socket"),
                                                        QStringLiteral("Embed"));
    QDBusArgument plug;
    plug.beginStructure();
    plug << bus.baseService() << QDBusObjectPath(RootPath);
    plug.endStructure();
    embed << QVariant::fromValue(plug);
    // The answer names the registry's desktop, which Qt keeps from the first
    // registry as the application's parent and has no way to be told anew.
    bus.send(embed);
}
