#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>

// Qt's AT-SPI bridge tells the accessibility registry that the program is
// there once, as it joins the accessibility bus, and never again. A registry
// that restarts (it crashed, or was replaced) begins with an empty desktop,
// so a screen reader started afterwards would not find the program. This
// watches the registry's name on the bridge's own connection and tells each
// new registry what Qt told the first: the program's root, under that
// connection's name, which is where Qt answers for it.
class TRegistryWatch : public QObject, public QAccessible::ActivationObserver
{
    Q_OBJECT

public:
    // Watches from when Qt's bridge is connected; without AT-SPI (another
    // platform, no accessibility bus) it never is, and nothing happens.
    static void Install();
    ~TRegistryWatch() override;

    void accessibilityActiveChanged(bool active) override;

private:
    using QObject::QObject;
    void Watch();
    void OwnerChanged(const QString &newOwner);

    bool Watching = false;
    // The registry that knows of the program: the one Qt told, then each
    // one this told.
    QString Owner;
};
