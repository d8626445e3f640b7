// Runs the real program in a real X server and checks what reaches the
// screen, driving it with xdotool as a person would with the mouse.

#include "picture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <xcb/xcb.h>

using namespace picture;

namespace {

constexpr QPoint formPosition{426, 166};
constexpr QPoint imageOrigin = formPosition + QPoint(16, 16);

QPoint CentreOf(QRect control)
{
    return formPosition + control.center();
}

const QPoint button1 = CentreOf({16, 312, 75, 25});
const QPoint button2 = CentreOf({103, 312, 75, 25});
const QPoint quitButton = CentreOf({413, 312, 75, 25});

QString Xdotool(const QStringList &arguments)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForFinished(15000) || xdotool.exitCode() != 0)
        return {};
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

QImage Screen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// Processor time the program has used so far, in clock ticks.
qint64 ProcessorTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // Counted from the state, the field after the command name (which may
    // hold spaces): user time is the 12th field, system time the 13th.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

// The screen once the program has handled every click. The picture repeats
// every 52 red steps, so a screen that looks the same a second later may
// still be moving; a program that has also stopped using the processor has
// nothing left to handle.
QImage SettledScreen(qint64 pid)
{
    QImage last = Screen();
    qint64 ticks = ProcessorTicks(pid);
    QElapsedTimer waiting;
    waiting.start();
    while (waiting.elapsed() < 120000) {
        QTest::qWait(1000);
        QImage now = Screen();
        const qint64 ticksNow = ProcessorTicks(pid);
        // Up to 20 ms in that second for what an idle Qt program still does.
        if (now == last && ticksNow - ticks <= 2)
            return now;
        last = std::move(now);
        ticks = ticksNow;
    }
    return {};
}

void ClickAt(QPoint point)
{
    Xdotool({"mousemove", QString::number(point.x()), QString::number(point.y()), "click", "1"});
}

qint64 ResidentKilobytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Sends what a window manager sends when the close box is clicked.
void AskToClose(xcb_window_t window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11->connection();
    auto atom = [connection](const char *name) {
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name);
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        free(reply);
        return result;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
}

} // namespace

class ScreenTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensAtItsPlaceWithTheStartupPicture();
    void buttonsChangeThePictureOnScreen();
    void clickStormLosesNoPress();
    void quitButtonEndsTheProgram();
    void closeBoxEndsTheProgram();
    // Offscreen, Qt knows no desktop and so no quit key; X11 has Ctrl+Q.
    void quitKeyEndsTheProgram();
    void evenDotsAtOneAndAHalfTimes();

private:
    QProcess program;
    QString windowId;
};

void ScreenTest::init()
{
    program.setProgram(QStringLiteral(KVR305_PATH));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (QTest::currentTestFunction() == QLatin1String("evenDotsAtOneAndAHalfTimes"))
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start();
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    windowId = Xdotool({"search", "--sync", "--onlyvisible", "--pid", QString::number(program.processId()),
                        "--name", "^KVR305f1$"});
    QVERIFY2(!windowId.isEmpty(), "no KVR305f1 window appeared");
}

void ScreenTest::cleanup()
{
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished();
    }
}

void ScreenTest::opensAtItsPlaceWithTheStartupPicture()
{
    const QString geometry = Xdotool({"getwindowgeometry", "--shell", windowId});
    QVERIFY2(geometry.contains("X=426\nY=166\nWIDTH=616\nHEIGHT=388"), qPrintable(geometry));

    QTRY_COMPARE_WITH_TIMEOUT(DifferenceFrom(Screen(), StartupCells(), imageOrigin), QString(), 10000);
    QCOMPARE(ColorAt(Screen(), imageOrigin.x(), imageOrigin.y()), reference::FromChannels(183, 151, 140));
}

void ScreenTest::buttonsChangeThePictureOnScreen()
{
    QTRY_COMPARE_WITH_TIMEOUT(DifferenceFrom(Screen(), StartupCells(), imageOrigin), QString(), 10000);

    Cells expected = StartupCells();

    ClickAt(button2);
    StepRed(expected);
    QTRY_COMPARE_WITH_TIMEOUT(DifferenceFrom(Screen(), expected, imageOrigin), QString(), 10000);

    ClickAt(button1);
    QTRY_VERIFY_WITH_TIMEOUT(ShowsGradient(DotsOf(Screen(), imageOrigin)), 10000);
    expected = DotsOf(Screen(), imageOrigin);
    QCOMPARE(DifferenceFrom(Screen(), expected, imageOrigin), QString());

    ClickAt(button2);
    StepRed(expected);
    QTRY_COMPARE_WITH_TIMEOUT(DifferenceFrom(Screen(), expected, imageOrigin), QString(), 10000);
}

void ScreenTest::clickStormLosesNoPress()
{
    QTRY_COMPARE_WITH_TIMEOUT(DifferenceFrom(Screen(), StartupCells(), imageOrigin), QString(), 10000);

    auto clicks = [](QPoint at, int count) {
        return QStringList{"mousemove", QString::number(at.x()), QString::number(at.y()),
                           "click", "--repeat", QString::number(count), "--delay", "0", "1"};
    };

    // xdotool sends faster than the X server and Qt deliver, so the first
    // storms bring Qt's queue of X events to its high-water mark; the memory
    // kept for that is reused by every later storm. Growth is measured from
    // there: whatever a press leaked would show in the last storm.
    Cells expected = StartupCells();
    for (int storm = 0; storm < 2; ++storm) {
        Xdotool(clicks(button2, 3000));
        StepRed(expected, 3000);
        QCOMPARE(DifferenceFrom(SettledScreen(program.processId()), expected, imageOrigin), QString());
    }
    const qint64 residentBefore = ResidentKilobytes(program.processId());
    Xdotool(clicks(button2, 3000));
    StepRed(expected, 3000);
    QCOMPARE(DifferenceFrom(SettledScreen(program.processId()), expected, imageOrigin), QString());

    // A gradient, 100 steps, a new gradient, 77 steps, sent in one go: the
    // picture must be the second gradient stepped 77 times, blue as drawn.
    Xdotool(clicks(button1, 1) + clicks(button2, 100) + clicks(button1, 1) + clicks(button2, 77));
    const QImage settled = SettledScreen(program.processId());
    QVERIFY(ShowsGradient(DotsOf(settled, imageOrigin), 77));
    expected = DotsOf(settled, imageOrigin);
    QCOMPARE(DifferenceFrom(settled, expected, imageOrigin), QString());

    const qint64 residentAfter = ResidentKilobytes(program.processId());
    qInfo("resident memory: %lld kB before the last storm and the mix, %lld kB after", residentBefore,
          residentAfter);
    QVERIFY(residentBefore > 0);
#ifndef PROGRAM_UNDER_SANITIZERS
    QVERIFY2(residentAfter - residentBefore < 1024, "resident memory grew by 1 MB or more");
#else
    qInfo("not judged: AddressSanitizer holds freed memory back on purpose");
#endif

    // Still answers at once.
    QElapsedTimer answer;
    answer.start();
    ClickAt(button2);
    StepRed(expected);
    QTRY_COMPARE_WITH_TIMEOUT(DifferenceFrom(Screen(), expected, imageOrigin), QString(), 10000);
    qInfo("one more press reached the screen after %lld ms", answer.elapsed());
    QVERIFY(answer.elapsed() < 1000);
}

void ScreenTest::quitButtonEndsTheProgram()
{
    ClickAt(quitButton);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void ScreenTest::closeBoxEndsTheProgram()
{
    AskToClose(windowId.toUInt());
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void ScreenTest::quitKeyEndsTheProgram()
{
    // With no window manager to do it, give the window the keyboard focus.
    Xdotool({"windowfocus", "--sync", windowId});
    Xdotool({"key", "--window", windowId, "ctrl+q"});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void ScreenTest::evenDotsAtOneAndAHalfTimes()
{
    // The window's place on the screen, in device pixels.
    const QString geometry = Xdotool({"getwindowgeometry", "--shell", windowId});
    QVERIFY2(geometry.contains("WIDTH=924\nHEIGHT=582"), qPrintable(geometry));
    const QRegularExpressionMatch place = QRegularExpression("X=(\\d+)\nY=(\\d+)").match(geometry);
    QVERIFY(place.hasMatch());
    const QPoint origin = QPoint(place.captured(1).toInt(), place.captured(2).toInt()) + QPoint(24, 24);

    auto evenRows = [&origin] {
        const QImage screen = Screen();
        const Runs row = RunsAlong(screen, origin + QPoint(0, 2), QPoint(1, 0), 804);
        const Runs column = RunsAlong(screen, origin + QPoint(2, 0), QPoint(0, 1), 420);
        return row.dots.size() == reference::columns && column.dots.size() == reference::rows && AllEqual(row.dots + column.dots)
            && AllEqual(row.lines + column.lines) && row.dots.front() == 5 && row.lines.front() == 1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(evenRows(), 10000);
}

QTEST_MAIN(ScreenTest)
#include "screen_test.moc"
