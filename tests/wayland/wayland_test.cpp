// Runs the real program as a native Wayland client of a headless desktop
// compositor (tests/wayland/desktop.sh starts one for this test alone and
// says which in KVR305_COMPOSITOR), and checks what the compositor shows at
// the output scales its settings offer. Each compositor is driven through
// its own interfaces, as its desktop's tools drive it: sway through swaymsg,
// grim and a virtual keyboard (wtype); GNOME Shell over D-Bus, through
// mutter's display configuration and remote desktop and the shell's
// screenshots and window list; KWin through kscreen-doctor, its screenshot
// interface and its fake input; weston, whose XWayland the program is a
// client of as it is where Qt's Wayland plugin is missing, through the X
// server its window is on.
//
// On Wayland the compositor places the window, so the picture is looked for
// on the whole output, by its start-up colours.

#include "dotcursor.h"
#include "formlayout.h"
#include "picture.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVersionNumber>

#include <unistd.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

using namespace picture;

namespace {

QString ProgramUnderTest()
{
    const QString named = qEnvironmentVariable("KVR305_PROGRAM");
    return named.isEmpty() ? QStringLiteral(KVR305_PATH) : named;
}

// The output of a helper program, or nothing when it failed.
std::optional<QByteArray> Run(const QString &program, const QStringList &arguments,
                              const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess helper;
    helper.setProcessEnvironment(environment);
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(program, arguments);
    if (!helper.waitForFinished(30000) || helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)
        return std::nullopt;
    return helper.readAllStandardOutput();
}

// Polls CHECK until it gives an empty string, for up to MILLISECONDS (ten
// seconds unless told); the last thing it said otherwise.
QString Eventually(const std::function<QString()> &check, int milliseconds = 10000)
{
    QElapsedTimer waiting;
    waiting.start();
    QString said = check();
    while (!said.isEmpty() && waiting.elapsed() < milliseconds) {
        QTest::qWait(200);
        said = check();
    }
    return said;
}

// The major and minor numbers of a "package version" as Version() says it.
std::pair<int, int> VersionNumbers(const QString &version)
{
    const QRegularExpressionMatch numbers = QRegularExpression(QStringLiteral(" (?:\\d+:)?(\\d+)\\.(\\d+)")).match(version);
    return {numbers.captured(1).toInt(), numbers.captured(2).toInt()};
}

// What the test needs of a compositor. A key is named as X names it (Tab,
// space, F6, Escape), with modifiers before it and a + (ctrl+q).
class Compositor
{
public:
    virtual ~Compositor() = default;
    // Its package's version, for the record of what was measured.
    virtual QString Version() const = 0;
    // Sets the output's scale to the one of its own settings nearest to
    // SCALE, which it returns (GNOME's "175 %" is not 1.75), or 0 when
    // the compositor refused.
    virtual double SetScale(double scale) = 0;
    // The whole output in device pixels.
    virtual QImage Screen() = 0;
    virtual bool Type(const QStringList &keys) = 0;
    // Why the compositor cannot be set to SCALE in this run, or nothing.
    virtual QString NoSuchScale(double) const { return {}; }
    // Qt's platform for the program: a native client, or an X one.
    virtual QString Platform() const { return QStringLiteral("wayland"); }
    // The program's command, around its path: where the compositor lets
    // only its own user's clients in, as that user.
    virtual QStringList Command(const QString &program) const { return {program}; }
    // Where the program's window lies off the screen, or nothing. A native
    // client's window is placed by the compositor alone.
    virtual QString WindowOffScreen() const { return {}; }
    // Why the compositor may leave the program's tip window off its
    // screen, or nothing; the tip is then looked for where the window
    // system has it (TipWindow, in device pixels, empty where none shows).
    virtual QString TipMayGoUnshown() const { return {}; }
    virtual QRect TipWindow() const { return {}; }

protected:
    static QString PackageVersion(const QString &package)
    {
        const auto version = Run(QStringLiteral("dpkg-query"), {"-W", "-f", "${Version}", package});
        return package + QLatin1Char(' ') + (version ? QString::fromUtf8(*version) : QStringLiteral("?"));
    }
};

class Sway : public Compositor
{
public:
    QString Version() const override { return PackageVersion(QStringLiteral("sway")); }
    double SetScale(double wanted) override
    {
        scale = wanted;
        return Run(QStringLiteral("swaymsg"), {QStringLiteral("output * scale %1").arg(wanted)}) ? wanted : 0;
    }
    QImage Screen() override
    {
        // grim would otherwise render at the whole scale wl_output announces
        // (2 for 1.5) and resample the picture.
        const auto png = Run(QStringLiteral("grim"), {"-s", QString::number(scale), "-t", "png", "-"});
        return png ? QImage::fromData(*png, "PNG") : QImage();
    }
    bool Type(const QStringList &keys) override
    {
        QStringList arguments;
        for (const QString &key : keys) {
            QStringList parts = key.split(QLatin1Char('+'));
            const QString last = parts.takeLast();
            for (const QString &modifier : parts)
                arguments << "-M" << modifier;
            arguments << "-k" << last;
            for (const QString &modifier : parts)
                arguments << "-m" << modifier;
            arguments << "-s" << "200";
        }
        return Run(QStringLiteral("wtype"), arguments).has_value();
    }

private:
    double scale = 1;
};

class Gnome : public Compositor
{
public:
    Gnome()
    {
        // GNOME Shell hands screenshots only to its own tools; it knows
        // them by the bus names they own.
        bus.registerService(QStringLiteral("org.gnome.Screenshot"));
        // It tells which window has the focus only to the desktop portal.
        bus.registerService(QStringLiteral("org.freedesktop.impl.portal.desktop.gnome"));
        // mutter plugs the remote desktop's keyboard into the seat only when
        // its first key comes, and a client that has no keyboard yet misses
        // that key: one that nobody minds (Shift), and a keyboard on the
        // seat before the program binds it.
        if (StartRemoteDesktop() && Press(42, true) && Press(42, false))
            keyboard = Eventually([] {
                const auto info = Run(QStringLiteral("wayland-info"), {});
                return info && QRegularExpression(QStringLiteral("capabilities:[^\\n]*keyboard")).match(*info).hasMatch()
                           ? QString()
                           : QStringLiteral("the seat has no keyboard");
            });
        else
            keyboard = QStringLiteral("mutter gave no remote desktop");
    }
    ~Gnome() override
    {
        if (!session.isEmpty())
            RemoteDesktopSession().call(QStringLiteral("Stop"));
    }
    QString Version() const override { return PackageVersion(QStringLiteral("gnome-shell")); }
    double SetScale(double wanted) override
    {
        // mutter's configuration as gdbus prints it: the serial, then the
        // monitor with its connector, its mode and the scales that mode
        // offers; a scale from that list, whole logical pixels on it.
        const QString display = QStringLiteral("org.gnome.Mutter.DisplayConfig");
        const QString path = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
        const auto state = Run(QStringLiteral("gdbus"), {"call", "--session", "-d", display, "-o", path, "-m",
                                                         display + QStringLiteral(".GetCurrentState")});
        if (!state)
            return 0;
        const QRegularExpression shape(QStringLiteral(
            "^\\(uint32 (\\d+), \\[\\(\\('([^']+)'.*?\\[\\('([^']+)', \\d+, \\d+, [\\d.]+, [\\d.]+, \\[([^\\]]*)\\]"));
        const QRegularExpressionMatch match = shape.match(QString::fromUtf8(*state));
        if (!match.hasMatch())
            return 0;
        double nearest = 0;
        for (const QString &offered : match.captured(4).split(QLatin1Char(','))) {
            const double candidate = offered.trimmed().toDouble();
            if (std::abs(candidate - wanted) < std::abs(nearest - wanted))
                nearest = candidate;
        }
        const QString monitors = QStringLiteral("[(0, 0, %1, 0, true, [('%2', '%3', @a{sv} {})])]")
                                     .arg(nearest, 0, 'g', 17)
                                     .arg(match.captured(2), match.captured(3));
        // 1: for this session only, as the display panel's trial does.
        if (!Run(QStringLiteral("gdbus"), {"call", "--session", "-d", display, "-o", path, "-m",
                                           display + QStringLiteral(".ApplyMonitorsConfig"), match.captured(1), "1",
                                           monitors, "{}"}))
            return 0;
        return nearest;
    }
    QImage Screen() override
    {
        const QString file = QDir(qEnvironmentVariable("KVR305_COMPOSITOR_FILES")).filePath("screen.png");
        QFile::remove(file);
        QDBusInterface shell(QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("/org/gnome/Shell/Screenshot"),
                             QStringLiteral("org.gnome.Shell.Screenshot"), bus);
        const QDBusMessage reply = shell.call(QStringLiteral("Screenshot"), false, false, file);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qWarning("GNOME Shell took no screenshot: %s", qPrintable(reply.errorMessage()));
            return {};
        }
        return QImage(file);
    }
    bool Type(const QStringList &keys) override
    {
        if (!keyboard.isEmpty()) {
            qWarning("%s", qPrintable(keyboard));
            return false;
        }
        // mutter gives a new window the focus a while after showing it.
        const QString focused = Eventually([this] { return ProgramFocused(); });
        if (!focused.isEmpty()) {
            qWarning("%s", qPrintable(focused));
            return false;
        }
        // Linux's key codes, as a keyboard of the seat sends them.
        static const QHash<QString, uint> keyCodes = {
            {"Tab", 15},   {"space", 57}, {"F6", 64}, {"Escape", 1}, {"Right", 106}, {"Left", 105},
            {"Down", 108}, {"Up", 103},   {"q", 16},  {"ctrl", 29},  {"shift", 42},
        };
        for (const QString &key : keys) {
            QList<uint> strokes;
            for (const QString &part : key.split(QLatin1Char('+'))) {
                if (!keyCodes.contains(part))
                    return false;
                strokes << keyCodes.value(part);
            }
            for (uint code : strokes)
                if (!Press(code, true))
                    return false;
            for (auto code = strokes.rbegin(); code != strokes.rend(); ++code)
                if (!Press(*code, false))
                    return false;
            QTest::qWait(200);
        }
        return true;
    }

private:
    bool Press(uint code, bool down)
    {
        const QDBusMessage reply = RemoteDesktopSession().call(QStringLiteral("NotifyKeyboardKeycode"), code, down);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        qWarning("mutter took no key: %s", qPrintable(reply.errorMessage()));
        return false;
    }
    // Empty once the program's window has mutter's focus.
    QString ProgramFocused() const
    {
        QDBusInterface introspect(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell/Introspect"),
                                  QStringLiteral("org.gnome.Shell.Introspect"), bus);
        const QDBusMessage reply = introspect.call(QStringLiteral("GetWindows"));
        if (reply.type() != QDBusMessage::ReplyMessage)
            return QStringLiteral("GNOME Shell lists no windows: ") + reply.errorMessage();
        QMap<qulonglong, QVariantMap> windows;
        reply.arguments().value(0).value<QDBusArgument>() >> windows;
        QStringList focused;
        for (const QVariantMap &window : std::as_const(windows)) {
            if (window.value(QStringLiteral("has-focus")).toBool())
                focused << window.value(QStringLiteral("title")).toString();
        }
        return focused == QStringList{QStringLiteral("KVR305f1")}
                   ? QString()
                   : QStringLiteral("the focus is not the program's but on {%1}").arg(focused.join(", "));
    }
    QDBusInterface RemoteDesktopSession() const
    {
        return QDBusInterface(QStringLiteral("org.gnome.Mutter.RemoteDesktop"), session,
                              QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"), bus);
    }
    bool StartRemoteDesktop()
    {
        QDBusInterface remote(QStringLiteral("org.gnome.Mutter.RemoteDesktop"),
                              QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                              QStringLiteral("org.gnome.Mutter.RemoteDesktop"), bus);
        const QDBusReply<QDBusObjectPath> created = remote.call(QStringLiteral("CreateSession"));
        if (!created.isValid()) {
            qWarning("mutter gave no remote desktop: %s", qPrintable(created.error().message()));
            return false;
        }
        session = created.value().path();
        return RemoteDesktopSession().call(QStringLiteral("Start")).type() == QDBusMessage::ReplyMessage;
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    QString session;
    // Empty once the seat has the remote desktop's keyboard.
    QString keyboard;
};

class Kwin : public Compositor
{
public:
    QString Version() const override { return PackageVersion(QStringLiteral("kwin-wayland")); }
    double SetScale(double wanted) override
    {
        // kscreen-doctor finds the compositor's socket by name in the
        // runtime folder, as a session has it.
        const QFileInfo socket(qEnvironmentVariable("WAYLAND_DISPLAY"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), socket.path());
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socket.fileName());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        const auto outputs = Run(QStringLiteral("kscreen-doctor"), {"-j"}, environment);
        const QString output = QJsonDocument::fromJson(outputs.value_or(QByteArray()))
                                   .object()
                                   .value("outputs")
                                   .toArray()
                                   .at(0)
                                   .toObject()
                                   .value("name")
                                   .toString();
        if (output.isEmpty())
            return 0;
        return Run(QStringLiteral("kscreen-doctor"), {QStringLiteral("output.%1.scale.%2").arg(output).arg(wanted)},
                   environment)
                   ? wanted
                   : 0;
    }
    QImage Screen() override
    {
        int ends[2];
        if (pipe(ends) != 0)
            return {};
        QDBusInterface screenshots(QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
                                   QStringLiteral("org.kde.KWin.ScreenShot2"));
        // In device pixels, as the output shows them.
        const QVariantMap options = {{QStringLiteral("native-resolution"), true}};
        const QDBusMessage reply = screenshots.call(QStringLiteral("CaptureWorkspace"), options,
                                                    QVariant::fromValue(QDBusUnixFileDescriptor(ends[1])));
        close(ends[1]);
        QByteArray pixels;
        QFile reading;
        if (reply.type() == QDBusMessage::ReplyMessage && reading.open(ends[0], QIODevice::ReadOnly, QFile::AutoCloseHandle))
            pixels = reading.readAll();
        else
            close(ends[0]);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qWarning("KWin took no screenshot: %s", qPrintable(reply.errorMessage()));
            return {};
        }
        const QVariantMap results = qdbus_cast<QVariantMap>(reply.arguments().value(0));
        const int width = results.value("width").toInt();
        const int height = results.value("height").toInt();
        const int stride = results.value("stride").toInt();
        const auto format = static_cast<QImage::Format>(results.value("format").toInt());
        if (pixels.size() < qsizetype{stride} * height)
            return {};
        return QImage(reinterpret_cast<const uchar *>(pixels.constData()), width, height, stride, format).copy();
    }
    bool Type(const QStringList &keys) override
    {
        // KWin lets only a client whose program it can tell use its fake
        // input: one of its own user's, whose /proc entry it may read.
        const QString user = qEnvironmentVariable("KVR305_COMPOSITOR_USER");
        // That user may not reach into the build (a clone in root's home):
        // it runs a copy of the client from a folder in its reach.
        QString keysProgram = QStringLiteral(FAKE_KEYS_PATH);
        if (!user.isEmpty()) {
            if (!keysFolder) {
                keysFolder.emplace(QDir::tempPath() + QStringLiteral("/kvr305-keys-XXXXXX"));
                QFile::setPermissions(keysFolder->path(), QFile::permissions(keysFolder->path())
                                                              | QFile::ReadOther | QFile::ExeOther);
                QFile::copy(keysProgram, keysFolder->filePath(QStringLiteral("fake_keys")));
            }
            keysProgram = keysFolder->filePath(QStringLiteral("fake_keys"));
        }
        for (const QString &key : keys) {
            const bool typed = user.isEmpty()
                                   ? Run(keysProgram, {key}).has_value()
                                   : Run(QStringLiteral("runuser"), {"-u", user, "--", keysProgram, key}).has_value();
            if (!typed)
                return false;
            QTest::qWait(200);
        }
        return true;
    }

private:
    std::optional<QTemporaryDir> keysFolder;
};

class Weston : public Compositor
{
public:
    QString Version() const override { return PackageVersion(QStringLiteral("weston")); }
    QString NoSuchScale(double wanted) const override
    {
        return wanted == scale ? QString()
                               : QStringLiteral("weston scales an output by whole numbers only, fixed when it starts; "
                                                "this run's is %1")
                                     .arg(scale);
    }
    double SetScale(double wanted) override { return wanted == scale ? scale : 0; }
    QImage Screen() override
    {
        // weston's window fills the X server's screen, in device pixels.
        const auto png = Run(QStringLiteral("import"), {"-window", "root", "png:-"}, OnScreen());
        return png ? QImage::fromData(*png, "PNG") : QImage();
    }
    bool Type(const QStringList &keys) override
    {
        // The X server's keyboard is weston's; its window takes the keys
        // with the mouse over it, here on weston's panel, away from the
        // program's window. Once: the mouse moving, even where it is,
        // takes the tip away, as a user's hand on it would.
        if (!mouseParked && !Run(QStringLiteral("xdotool"), {"mousemove", "960", "4"}, OnScreen()))
            return false;
        mouseParked = true;
        // weston activates a new window a while after showing it; keys
        // before that reach a window that is not yet the active one.
        const QString active = Eventually([this] {
            const auto name = AsUser({"xdotool", "getactivewindow", "getwindowname"});
            return name && name->trimmed() == "KVR305f1" ? QString()
                                                        : QStringLiteral("weston has not activated the program's window");
        });
        if (!active.isEmpty()) {
            qWarning("%s", qPrintable(active));
            return false;
        }
        for (const QString &key : keys) {
            if (!Run(QStringLiteral("xdotool"), {"key", key}, OnScreen()))
                return false;
            QTest::qWait(200);
        }
        return true;
    }
    QString Platform() const override { return QStringLiteral("xcb"); }
    QStringList Command(const QString &program) const override
    {
        const QString user = qEnvironmentVariable("KVR305_COMPOSITOR_USER");
        return user.isEmpty() ? QStringList{program} : QStringList{"runuser", "-u", user, "--", program};
    }
    QString WindowOffScreen() const override
    {
        // In the X screen's own pixels, which XWayland makes weston's
        // logical ones.
        const std::optional<XPlaces> places = WindowPlaces();
        if (!places)
            return QStringLiteral("X has no window KVR305f1, or weston no frame round it");
        const auto text = [](const QRect &r) {
            return QStringLiteral("(%1, %2) %3 x %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        // The program's part: the corner it asked for, with its own size.
        if (!places->askedPlace)
            return QStringLiteral("the program asked for no place");
        if (!places->screen.contains(places->asked))
            return QStringLiteral("the program asked for %1 on a screen of %2 x %3")
                .arg(text(places->asked))
                .arg(places->screen.width())
                .arg(places->screen.height());
        if (places->screen.contains(places->frame))
            return {};
        // weston's part. It puts the frame's visible corner where the
        // program asked (10 and 14), and its frame's size is no window's
        // to know in time: weston 10 tells none, weston 14 sets
        // _NET_FRAME_EXTENTS only once the window is mapped and offers no
        // _NET_REQUEST_FRAME_EXTENTS; neither moves a mapped window that
        // asks to move.
        const int major = VersionNumbers(Version()).first;
        if (major > 14)
            return QStringLiteral("weston %1's frame at %2 on a screen of %3 x %4")
                .arg(major)
                .arg(text(places->frame))
                .arg(places->screen.width())
                .arg(places->screen.height());
        if (!frameSaid)
            qInfo("weston %d's frame, its shadow included, at %s reaches past the screen of %d x %d: weston tells "
                  "the program no frame size before it maps the window, and moves no mapped window",
                  major, qPrintable(text(places->frame)), places->screen.width(), places->screen.height());
        frameSaid = true;
        return {};
    }

    QString TipMayGoUnshown() const override
    {
        // Seen on weston 10 in about one run in three, more often the
        // busier the machine: X has the tip mapped where the program put
        // it, weston's xwm has given it its surface, yet weston's scene
        // graph holds its view at 0 x 0 on no output, with XWayland's
        // buffer attached, until the tip goes; no frame callback comes, so
        // no repaint of the program's reaches the screen either. weston 14
        // showed every tip.
        const int major = VersionNumbers(Version()).first;
        return major >= 14 ? QString()
                           : QStringLiteral("weston %1 can leave an XWayland tip window off its screen: the tip is "
                                            "looked for where X has it")
                                 .arg(major);
    }
    QRect TipWindow() const override
    {
        // The program's one window straight on X's root, in no frame of
        // weston's: an override-redirect one, its tip. X's pixels are
        // weston's logical ones.
        const QRect tip = XWindow({"--maxdepth", "1", "--class", "^KVR305$"});
        return QRect(tip.topLeft() * scale, tip.size() * scale);
    }

private:
    struct XPlaces
    {
        QRect screen;
        // Where the program asked its window to be, at its own size.
        bool askedPlace;
        QRect asked;
        // weston's frame round it.
        QRect frame;
    };
    // From weston's XWayland itself: xdotool adds a window's place in its
    // frame twice over.
    std::optional<XPlaces> WindowPlaces() const
    {
        const auto found = AsUser({"xdotool", "search", "--name", "^KVR305f1$"});
        const xcb_window_t window = found ? QString::fromUtf8(*found).section('\n', 0, 0).toUInt() : 0;
        if (!window)
            return std::nullopt;
        xcb_connection_t *x = xcb_connect(nullptr, nullptr);
        std::optional<XPlaces> places;
        if (!xcb_connection_has_error(x)) {
            const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
            // WM_NORMAL_HINTS: flags, then the corner Qt asks for.
            const auto hints = Reply(xcb_get_property_reply(
                x, xcb_get_property(x, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 3), nullptr));
            const auto own = Reply(xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr));
            const auto tree = Reply(xcb_query_tree_reply(x, xcb_query_tree(x, window), nullptr));
            const auto frame = Reply(tree && tree->parent != tree->root
                                         ? xcb_get_geometry_reply(x, xcb_get_geometry(x, tree->parent), nullptr)
                                         : nullptr);
            if (screen && hints && xcb_get_property_value_length(hints.get()) == 12 && own && frame) {
                const auto *hint = static_cast<const std::int32_t *>(xcb_get_property_value(hints.get()));
                // USPosition or PPosition.
                places = XPlaces{QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels),
                                 (hint[0] & (1 | 4)) != 0, QRect(hint[1], hint[2], own->width, own->height),
                                 QRect(frame->x, frame->y, frame->width, frame->height)};
            }
        }
        xcb_disconnect(x);
        return places;
    }
    template <typename T>
    static std::unique_ptr<T, decltype(&std::free)> Reply(T *reply)
    {
        return {reply, &std::free};
    }
    // The visible X window xdotool's search finds by WHICH, as X has it,
    // or none.
    QRect XWindow(const QStringList &which) const
    {
        const auto windows =
            AsUser(QStringList{"xdotool", "search", "--onlyvisible"} + which + QStringList{"getwindowgeometry", "--shell"});
        if (!windows)
            return {};
        QHash<QString, int> value;
        for (const QString &line : QString::fromUtf8(*windows).split('\n'))
            value.insert(line.section('=', 0, 0), line.section('=', 1).toInt());
        return QRect(value.value("X"), value.value("Y"), value.value("WIDTH"), value.value("HEIGHT"));
    }
    // On weston's XWayland, as a client of it.
    std::optional<QByteArray> AsUser(const QStringList &command) const
    {
        QStringList arguments = Command(command.front()) + command.mid(1);
        const QString program = arguments.takeFirst();
        return Run(program, arguments);
    }
    static QProcessEnvironment OnScreen()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("KVR305_SCREEN_DISPLAY"));
        return environment;
    }

    double scale = qEnvironmentVariable("KVR305_WESTON_SCALE", QStringLiteral("1")).toDouble();
    bool mouseParked = false;
    mutable bool frameSaid = false;
};

std::unique_ptr<Compositor> CompositorNamed(const QString &name)
{
    if (name == QLatin1String("sway"))
        return std::make_unique<Sway>();
    if (name == QLatin1String("gnome"))
        return std::make_unique<Gnome>();
    if (name == QLatin1String("kwin"))
        return std::make_unique<Kwin>();
    if (name == QLatin1String("weston"))
        return std::make_unique<Weston>();
    return nullptr;
}

// Where only the compositor decides how the picture looks: a compositor
// that offers clients no fractional scale has Qt draw at the next whole
// scale and resamples the buffer itself. Empty where the picture on the
// output is the program's to decide, and must be exact.
QString OnlyCompositorDecides(const QString &name, const QString &version, double scale)
{
    const bool fractional = std::abs(scale - std::round(scale)) > 1e-6;
    const auto [major, minor] = VersionNumbers(version);
    // X tells its clients no scale: XWayland's windows are drawn at 1.
    if (name == QLatin1String("weston") && scale != 1)
        return QStringLiteral("weston %1.%2 scales its XWayland's windows by %3 itself, filtering them")
            .arg(major)
            .arg(minor)
            .arg(scale);
    if (name == QLatin1String("sway") && major == 1 && minor < 8 && fractional)
        return QStringLiteral("sway %1.%2 offers no fractional scale to clients: Qt draws at 2 and sway samples "
                              "the buffer down").arg(major).arg(minor);
    if (name == QLatin1String("gnome") && major < 44 && fractional)
        return QStringLiteral("GNOME Shell %1.%2 (mutter %1) offers no fractional scale to clients: Qt draws at 2 and "
                              "mutter filters the buffer down").arg(major).arg(minor);
    if (fractional && QLibraryInfo::version() < QVersionNumber(6, 5))
        return QStringLiteral("Qt %1 does not speak the fractional-scale protocol %2 offers: it draws at 2 and "
                              "the compositor samples the buffer down").arg(QString::fromLatin1(qVersion()), name);
    // A tiled sway window fills the output as KWin's maximised one does.
    if ((name == QLatin1String("kwin") || name == QLatin1String("sway")) && std::abs(scale - 1.75) < 1e-6)
        return QStringLiteral("%1 %2.%3 at 1.75 has an output of no whole number of logical pixels (1920 x 1200 "
                              "is 1097.14 x 685.71): what it shows of the buffer is not its lattice")
            .arg(name == QLatin1String("kwin") ? QStringLiteral("KWin") : name)
            .arg(major)
            .arg(minor);
    // The fractional-scale protocol tells a client its scale in 120ths.
    if (fractional && std::abs(scale * 120 - std::round(scale * 120)) > 1e-6)
        return QStringLiteral("the output's scale %1 is no whole number of 120ths, which is all a client can be told: "
                              "the compositor fits the buffer into a box of its own size").arg(scale, 0, 'g', 8);
    return {};
}

bool Near(Rgb shown, Rgb wanted, int tolerance)
{
    return std::abs(reference::RedOf(shown) - reference::RedOf(wanted)) <= tolerance
           && std::abs(reference::GreenOf(shown) - reference::GreenOf(wanted)) <= tolerance
           && std::abs(reference::BlueOf(shown) - reference::BlueOf(wanted)) <= tolerance;
}

// The colour at the middle of dot (cx, cy), its lattice from ORIGIN at the
// output's scale: what even a compositor that blends the edges leaves.
Rgb DotMiddle(const QImage &screen, QPoint origin, double scale, int cx, int cy)
{
    const QPoint middle = origin + QPoint(qRound((4 * cx + 1) * scale), qRound((4 * cy + 1) * scale));
    if (!screen.rect().contains(middle))
        return reference::white;
    return ColorAt(screen, middle.x(), middle.y());
}

// The top-left corner of the picture's first dot: the topmost, then
// leftmost pixel of its colour (within TOLERANCE, where a compositor
// blends) whose neighbours to the left and above are not, whose neighbours
// right and below are, and from which the next dots along the row and the
// column keep their colours at their middles.
std::optional<QPoint> FirstDot(const QImage &screen, const Cells &cells, double scale, int tolerance = 0)
{
    const Rgb first = cells[0][0];
    for (int y = 1; y + 1 < screen.height(); ++y)
        for (int x = 1; x + 1 < screen.width(); ++x)
            if (Near(ColorAt(screen, x, y), first, tolerance) && !Near(ColorAt(screen, x - 1, y), first, tolerance)
                && !Near(ColorAt(screen, x, y - 1), first, tolerance) && Near(ColorAt(screen, x, y + 1), first, tolerance)
                && Near(ColorAt(screen, x + 1, y), first, tolerance)
                && Near(DotMiddle(screen, QPoint(x, y), scale, 1, 0), cells[1][0], tolerance)
                && Near(DotMiddle(screen, QPoint(x, y), scale, 0, 1), cells[0][1], tolerance))
                return QPoint(x, y);
    return std::nullopt;
}

// The picture drawn at a whole-number zoom: every pixel of the lattice a
// square of zoom x zoom device pixels.
QString DifferenceAtZoom(const QImage &screen, const Cells &cells, QPoint origin, int zoom)
{
    return DifferenceFrom(screen, origin, zoom * iImWidth, zoom * iImHeight,
                          [&](int x, int y) { return reference::PixelOf(cells, x / zoom, y / zoom); });
}

// Empty when every dot and every line along a row and a column of dots has
// one size, there are 128 and 64 dots, and they keep the pitch of 4 layout
// pixels.
QString UnevenDots(const QImage &screen, const Cells &cells, QPoint origin, double scale)
{
    const int width = qRound(iImWidth * scale);
    const int height = qRound(iImHeight * scale);
    const Runs row = RunsAlong(screen, origin + QPoint(0, 1), QPoint(1, 0), width);
    const Runs column = RunsAlong(screen, origin + QPoint(1, 0), QPoint(0, 1), height);
    auto sizes = [](const QList<int> &lengths) {
        QList<int> distinct;
        for (int length : lengths)
            if (!distinct.contains(length))
                distinct << length;
        std::sort(distinct.begin(), distinct.end());
        QStringList words;
        for (int length : distinct)
            words << QString::number(length);
        return words.join(QStringLiteral(", "));
    };
    if (row.dots.size() == reference::columns && column.dots.size() == reference::rows
        && AllEqual(row.dots + column.dots) && AllEqual(row.lines + column.lines)
        && row.dots.front() + row.lines.front() == qRound(4 * scale)) {
        // Even runs alone would pass a buffer filtered down, whose dots
        // carry a blended edge: every pixel of the lattice its own colour.
        const int dot = row.dots.front();
        const int pitch = dot + row.lines.front();
        return DifferenceFrom(screen, origin, reference::columns * pitch - row.lines.front(),
                              reference::rows * pitch - row.lines.front(), [&](int x, int y) {
                                  return x % pitch < dot && y % pitch < dot ? cells[x / pitch][y / pitch]
                                                                            : reference::white;
                              });
    }
    return QStringLiteral("%1 x %2 dots, dot sizes {%3}, line sizes {%4}")
        .arg(row.dots.size())
        .arg(column.dots.size())
        .arg(sizes(row.dots + column.dots), sizes(row.lines + column.lines));
}

// The picture as the program should show it: exact at a whole scale; at a
// fractional one, the start-up colour on a lattice of even dots.
QString PictureDifference(const QImage &screen, const Cells &cells, double scale, QPoint *origin)
{
    if (screen.isNull())
        return QStringLiteral("no screen grab");
    const std::optional<QPoint> found = FirstDot(screen, cells, scale);
    if (!found)
        return QStringLiteral("no dot of exactly the first dot's colour, with even edges");
    *origin = *found;
    const double whole = std::round(scale);
    if (whole == scale)
        return DifferenceAtZoom(screen, cells, *found, static_cast<int>(whole));
    return UnevenDots(screen, cells, *found, scale);
}

// Tooltips are the one thing on the screen in this colour (Qt's tooltip
// base of its default palette): the bounding box of those pixels.
QRect ToolTipArea(const QImage &screen)
{
    const Rgb tipColour = reference::FromChannels(0xff, 0xff, 0xdc);
    QRect area;
    for (int y = 0; y < screen.height(); y += 2)
        for (int x = 0; x < screen.width(); x += 2)
            if (ColorAt(screen, x, y) == tipColour)
                area |= QRect(x, y, 1, 1);
    return area;
}

} // namespace

class WaylandTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void atOutputScale_data();
    void atOutputScale();

private:
    void Start();
    void Type(const QStringList &keys);

    QString name;
    std::unique_ptr<Compositor> compositor;
    QProcess program;
};

void WaylandTest::initTestCase()
{
    name = qEnvironmentVariable("KVR305_COMPOSITOR");
    compositor = CompositorNamed(name);
    QVERIFY2(compositor && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"),
             "no compositor: run this under tests/wayland/desktop.sh");
    qInfo("%s, Qt %s", qPrintable(compositor->Version()), qVersion());
}

void WaylandTest::cleanup()
{
    if (program.state() != QProcess::NotRunning) {
        program.terminate();
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished();
        }
    }
}

void WaylandTest::Start()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), compositor->Platform());
    // The scale is the compositor's to tell, as on a desktop.
    environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList command = compositor->Command(ProgramUnderTest());
    program.setProgram(command.takeFirst());
    program.setArguments(command);
    program.start();
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
}

void WaylandTest::Type(const QStringList &keys)
{
    QVERIFY2(compositor->Type(keys), qPrintable(QStringLiteral("could not type %1").arg(keys.join(' '))));
}

void WaylandTest::atOutputScale_data()
{
    QTest::addColumn<double>("wanted");
    for (double scale : {1.0, 1.25, 1.5, 1.75, 2.0})
        QTest::newRow(qPrintable(QString::number(scale))) << scale;
}

void WaylandTest::atOutputScale()
{
    QFETCH(double, wanted);
    const QString noSuchScale = compositor->NoSuchScale(wanted);
    if (!noSuchScale.isEmpty())
        QSKIP(qPrintable(noSuchScale));
    const double scale = compositor->SetScale(wanted);
    QVERIFY2(scale > 0, "the compositor took no such scale");
    Start();
    if (QTest::currentTestFailed())
        return;
    const QString onlyCompositor = OnlyCompositorDecides(name, compositor->Version(), scale);

    // The start-up picture, once the window is up.
    QPoint origin;
    // The start-up picture, once the window is up: the program's exact
    // lattice where the program decides; where only the compositor does,
    // whatever it made of it, near enough to find the dots.
    // A start may be slow on a loaded machine, the first beside a
    // compositor that has just started most: a minute, as for a program's
    // first window elsewhere, and what the screen last showed is kept if it
    // never came.
    std::optional<QPoint> near;
    QString seen;
    QImage lastScreen;
    const QString startup = Eventually([&] {
        if (program.state() != QProcess::Running)
            return QStringLiteral("the program ended");
        const QImage screen = compositor->Screen();
        lastScreen = screen;
        QString difference = PictureDifference(screen, StartupCells(), scale, &origin);
        seen = difference;
        if (!difference.isEmpty() && !onlyCompositor.isEmpty()) {
            near = FirstDot(screen, StartupCells(), scale, 24);
            if (near)
                return QString();
        }
        return difference;
    }, 60000);
    if (!near && !startup.isEmpty() && !lastScreen.isNull()) {
        const QString kept = QStringLiteral("%1-at-%2-startup.png").arg(name).arg(scale);
        lastScreen.save(kept);
        QFAIL(qPrintable(QStringLiteral("%1 (the screen is in %2)").arg(startup, QDir::current().filePath(kept))));
    }
    QVERIFY2(near || startup.isEmpty(), qPrintable(startup));
    qInfo("%s at %g, Qt %s: %s", qPrintable(name), scale, qVersion(),
          near ? qPrintable(seen) : "the program's lattice");
    if (!onlyCompositor.isEmpty())
        qInfo("only the compositor decides here: %s", qPrintable(onlyCompositor));
    if (near)
        origin = *near;
    const bool exact = !near;
    auto dotsShow = [&](const Cells &cells) {
        return Eventually([&]() -> QString {
            const QImage shown = compositor->Screen();
            if (shown.isNull())
                return QStringLiteral("no screen grab");
            if (exact && std::round(scale) == scale)
                return DifferenceAtZoom(shown, cells, origin, static_cast<int>(scale));
            for (int cx : {0, 1, 64, 127})
                for (int cy : {0, 1, 32, 63})
                    if (!Near(DotMiddle(shown, origin, scale, cx, cy), cells[cx][cy], exact ? 0 : 2))
                        return QStringLiteral("dot (%1, %2) is %3, expected %4")
                            .arg(cx)
                            .arg(cy)
                            .arg(DotMiddle(shown, origin, scale, cx, cy), 6, 16, QLatin1Char('0'))
                            .arg(cells[cx][cy], 6, 16, QLatin1Char('0'));
            return {};
        });
    };
    QCOMPARE(dotsShow(StartupCells()), QString());
    QCOMPARE(Eventually([&] { return compositor->WindowOffScreen(); }), QString());

    // The focus starts on Button1; Tab takes it to Quit, then Button2.
    Type({"Tab", "Tab", "space"});
    Cells stepped = StartupCells();
    StepRed(stepped);
    QCOMPARE(dotsShow(stepped), QString());

    // F6 takes the keyboard into the picture: the ring goes round the
    // first dot, and the tip shows beside it.
    Type({"F6"});
    const QPoint dot = origin + QPoint(qRound(1.5 * scale), qRound(1.5 * scale));
    const QString tipMayGoUnshown = compositor->TipMayGoUnshown();
    if (!tipMayGoUnshown.isEmpty())
        qInfo("%s", qPrintable(tipMayGoUnshown));
    const auto tipArea = [&](const QImage &shown) {
        return tipMayGoUnshown.isEmpty() ? ToolTipArea(shown) : compositor->TipWindow();
    };
    const QString tip = Eventually([&]() -> QString {
        const QImage shown = compositor->Screen();
        // On the line right of the dot, half-way down it; where the
        // compositor filters, the line's darkest pixel across it.
        QPoint ring = origin + QPoint(qRound(3.3 * scale), qRound(1.5 * scale));
        if (!exact && !shown.isNull()) {
            auto darkness = [&](QPoint at) {
                const Rgb colour = ColorAt(shown, at.x(), at.y());
                return reference::RedOf(colour) + reference::GreenOf(colour) + reference::BlueOf(colour);
            };
            for (int x = qRound(3 * scale) - 1; x <= qRound(4 * scale); ++x) {
                const QPoint across = origin + QPoint(x, qRound(1.5 * scale));
                if (shown.rect().contains(across) && darkness(across) < darkness(ring))
                    ring = across;
            }
        }
        if (shown.isNull() || !Near(ColorAt(shown, ring.x(), ring.y()), Rgb{clCursorRing}, exact ? 0 : 100))
            return shown.isNull() ? QStringLiteral("no screen grab")
                                  : QStringLiteral("no ring at the first dot: (%1, %2) is %3")
                                        .arg(ring.x())
                                        .arg(ring.y())
                                        .arg(ColorAt(shown, ring.x(), ring.y()), 6, 16, QLatin1Char('0'));
        const QRect area = tipArea(shown);
        if (area.isEmpty())
            return QStringLiteral("no tip");
        // Qt puts a tip a little below and to the right of its point, in
        // layout pixels.
        const int reach = qRound(48 * scale);
        if (!area.adjusted(-reach, -reach, reach, reach).contains(dot))
            return QStringLiteral("tip at (%1, %2) %3 x %4, the dot at (%5, %6)")
                .arg(area.x())
                .arg(area.y())
                .arg(area.width())
                .arg(area.height())
                .arg(dot.x())
                .arg(dot.y());
        return {};
    });
    QCOMPARE(tip, QString());
    Type({"Escape"});
    QCOMPARE(Eventually([&]() -> QString {
                 const QImage shown = compositor->Screen();
                 return shown.isNull() ? QStringLiteral("no screen grab")
                        : tipArea(shown).isEmpty() ? QString()
                                                      : QStringLiteral("the tip stayed after Escape");
             }),
             QString());

    Type({"ctrl+q"});
    // Typing may have run the event loop long enough to see the program end.
    QVERIFY(program.state() == QProcess::NotRunning || program.waitForFinished(15000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(WaylandTest)
#include "wayland_test.moc"
