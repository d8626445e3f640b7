#include "accessiblefactory.h"

#include "image.h"
#include "imageaccessible.h"
#include "kvr305u1.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

QAccessibleInterface *AccessibleFor(const QString &className, QObject *object)
{
    // Qt asks for each class of an object from the most derived one on.
    if (className == QLatin1String("TImage"))
        return new TImageAccessible(static_cast<TImage *>(object));
    // Qt's own interface for a plain QWidget has the role of a pane, even
    // for a top-level one, and window-relative extents need a window.
    if (className == QLatin1String("TKVR305f1"))
        return new QAccessibleWidget(static_cast<TKVR305f1 *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

void InstallAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(AccessibleFor);
        return true;
    }();
    static_cast<void>(installed);
}
