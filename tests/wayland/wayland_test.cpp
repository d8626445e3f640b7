// Runs the real program as a native Wayland client of a headless sway
// (tests/wayland/sway.sh starts one for this test alone) and checks what the
// compositor shows, grabbed with grim, at the output scales a desktop sets.
// Keys come through the compositor's virtual keyboard (wtype), as from a
// keyboard of the seat.
//
// On Wayland the compositor places the window, so the picture is looked for
// where sway says the window's content lies, not at the layout's corner.

#include "formlayout.h"
#include "picture.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <cmath>
#include <functional>
#include <optional>

using namespace picture;

namespace {

QString ProgramUnderTest()
{
    const QString named = qEnvironmentVariable("KVR305_PROGRAM");
    return named.isEmpty() ? QStringLiteral(KVR305_PATH) : named;
}

// The output of a helper program, or nothing when it failed.
std::optional<QByteArray> Run(const QString &program, const QStringList &arguments)
{
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(program, arguments);
    if (!helper.waitForFinished(30000) || helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)
        return std::nullopt;
    return helper.readAllStandardOutput();
}

bool Sway(const QString &command)
{
    return Run(QStringLiteral("swaymsg"), {command}).has_value();
}

// The whole output in device pixels. grim would otherwise render at the
// integer scale wl_output announces (2 for 1.5) and resample the picture.
QImage Screen(double scale)
{
    const std::optional<QByteArray> png = Run(QStringLiteral("grim"), {"-s", QString::number(scale), "-t", "png", "-"});
    return png ? QImage::fromData(*png, "PNG") : QImage();
}

// The node of sway's tree that shows a window of process PID.
QJsonObject WindowOf(const QJsonObject &node, qint64 pid)
{
    if (node.value("pid").toInteger() == pid && node.value("visible").toBool())
        return node;
    for (const char *children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue child : node.value(children).toArray()) {
            const QJsonObject found = WindowOf(child.toObject(), pid);
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

// Polls CHECK until it gives an empty string, for up to ten seconds; the
// last thing it said otherwise.
QString Eventually(const std::function<QString()> &check)
{
    QElapsedTimer waiting;
    waiting.start();
    QString said = check();
    while (!said.isEmpty() && waiting.elapsed() < 10000) {
        QTest::qWait(200);
        said = check();
    }
    return said;
}

// The picture drawn at a whole-number zoom: every pixel of the lattice a
// square of zoom x zoom device pixels.
QString DifferenceAtZoom(const QImage &screen, const Cells &cells, QPoint origin, int zoom)
{
    if (screen.isNull())
        return QStringLiteral("no screen grab");
    // Pixels here are device pixels of the output.
    return DifferenceFrom(screen, origin, zoom * iImWidth, zoom * iImHeight,
                          [&](int x, int y) { return reference::PixelOf(cells, x / zoom, y / zoom); });
}

// Empty when every dot and every line along a row and a column of dots has
// one size, there are 128 and 64 dots, and they keep the pitch of 4 layout
// pixels.
QString UnevenDots(const QImage &screen, QPoint origin, double scale)
{
    if (screen.isNull())
        return QStringLiteral("no screen grab");
    const int width = qRound(iImWidth * scale);
    const int height = qRound(iImHeight * scale);
    const Runs row = RunsAlong(screen, origin + QPoint(0, 2), QPoint(1, 0), width);
    const Runs column = RunsAlong(screen, origin + QPoint(2, 0), QPoint(0, 1), height);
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
        && row.dots.front() + row.lines.front() == qRound(4 * scale))
        return {};
    return QStringLiteral("%1 x %2 dots, dot sizes {%3}, line sizes {%4}")
        .arg(row.dots.size())
        .arg(column.dots.size())
        .arg(sizes(row.dots + column.dots), sizes(row.lines + column.lines));
}

// The top-left corner of the first dot, looked for a few pixels around
// where it should be: at a fractional scale the compositor rounds the
// window's place to device pixels its own way.
std::optional<QPoint> FirstDotNear(const QImage &screen, QPoint expected)
{
    const Rgb first = StartupCells()[0][0];
    for (int y = expected.y() - 3; y <= expected.y() + 3; ++y)
        for (int x = expected.x() - 3; x <= expected.x() + 3; ++x)
            if (x > 0 && y > 0 && x < screen.width() && y < screen.height() && ColorAt(screen, x, y) == first
                && ColorAt(screen, x - 1, y) != first && ColorAt(screen, x, y - 1) != first)
                return QPoint(x, y);
    return std::nullopt;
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
    // Starts the program at the output's scale and waits for its window.
    void Start(double scale);
    // Where the picture starts on the output, in device pixels, as sway
    // has the window now: a window just mapped may not have its final
    // place yet, so every check asks again.
    std::optional<QPoint> PictureOrigin(double scale);
    void Type(const QStringList &keys);

    QProcess program;
    QPoint origin;
};

void WaylandTest::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("SWAYSOCK"),
             "no compositor: run this under tests/wayland/sway.sh");
    QVERIFY2(Run(QStringLiteral("swaymsg"), {"-t", "get_version"}), "sway does not answer");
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

void WaylandTest::Start(double scale)
{
    QVERIFY(Sway(QStringLiteral("output * scale %1").arg(scale)));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    // The scale is the compositor's to tell, as on a desktop.
    environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.setProgram(ProgramUnderTest());
    program.start();
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));

    QElapsedTimer waiting;
    waiting.start();
    while (!PictureOrigin(scale) && waiting.elapsed() < 30000 && program.state() == QProcess::Running)
        QTest::qWait(200);
    QVERIFY2(PictureOrigin(scale), "no window of the program appeared");
}

std::optional<QPoint> WaylandTest::PictureOrigin(double scale)
{
    const std::optional<QByteArray> tree = Run(QStringLiteral("swaymsg"), {"-r", "-t", "get_tree"});
    if (!tree)
        return std::nullopt;
    const QJsonObject window = WindowOf(QJsonDocument::fromJson(*tree).object(), program.processId());
    if (window.value("name").toString() != QLatin1String(KVR305f1Caption))
        return std::nullopt;
    // The content within the container, in the output's layout pixels.
    const QJsonObject outer = window.value("rect").toObject();
    const QJsonObject content = window.value("window_rect").toObject();
    const QPointF corner(outer.value("x").toInt() + content.value("x").toInt(),
                         outer.value("y").toInt() + content.value("y").toInt());
    origin = ((corner + QPointF(imgImPlace.iLeft, imgImPlace.iTop)) * scale).toPoint();
    return origin;
}

void WaylandTest::Type(const QStringList &keys)
{
    QVERIFY2(Run(QStringLiteral("wtype"), keys), "wtype failed");
}

void WaylandTest::atOutputScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("1") << 1.0;
    QTest::newRow("2") << 2.0;
    QTest::newRow("1.5") << 1.5;
}

void WaylandTest::atOutputScale()
{
    QFETCH(double, scale);
    Start(scale);
    if (QTest::currentTestFailed())
        return;

    const double whole = std::round(scale);
    if (whole == scale) {
        // The lattice itself, each of its pixels a square of scale x scale.
        const int zoom = static_cast<int>(whole);
        const QString startup = Eventually([&] {
            const std::optional<QPoint> at = PictureOrigin(scale);
            return at ? DifferenceAtZoom(Screen(scale), StartupCells(), *at, zoom) : QStringLiteral("no window");
        });
        qInfo("picture from device pixel (%d, %d)", origin.x(), origin.y());
        QCOMPARE(startup, QString());
        const QImage screen = Screen(scale);
        QCOMPARE(ColorAt(screen, origin.x(), origin.y()), reference::FromChannels(183, 151, 140));

        // The focus starts on Button1; Tab takes it to Quit, then Button2.
        Type({"-k", "Tab", "-s", "200", "-k", "Tab", "-s", "200", "-k", "space"});
        Cells expected = StartupCells();
        StepRed(expected);
        QCOMPARE(Eventually([&] { return DifferenceAtZoom(Screen(scale), expected, origin, zoom); }), QString());
    } else {
        // Qt 6.8 hears the fractional scale from the compositor and draws
        // at it; Qt 6.4 draws at the next whole scale and leaves the rest to
        // the compositor, which on Debian 12's sway samples the nearest
        // pixels. Either way every dot and every line must keep one size.
        const QString uneven = Eventually([&] {
            if (!PictureOrigin(scale))
                return QStringLiteral("no window");
            const QImage screen = Screen(scale);
            const std::optional<QPoint> found = FirstDotNear(screen, origin);
            if (!found)
                return QStringLiteral("no first dot of the start-up colour near device pixel (%1, %2)")
                    .arg(origin.x())
                    .arg(origin.y());
            return UnevenDots(screen, *found, scale);
        });
        qInfo("Qt %s at %g: %s", qVersion(), scale, uneven.isEmpty() ? "every dot and line of one size" : qPrintable(uneven));
        QCOMPARE(uneven, QString());
    }

    Type({"-M", "ctrl", "-k", "q", "-m", "ctrl"});
    QVERIFY(program.waitForFinished(15000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(WaylandTest)
#include "wayland_test.moc"
