// Runs the real program in a real X server and checks what reaches the
// screen, driving it with xdotool as a person would with the mouse and the
// keyboard.
//
// The program is the Linux one built here, or the one KVR305_PROGRAM names,
// started through KVR305_LAUNCHER if that is set (KVR305.exe and Wine).
// KVR305_WINDOWS_HELPER names tests/windows/desktop_helper.exe for a Windows
// program: it is then also started maximised and minimised as Windows'
// shortcuts start it, restored as the taskbar restores it, and held to
// Windows' dialog keys (Enter presses the focused button).
// Without a window manager the Linux window is its client area alone; with
// KVR305_FRAMED=1 the window comes with a frame drawn around its client area
// (Wine draws its own): the frame's sides and bottom are equally thick, the
// caption adds to the top, so the client area follows from the outer
// rectangle and the layout's client size, and the picture found there pixel
// for pixel confirms it.

#include "dotcursor.h"
#include "formlayout.h"
#include "picture.h"
#include "wait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

using namespace picture;

namespace {

QString ProgramUnderTest()
{
    const QString named = qEnvironmentVariable("KVR305_PROGRAM");
    return named.isEmpty() ? QStringLiteral(KVR305_PATH) : named;
}

QString Launcher()
{
    return qEnvironmentVariable("KVR305_LAUNCHER");
}

QString WindowsHelper()
{
    return qEnvironmentVariable("KVR305_WINDOWS_HELPER");
}

// What the helper prints, run in the program's Wine beside the program; a
// null string when it fails.
QString AskWindows(const QStringList &arguments)
{
    QProcess helper;
    helper.start(Launcher(), QStringList{"--beside", WindowsHelper()} + arguments);
    if (!helper.waitForFinished(30000) || helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0) {
        qWarning("the Windows helper's %s: %s, status %d, said \"%s\"", qPrintable(arguments.join(' ')),
                 helper.state() == QProcess::Running ? "still running after 30 s" : "ended", helper.exitCode(),
                 helper.readAllStandardError().trimmed().constData());
        return {};
    }
    return QString::fromUtf8(helper.readAllStandardOutput()).remove(QLatin1Char('\r')).trimmed();
}

QString Xdotool(const QStringList &arguments)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForFinished(30000) || xdotool.exitCode() != 0)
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

void ClickAt(QPoint point)
{
    Xdotool({"mousemove", QString::number(point.x()), QString::number(point.y()), "click", "1"});
}

// The lines of /proc/PID/status, in kilobytes, added up.
qint64 StatusKilobytes(qint64 pid, const QList<QByteArray> &names)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    qint64 sum = 0;
    qsizetype found = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && names.contains(line.left(colon))) {
            sum += line.mid(colon + 1).trimmed().split(' ').value(0).toLongLong();
            ++found;
        }
    }
    return found == names.size() ? sum : -1;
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

// Empty when the image shows the picture of these cells with the cursor's
// ring around dot (cx, cy), as far as the ring lies in the picture, down to
// the row below the ring: the dot inspector's tip may cover what lies
// further down.
QString DifferenceWithRing(const QImage &image, const Cells &cells, QPoint origin, int cx, int cy)
{
    const TRingRect ring = CursorRing(cx, cy);
    auto onRing = [&ring](int x, int y) {
        const bool inside = x >= ring.iLeft && x < ring.iLeft + ring.iWidth && y >= ring.iTop
                            && y < ring.iTop + ring.iHeight;
        const bool inner = x >= ring.iLeft + ring.iThickness && x < ring.iLeft + ring.iWidth - ring.iThickness
                           && y >= ring.iTop + ring.iThickness && y < ring.iTop + ring.iHeight - ring.iThickness;
        return inside && !inner;
    };
    return DifferenceFrom(image, origin, iImWidth, std::min(iImHeight, ring.iTop + ring.iHeight + 1),
                          [&](int x, int y) { return onRing(x, y) ? Rgb{clCursorRing} : reference::PixelOf(cells, x, y); });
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
    void redStepsComeRoundAfter52Presses();
    void eachGradientDrawsNewBlue();
    void clickStormLosesNoPress();
    void keyboard_data();
    void keyboard();
    void typedSpacesLoseNoPress();
    void dotCursorRingFollowsTheKeys();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void startsMaximisedWithTheStartupPicture();
    void startsMinimisedAndRestoresToTheStartupPicture();
    void resizingMovesNothing();
    void uncoveringShowsTheLastPicture();
    void quitButtonEndsTheProgram();
    void closeBoxEndsTheProgram();
    // Offscreen, Qt knows no desktop and so no quit key; X11 has Ctrl+Q.
    void quitKeyEndsTheProgram();
    void evenDotsAtOneAndAHalfTimes();

private:
    // A point of the client area's layout, on the screen.
    QPoint OnScreen(int x, int y) const;
    QPoint CentreOf(TPlace control) const;
    QPoint ImageOrigin() const { return OnScreen(imgImPlace.iLeft, imgImPlace.iTop); }
    // The picture's place on the screen, alone: the tests look at it many
    // times a second while they wait, and a whole screen is 15 times as
    // much for the X server to copy, the program's X server too.
    QImage Picture() const;
    // The picture once the program has handled every click and key.
    QImage SettledPicture() const;
    void Press(TPlace button) const { ClickAt(CentreOf(button)); }
    QString Geometry() const;
    // The client area where Windows has put it.
    void FindClientAreaFromWindows();
    void ExpectEnded();
    void EndProgram();
    // The program's private memory: what it allocated and still holds, not
    // the files it maps. A Windows program's private bytes as Windows tells
    // them; on Linux the anonymous part of the resident set, and whatever of
    // it is swapped out.
    qint64 PrivateKilobytes() const;

    QProcess program;
    // The process that owns the window: the program itself, also where a
    // launcher started it (Wine runs it in a process of its own).
    qint64 pid = 0;
    QString windowId;
    // Device pixels per layout pixel.
    double scale = 1.0;
    QPoint outerOrigin;
    QSize outerSize;
    QPoint clientOrigin;
    QSize clientSize;
};

QPoint ScreenTest::OnScreen(int x, int y) const
{
    return clientOrigin + QPoint(qRound(x * scale), qRound(y * scale));
}

QImage ScreenTest::Picture() const
{
    const QPoint origin = ImageOrigin();
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, origin.x(), origin.y(), qRound(imgImPlace.iWidth * scale), qRound(imgImPlace.iHeight * scale))
        .toImage();
}

// The picture repeats every 52 red steps, so a picture that looks the same a
// second later may still be moving; a program that has also stopped using
// the processor has nothing left to handle. The pointer waits on the form
// between Button2 and Quit, off every control and still in the window:
// while it rests on a button, Wine asks the X server where it is ten times
// a second to light the button, 20-40 ms of processor time a second, more
// on a loaded machine, which would count as work left.
QImage ScreenTest::SettledPicture() const
{
    const QPoint rest = OnScreen((Button2Place.iLeft + Button2Place.iWidth + buQuitPlace.iLeft) / 2,
                                 Button2Place.iTop + Button2Place.iHeight / 2);
    Xdotool({"mousemove", QString::number(rest.x()), QString::number(rest.y())});
    QImage last = Picture();
    qint64 ticks = ProcessorTicks(pid);
    QElapsedTimer waiting;
    waiting.start();
    while (waiting.elapsed() < 120000) {
        QTest::qWait(1000);
        QImage now = Picture();
        const qint64 ticksNow = ProcessorTicks(pid);
        // Up to 20 ms in that second for what an idle program still does.
        if (now == last && ticksNow - ticks <= 2)
            return now;
        last = std::move(now);
        ticks = ticksNow;
    }
    return {};
}

QPoint ScreenTest::CentreOf(TPlace control) const
{
    return OnScreen(control.iLeft + control.iWidth / 2, control.iTop + control.iHeight / 2);
}

QString ScreenTest::Geometry() const
{
    return Xdotool({"getwindowgeometry", "--shell", windowId});
}

void ScreenTest::init()
{
    // What a failed init left running.
    EndProgram();
    const QLatin1String function(QTest::currentTestFunction());
    const bool highDpi = function == QLatin1String("evenDotsAtOneAndAHalfTimes");
    // How a shortcut set to "Run: Maximized" or "Minimized" starts a
    // Windows program: the first ShowWindow of the program is that one.
    QString showState;
    if (function == QLatin1String("startsMaximisedWithTheStartupPicture"))
        showState = QStringLiteral("/max");
    else if (function == QLatin1String("startsMinimisedAndRestoresToTheStartupPicture"))
        showState = QStringLiteral("/min");
    if (!showState.isEmpty() && WindowsHelper().isEmpty())
        QSKIP("a Windows program's start-up show state; the Linux window opens as the window manager puts it");
    scale = highDpi ? 1.5 : 1.0;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (highDpi) {
        // Qt's scale, and the DPI Wine gives its programs: 144 is 1.5 × 96.
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
        environment.insert(QStringLiteral("KVR305_WINE_DPI"), QStringLiteral("144"));
    }
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (Launcher().isEmpty()) {
        program.setProgram(ProgramUnderTest());
    } else if (showState.isEmpty()) {
        program.setProgram(Launcher());
        program.setArguments({ProgramUnderTest()});
    } else {
        program.setProgram(Launcher());
        program.setArguments({"start", "/wait", showState, "/unix", ProgramUnderTest()});
    }
    program.start();
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    QStringList search{"search", "--sync", "--onlyvisible"};
    // A launcher's program is another process; this X server has no other.
    if (Launcher().isEmpty())
        search << "--pid" << QString::number(program.processId());
    windowId = Xdotool(search << "--name" << "^KVR305f1$");
    QVERIFY2(!windowId.isEmpty(), "no KVR305f1 window appeared");
    pid = Xdotool({"getwindowpid", windowId}).toLongLong();
    QVERIFY2(pid > 0, "the window names no process");
    // Maximised or minimised, the window is not where the layout puts it.
    if (!showState.isEmpty())
        return;

    const QRegularExpressionMatch place =
        QRegularExpression("X=(-?\\d+)\nY=(-?\\d+)\nWIDTH=(\\d+)\nHEIGHT=(\\d+)").match(Geometry());
    QVERIFY(place.hasMatch());
    outerOrigin = QPoint(place.captured(1).toInt(), place.captured(2).toInt());
    outerSize = QSize(place.captured(3).toInt(), place.captured(4).toInt());
    clientSize = QSize(qRound(KVR305f1Place.iWidth * scale), qRound(KVR305f1Place.iHeight * scale));
    if (qEnvironmentVariable("KVR305_FRAMED") != QLatin1String("1"))
        QCOMPARE(outerSize, clientSize);
    const int side = (outerSize.width() - clientSize.width()) / 2;
    const int top = outerSize.height() - clientSize.height() - side;
    QVERIFY2(side >= 0 && top >= side && (outerSize.width() - clientSize.width()) % 2 == 0,
             qPrintable(QStringLiteral("a window of %1 x %2 has no client area of %3 x %4 in a frame")
                            .arg(outerSize.width())
                            .arg(outerSize.height())
                            .arg(clientSize.width())
                            .arg(clientSize.height())));
    clientOrigin = outerOrigin + QPoint(side, top);
}

qint64 ScreenTest::PrivateKilobytes() const
{
    if (WindowsHelper().isEmpty())
        return StatusKilobytes(pid, {"RssAnon", "VmSwap"});
    bool number = false;
    const qint64 bytes = AskWindows({"memory", "KVR305f1"}).toLongLong(&number);
    return number ? bytes / 1024 : -1;
}

void ScreenTest::FindClientAreaFromWindows()
{
    const QStringList area = AskWindows({"client", "KVR305f1"}).split(QLatin1Char(' '));
    QCOMPARE(area.size(), 4);
    clientOrigin = QPoint(area[0].toInt(), area[1].toInt());
    clientSize = QSize(area[2].toInt(), area[3].toInt());
}

void ScreenTest::cleanup()
{
    EndProgram();
}

void ScreenTest::EndProgram()
{
    if (program.state() != QProcess::NotRunning) {
        // A launcher ends what it started on TERM.
        program.terminate();
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished();
        }
    }
}

void ScreenTest::ExpectEnded()
{
    // It may have ended already, while the test waited for something else.
    QVERIFY(program.state() == QProcess::NotRunning || program.waitForFinished(15000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // Gone from the screen, and its process too.
    QCOMPARE(Xdotool({"search", "--name", "^KVR305f1$"}), QString());
    WAIT_VERIFY(!QFile::exists(QStringLiteral("/proc/%1").arg(pid)), 5000);
}

void ScreenTest::opensAtItsPlaceWithTheStartupPicture()
{
    QCOMPARE(outerOrigin, QPoint(KVR305f1Place.iLeft, KVR305f1Place.iTop));
    qInfo("window %d x %d, client area %d x %d from (%d, %d)", outerSize.width(), outerSize.height(),
          clientSize.width(), clientSize.height(), clientOrigin.x(), clientOrigin.y());

    WAIT_COMPARE(DifferenceFrom(Picture(), StartupCells()), QString(), 10000);
    QCOMPARE(ColorAt(Picture(), 0, 0), reference::FromChannels(183, 151, 140));
}

void ScreenTest::buttonsChangeThePictureOnScreen()
{
    WAIT_COMPARE(DifferenceFrom(Picture(), StartupCells()), QString(), 10000);

    Cells expected = StartupCells();

    Press(Button2Place);
    StepRed(expected);
    WAIT_COMPARE(DifferenceFrom(Picture(), expected), QString(), 10000);

    Press(Button1Place);
    WAIT_VERIFY(ShowsGradient(DotsOf(Picture())), 10000);
    expected = DotsOf(Picture());
    QCOMPARE(DifferenceFrom(Picture(), expected), QString());

    Press(Button2Place);
    StepRed(expected);
    WAIT_COMPARE(DifferenceFrom(Picture(), expected), QString(), 10000);
}

QStringList Clicks(QPoint at, int count)
{
    return QStringList{"mousemove", QString::number(at.x()), QString::number(at.y()),
                       "click", "--repeat", QString::number(count), "--delay", "0", "1"};
}

void ScreenTest::redStepsComeRoundAfter52Presses()
{
    WAIT_COMPARE(DifferenceFrom(Picture(), StartupCells()), QString(), 10000);
    // From a gradient every red is even and the first column's 0 is a
    // multiple of 5; 52 presses bring those back and move the others.
    Press(Button1Place);
    WAIT_VERIFY(ShowsGradient(DotsOf(Picture())), 10000);
    Cells expected = DotsOf(Picture());
    Xdotool(Clicks(CentreOf(Button2Place), 52));
    StepRed(expected, 52);
    QCOMPARE(DifferenceFrom(SettledPicture(), expected), QString());
    QVERIFY(ShowsGradient(DotsOf(Picture()), 52));
}

void ScreenTest::eachGradientDrawsNewBlue()
{
    Press(Button1Place);
    WAIT_VERIFY(ShowsGradient(DotsOf(Picture())), 10000);
    const Cells first = DotsOf(Picture());
    QCOMPARE(DifferenceFrom(Picture(), first), QString());

    Press(Button1Place);
    WAIT_VERIFY(DotsOf(Picture()) != first, 10000);
    const Cells second = DotsOf(SettledPicture());
    QVERIFY(ShowsGradient(second));
    QCOMPARE(DifferenceFrom(Picture(), second), QString());
    int sameBlue = 0;
    for (int cx = 0; cx < reference::columns; ++cx)
        for (int cy = 0; cy < reference::rows; ++cy)
            sameBlue += reference::BlueOf(first[cx][cy]) == reference::BlueOf(second[cx][cy]);
    // One in 256 by chance: about 32 of 8,192.
    QVERIFY2(sameBlue < 200, qPrintable(QString::number(sameBlue)));
}

void ScreenTest::clickStormLosesNoPress()
{
    WAIT_COMPARE(DifferenceFrom(Picture(), StartupCells()), QString(), 10000);
    const QPoint button1 = CentreOf(Button1Place);
    const QPoint button2 = CentreOf(Button2Place);

    // The pointer rests on the button first, as a person's would: Wine
    // drops the clicks that come with the pointer entering its window.
    Xdotool({"mousemove", QString::number(button2.x()), QString::number(button2.y())});
    QTest::qWait(500);

    // 10,000 presses in bursts of 50, each a new gradient stepped 49 or 48
    // times in turn, so that the picture tells when the program has handled
    // a whole burst, lost no press of it, and the next may come. No more
    // than a burst ever waits, so the memory that waiting X events take
    // stays the same from the first burst to the last, where a storm of
    // thousands leaves its queue's high-water mark growing from storm to
    // storm by more than one small allocation a press would. Growth from
    // 1,000 presses to 10,000 is what the presses keep.
    qint64 privateAfter1000 = 0;
    for (int burst = 1; burst <= 200; ++burst) {
        const int steps = burst % 2 ? 49 : 48;
        const QStringList first = steps == 49 ? QStringList{} : Clicks(button2, 1);
        Xdotool(first + Clicks(button1, 1) + Clicks(button2, steps));
        WAIT_VERIFY(ShowsGradient(DotsOf(Picture()), steps), 10000);
        if (burst == 20)
            privateAfter1000 = PrivateKilobytes();
    }
    const qint64 privateAfter10000 = PrivateKilobytes();
    qInfo("private memory: %lld kB after 1,000 presses, %lld kB after 10,000", privateAfter1000,
          privateAfter10000);
    QVERIFY(privateAfter1000 > 0);
#ifndef PROGRAM_UNDER_SANITIZERS
    // 9,000 presses that each kept 24 bytes hold some 300 kB with the heap's
    // own words; on a loaded machine the presses kept under 40 kB.
    QVERIFY2(privateAfter10000 - privateAfter1000 < 128,
             qPrintable(QStringLiteral("private memory grew by %1 kB in 9,000 presses")
                            .arg(privateAfter10000 - privateAfter1000)));
#else
    qInfo("not judged: AddressSanitizer holds freed memory back on purpose");
#endif

    // A storm faster than the program and the X server deliver, each press
    // of it counted.
    Cells expected = DotsOf(Picture());
    // Judged by the picture it must come to, then again once at rest: on a
    // loaded machine a program short of processor time can look idle for a
    // second while clicks still wait for it.
    Xdotool(Clicks(button2, 3000));
    StepRed(expected, 3000);
    WAIT_COMPARE(DifferenceFrom(Picture(), expected), QString(), 120000);
    QCOMPARE(DifferenceFrom(SettledPicture(), expected), QString());

    // A gradient, 100 steps, a new gradient, 77 steps, sent in one go: the
    // picture must be the second gradient stepped 77 times, blue as drawn.
    Xdotool(Clicks(button1, 1) + Clicks(button2, 100) + Clicks(button1, 1) + Clicks(button2, 77));
    QImage settled;
    QElapsedTimer settling;
    settling.start();
    do
        settled = SettledPicture();
    while (!ShowsGradient(DotsOf(settled), 77) && settling.elapsed() < 120000);
    QVERIFY(ShowsGradient(DotsOf(settled), 77));
    expected = DotsOf(settled);
    QCOMPARE(DifferenceFrom(settled, expected), QString());

    // Still answers at once.
    QElapsedTimer answer;
    answer.start();
    ClickAt(button2);
    StepRed(expected);
    WAIT_COMPARE(DifferenceFrom(Picture(), expected), QString(), 10000);
    qInfo("one more press reached the screen after %lld ms", answer.elapsed());
    QVERIFY(answer.elapsed() < 1000);
}

void ScreenTest::keyboard_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("pressed");

    // The focus starts on Button1 and Tab takes it to Quit, then Button2.
    QTest::newRow("Space") << QStringList{"space"} << "Button1";
    QTest::newRow("Tab, Space") << QStringList{"Tab", "space"} << "Quit";
    QTest::newRow("Tab twice, Space") << QStringList{"Tab", "Tab", "space"} << "Button2";
    QTest::newRow("Tab three times, Space") << QStringList{"Tab", "Tab", "Tab", "space"} << "Button1";
}

void ScreenTest::keyboard()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, pressed);

    WAIT_COMPARE(DifferenceFrom(Picture(), StartupCells()), QString(), 10000);
    // With no window manager to do it, give the window the keyboard focus.
    Xdotool({"windowfocus", "--sync", windowId});
    // Typed at the focus, through the server: a key sent to a window that
    // closes while it is down would stay down for the next test's program.
    for (const QString &key : keys) {
        Xdotool({"key", key});
        QTest::qWait(200);
    }
    if (pressed == "Quit") {
        ExpectEnded();
    } else if (pressed == "Button1") {
        WAIT_VERIFY(ShowsGradient(DotsOf(Picture())), 10000);
    } else {
        Cells expected = StartupCells();
        StepRed(expected);
        WAIT_COMPARE(DifferenceFrom(Picture(), expected), QString(), 10000);
    }
}

void ScreenTest::typedSpacesLoseNoPress()
{
    WAIT_COMPARE(DifferenceFrom(Picture(), StartupCells()), QString(), 10000);
    Xdotool({"windowfocus", "--sync", windowId});
    Xdotool({"key", "Tab"});
    QTest::qWait(200);
    Xdotool({"key", "Tab"});
    QTest::qWait(200);
    // Faster than a person types, so that several presses and releases
    // reach the X server within one of its milliseconds, with the same time
    // stamp, as a held key's repeats do.
    const int presses = 40;
    QStringList keys{"key", "--delay", "0"};
    for (int press = 0; press < presses; ++press)
        keys << "space";
    Xdotool(keys);
    Cells expected = StartupCells();
    StepRed(expected, presses);
    QCOMPARE(DifferenceFrom(SettledPicture(), expected), QString());
}

void ScreenTest::dotCursorRingFollowsTheKeys()
{
    WAIT_COMPARE(DifferenceFrom(Picture(), StartupCells()), QString(), 10000);
    Xdotool({"windowfocus", "--sync", windowId});

    // F6 from Button1: the ring round the first dot, cut by the picture's
    // edge; then it follows the arrows.
    Xdotool({"key", "F6"});
    WAIT_COMPARE(DifferenceWithRing(Picture(), StartupCells(), {}, 0, 0), QString(), 10000);
    Xdotool({"key", "Right", "Down", "Down"});
    WAIT_COMPARE(DifferenceWithRing(Picture(), StartupCells(), {}, 1, 2), QString(), 10000);
    Xdotool({"key", "ctrl+End"});
    WAIT_COMPARE(DifferenceWithRing(Picture(), StartupCells(), {}, BARRX, BARRY), QString(), 10000);

    // Escape: the focus back on Button1, the picture as before, pixel for
    // pixel; Space presses Button1.
    Xdotool({"key", "Escape"});
    WAIT_COMPARE(DifferenceFrom(Picture(), StartupCells()), QString(), 10000);
    Xdotool({"key", "space"});
    WAIT_VERIFY(ShowsGradient(DotsOf(Picture())), 10000);
    const Cells gradient = DotsOf(Picture());

    // Tab from the picture goes back to the button that had the focus, and
    // the buttons' cycle is as before: Quit, then Button2.
    Xdotool({"key", "Tab", "F6"});
    WAIT_COMPARE(DifferenceWithRing(Picture(), gradient, {}, BARRX, BARRY), QString(), 10000);
    Xdotool({"key", "Tab"});
    WAIT_COMPARE(DifferenceFrom(Picture(), gradient), QString(), 10000);
    Xdotool({"key", "Tab", "space"});
    Cells stepped = gradient;
    StepRed(stepped);
    WAIT_COMPARE(DifferenceFrom(Picture(), stepped), QString(), 10000);
}

void ScreenTest::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("pressed");

    // Windows' dialogs: the button with the focus is the default one, so
    // Enter presses it, however the focus got there.
    QTest::newRow("at start-up") << QString() << QStringList{"Return"} << "Button1";
    QTest::newRow("after a click on Button2") << "Button2" << QStringList{"Return"} << "Button2";
    QTest::newRow("Tab twice") << QString() << QStringList{"Tab", "Tab", "Return"} << "Button2";
    QTest::newRow("a click on Button2, Tab") << "Button2" << QStringList{"Tab", "Return"} << "Button1";
}

void ScreenTest::enterPressesTheFocusedButton()
{
    QFETCH(QString, clicked);
    QFETCH(QStringList, keys);
    QFETCH(QString, pressed);
    if (WindowsHelper().isEmpty())
        QSKIP("Qt's push buttons outside a dialog take no Enter, and the Linux program keeps that");

    WAIT_COMPARE(DifferenceFrom(Picture(), StartupCells()), QString(), 10000);
    Xdotool({"windowfocus", "--sync", windowId});
    Cells expected = StartupCells();
    if (clicked == "Button2") {
        Press(Button2Place);
        StepRed(expected);
        WAIT_COMPARE(DifferenceFrom(Picture(), expected), QString(), 10000);
    }
    for (const QString &key : keys) {
        Xdotool({"key", key});
        QTest::qWait(200);
    }
    if (pressed == "Button1") {
        WAIT_VERIFY(ShowsGradient(DotsOf(Picture())), 10000);
        expected = DotsOf(Picture());
    } else {
        StepRed(expected);
        WAIT_COMPARE(DifferenceFrom(Picture(), expected), QString(), 10000);
    }
    // Pressed once, and nothing else pressed after it.
    QCOMPARE(DifferenceFrom(SettledPicture(), expected), QString());
}

void ScreenTest::startsMaximisedWithTheStartupPicture()
{
    FindClientAreaFromWindows();
    QVERIFY2(clientSize.width() > KVR305f1Place.iWidth && clientSize.height() > KVR305f1Place.iHeight,
             qPrintable(QStringLiteral("%1 x %2 is not maximised").arg(clientSize.width()).arg(clientSize.height())));
    // Wine 10 without a window manager shows a maximised window's client
    // area a few pixels from where it tells its programs it lies (the frame
    // that Windows keeps off the screen stays on it): the picture is looked
    // for near that place, then compared pixel for pixel.
    const QPoint told = ImageOrigin();
    const Rgb firstDot = StartupCells()[0][0];
    auto differenceNearby = [&] {
        const QImage screen = Screen();
        for (int dy = -8; dy <= 8; ++dy) {
            for (int dx = -8; dx <= 8; ++dx) {
                const QPoint origin = told + QPoint(dx, dy);
                if (ColorAt(screen, origin.x(), origin.y()) == firstDot
                    && DifferenceFrom(screen, StartupCells(), origin).isEmpty())
                    return QString();
            }
        }
        return DifferenceFrom(screen, StartupCells(), told);
    };
    WAIT_COMPARE(differenceNearby(), QString(), 10000);
}

void ScreenTest::startsMinimisedAndRestoresToTheStartupPicture()
{
    // As the taskbar brings it back.
    QCOMPARE(AskWindows({"restore", "KVR305f1"}), QStringLiteral("restored"));
    FindClientAreaFromWindows();
    QCOMPARE(clientSize, QSize(KVR305f1Place.iWidth, KVR305f1Place.iHeight));
    WAIT_COMPARE(DifferenceFrom(Picture(), StartupCells()), QString(), 10000);
    // The focus where a normal start puts it.
    WAIT_COMPARE(AskWindows({"focus", "KVR305f1"}), QStringLiteral("Button|0|Button1"), 5000);
}

void ScreenTest::resizingMovesNothing()
{
    WAIT_COMPARE(DifferenceFrom(Picture(), StartupCells()), QString(), 10000);
    const QSize larger = outerSize + QSize(120, 90);
    if (outerSize == clientSize) {
        // No frame to take hold of: as a window manager would, through X.
        Xdotool({"windowsize", "--sync", windowId, QString::number(larger.width()), QString::number(larger.height())});
    } else {
        // By the frame's bottom-right corner, as a person would.
        const QPoint corner = outerOrigin + QPoint(outerSize.width() - 2, outerSize.height() - 2);
        Xdotool({"mousemove", QString::number(corner.x()), QString::number(corner.y()), "mousedown", "1",
                 "mousemove", QString::number(corner.x() + 60), QString::number(corner.y() + 45),
                 "mousemove", QString::number(corner.x() + 120), QString::number(corner.y() + 90), "mouseup", "1"});
    }
    WAIT_VERIFY(Geometry().contains(
                    QStringLiteral("WIDTH=%1\nHEIGHT=%2").arg(larger.width()).arg(larger.height())),
                10000);
    QVERIFY2(Geometry().contains(QStringLiteral("X=%1\nY=%2").arg(outerOrigin.x()).arg(outerOrigin.y())),
             qPrintable(Geometry()));

    // The picture where it was, and the buttons: Button2 is still under
    // the same point.
    WAIT_COMPARE(DifferenceFrom(Picture(), StartupCells()), QString(), 10000);
    Press(Button2Place);
    Cells expected = StartupCells();
    StepRed(expected);
    WAIT_COMPARE(DifferenceFrom(Picture(), expected), QString(), 10000);
}

void ScreenTest::uncoveringShowsTheLastPicture()
{
    Press(Button2Place);
    Cells expected = StartupCells();
    StepRed(expected);
    WAIT_COMPARE(DifferenceFrom(Picture(), expected), QString(), 10000);

    // A black window of this test's over the whole of the other.
    QWidget cover(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    cover.setAutoFillBackground(true);
    cover.setPalette(QPalette(Qt::black));
    cover.setGeometry(QRect(outerOrigin, outerSize));
    cover.show();
    // Kept in front, as a window manager keeps the window last raised:
    // without one nothing keeps Wine, which restacks its own windows, under
    // it (on a loaded machine the cover once never showed over the program).
    auto covered = [this, &cover] {
        cover.raise();
        const QImage screen = Screen();
        return ColorAt(screen, ImageOrigin().x(), ImageOrigin().y()) == 0
               && ColorAt(screen, ImageOrigin().x() + 535, ImageOrigin().y() + 279) == 0;
    };
    WAIT_VERIFY(covered(), 10000);
    cover.hide();

    WAIT_COMPARE(DifferenceFrom(Picture(), expected), QString(), 10000);
}

void ScreenTest::quitButtonEndsTheProgram()
{
    Press(buQuitPlace);
    ExpectEnded();
}

void ScreenTest::closeBoxEndsTheProgram()
{
    AskToClose(windowId.toUInt());
    ExpectEnded();
}

void ScreenTest::quitKeyEndsTheProgram()
{
    Xdotool({"windowfocus", "--sync", windowId});
    Xdotool({"key", "ctrl+q"});
    ExpectEnded();
}

void ScreenTest::evenDotsAtOneAndAHalfTimes()
{
    // init found the client area of 924 x 582 device pixels, and the
    // window where the layout puts it in the screen's own pixels, as at 1.
    QCOMPARE(outerOrigin, QPoint(KVR305f1Place.iLeft, KVR305f1Place.iTop));
    const QPoint origin = ImageOrigin();
    QCOMPARE(origin, clientOrigin + QPoint(24, 24));

    auto evenRows = [&origin] {
        const QImage screen = Screen();
        const Runs row = RunsAlong(screen, origin + QPoint(0, 2), QPoint(1, 0), 804);
        const Runs column = RunsAlong(screen, origin + QPoint(2, 0), QPoint(0, 1), 420);
        return row.dots.size() == reference::columns && column.dots.size() == reference::rows
               && AllEqual(row.dots + column.dots) && AllEqual(row.lines + column.lines) && row.dots.front() == 5
               && row.lines.front() == 1;
    };
    WAIT_VERIFY(evenRows(), 10000);
}

QTEST_MAIN(ScreenTest)
#include "screen_test.moc"
