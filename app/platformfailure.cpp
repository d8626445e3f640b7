/*
 * Stands in as Qt's message handler while a guard is armed. Messages in qt.qpa categories are held
 * and other non-fatal ones go straight to the previous handler. A fatal message is reduced to one
 * reason, drawn from those held where possible, and ends the process. Release() instead restores
 * the previous handler and replays the held messages in order.
 */
#include "platformfailure.h"

#include "standardstreams.h"

#include <QList>
#include <QRegularExpression>

#include <cstdlib>
#include <utility>

namespace {

struct THeldMessage {
    QtMsgType type;
    // The category is copied because the context's pointer need not outlive the handler's call.
    QByteArray category;
    QString text;
};

// A Qt message handler is a plain function, so this state is file-wide and serves one guard at a
// time.
QtMessageHandler previousHandler = nullptr;
QList<THeldMessage> heldMessages;
bool armed = false;

// What a person can act on: for the X server, which display and what to
// check; otherwise the plugin's own first complaint.
QString Reason(const QString &fatalMessage)
{
    // A text ending in "could not connect to display :9" captures ":9"; with nothing after
    // "display" the capture is empty.
    static const QRegularExpression xcbConnect(QStringLiteral("could not connect to display ?(.*)$"));
    for (const THeldMessage &held : heldMessages) {
        const QRegularExpressionMatch match = xcbConnect.match(held.text);
        if (!match.hasMatch())
            continue;
        const QString display = match.captured(1).trimmed();
        if (display.isEmpty())
            return QStringLiteral("cannot open a display: DISPLAY is not set; start it from a graphical "
                                  "session or set DISPLAY");
        return QStringLiteral("cannot open the display \"%1\": is DISPLAY set and the X server running?")
            .arg(display);
    }
    for (const THeldMessage &held : heldMessages)
        if (held.category.startsWith("qt.qpa"))
            return QStringLiteral("cannot start the window system: %1").arg(held.text);
    // With nothing held, the fatal text's first line serves: "a\nb" gives "a".
    return fatalMessage.section(QLatin1Char('\n'), 0, 0);
}

} // namespace

TPlatformFailureGuard::TPlatformFailureGuard()
{
    armed = true;
    // Qt hands back its default handler when none was installed.
    previousHandler = qInstallMessageHandler(&TPlatformFailureGuard::Handle);
}

TPlatformFailureGuard::~TPlatformFailureGuard()
{
    Release();
}

void TPlatformFailureGuard::Release()
{
    // After an explicit release, the destructor's call stops here, so nothing is replayed twice.
    if (!armed)
        return;
    armed = false;
    qInstallMessageHandler(previousHandler);
    for (const THeldMessage &held : std::exchange(heldMessages, {})) {
        const QMessageLogContext context(nullptr, 0, nullptr, held.category.constData());
        previousHandler(held.type, context, held.text);
    }
}

void TPlatformFailureGuard::Handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        WriteProblem(Reason(message));
        // Not exit(): the half-made application must not be torn down.
        std::_Exit(EXIT_FAILURE);
    }
    const QByteArray category(context.category ? context.category : "");
    if (category.startsWith("qt.qpa")) {
        heldMessages.append({type, category, message});
        return;
    }
    previousHandler(type, context, message);
}
