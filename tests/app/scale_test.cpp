// The window at the desktop scale given in QT_SCALE_FACTOR, on an X server:
// its corner where the layout puts it in the screen's own pixels, every dot
// a square of one size in device pixels, every line one width and white, and
// the rest of the window its background.

#include "formlayout.h"
#include "kvr305u1.h"
#include "picture.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <QtMath>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

using namespace picture;

namespace {

// Device pixels per pixel that Qt's painters draw at on a screen of that
// ratio. Below 1 Qt decides alone: Qt 6.4's painters never scale down and
// paint widgets at their full size, cut off where the smaller window ends;
// Qt 6.8's scale down.
qreal PainterRatio(qreal ratio)
{
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.setDevicePixelRatio(ratio);
    const QPainter painter(&probe);
    return painter.deviceTransform().m11();
}

QRect DeviceRect(TPlace place, qreal ratio)
{
    return QRect(qRound(place.iLeft * ratio), qRound(place.iTop * ratio), qRound(place.iWidth * ratio),
                 qRound(place.iHeight * ratio));
}

} // namespace

class ScaleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cornerIsAtItsPlaceInDevicePixels();
    void dotsAndLinesAreUniformAlongARowAndAColumn();
    void wholeScalesShowThePictureMagnified();
    void everyPixelIsTheLatticeOrTheWindowsOwn();
    void cellsLieOnTheirDots();
    void cursorRingLiesOnTheLinesAroundItsDot();

private:
    // Rendered as the window paints itself, at its device-pixel ratio.
    QImage Frame() const { return window->grab().toImage(); }
    QPoint ImageOrigin() const { return DeviceRect(imgImPlace, painted).topLeft(); }
    // Whether Qt paints the window at its full size on a smaller screen.
    bool FullSizeBelowOne() const { return painted > ratio; }
    // The dots along the first row or column as painted, as far as the
    // window shows them.
    Runs RunsFromTheCorner(const QImage &frame, QPoint step) const;
    Runs FirstRow(const QImage &frame) const { return RunsFromTheCorner(frame, QPoint(1, 0)); }
    Runs FirstColumn(const QImage &frame) const { return RunsFromTheCorner(frame, QPoint(0, 1)); }
    Rgb Background() const
    {
        const QColor colour = window->palette().window().color();
        return reference::FromChannels(colour.red(), colour.green(), colour.blue());
    }

    std::unique_ptr<TKVR305f1> window;
    qreal ratio = 1;
    // Device pixels per pixel as the window is painted.
    qreal painted = 1;
};

Runs ScaleTest::RunsFromTheCorner(const QImage &frame, QPoint step) const
{
    // Through the middle of the first dots.
    const QPoint from = ImageOrigin() + QPoint(step.y(), step.x()) * qFloor(painted);
    int length = step.x() ? qRound(iImWidth * painted) : qRound(iImHeight * painted);
    // Where the window or Qt's clipping ends the picture early, the window's
    // own background follows.
    for (int i = 0; i < length; ++i) {
        const QPoint at = from + i * step;
        if (!frame.rect().contains(at) || ColorAt(frame, at.x(), at.y()) == Background()) {
            length = i;
            break;
        }
    }
    Runs runs = RunsAlong(frame, from, step, length);
    // A dot cut off there.
    if (length < (step.x() ? qRound(iImWidth * painted) : qRound(iImHeight * painted)) && !runs.dots.isEmpty()
        && runs.dots.size() > runs.lines.size())
        runs.dots.removeLast();
    return runs;
}

void ScaleTest::initTestCase()
{
    window = std::make_unique<TKVR305f1>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    ratio = window->devicePixelRatio();
    painted = PainterRatio(ratio);
    qInfo("device-pixel ratio %g; Qt %s paints at %g", ratio, qVersion(), painted);
    QCOMPARE(ratio, qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble());
}

// As the Windows program does: the place is the screen's, not Qt's scaled
// one (at 200 % that would be 852, 332, half off a small screen). Where the
// window grown with the scale would reach past the screen from there, it
// ends at the screen's edge instead, and no further in.
void ScaleTest::cornerIsAtItsPlaceInDevicePixels()
{
    const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("the X server places windows only on X");
    xcb_connection_t *connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto xWindow = static_cast<xcb_window_t>(window->winId());
    xcb_translate_coordinates_reply_t *corner =
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, xWindow, root, 0, 0), nullptr);
    QVERIFY(corner);
    const QPoint onScreen(corner->dst_x, corner->dst_y);
    std::free(corner);
    // Sizes as the X server has them; without a window manager the work
    // area is the whole screen.
    xcb_get_geometry_reply_t *screenSize = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr);
    xcb_get_geometry_reply_t *windowSize =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, xWindow), nullptr);
    QVERIFY(screenSize && windowSize);
    const QRect screenArea(0, 0, screenSize->width, screenSize->height);
    const QRect placed(onScreen, QSize(windowSize->width, windowSize->height));
    std::free(screenSize);
    std::free(windowSize);
    qInfo("window %dx%d at %d, %d on a %dx%d screen", placed.width(), placed.height(), placed.x(), placed.y(),
          screenArea.width(), screenArea.height());

    if (placed.width() <= screenArea.width() && placed.height() <= screenArea.height())
        QVERIFY2(screenArea.contains(placed), "the window reaches past the screen");
    const int wantedRight = KVR305f1Place.iLeft + placed.width();
    const int wantedBottom = KVR305f1Place.iTop + placed.height();
    QCOMPARE(placed.x(), wantedRight <= screenArea.width() ? KVR305f1Place.iLeft
                                                             : std::max(0, screenArea.width() - placed.width()));
    QCOMPARE(placed.y(), wantedBottom <= screenArea.height() ? KVR305f1Place.iTop
                                                               : std::max(0, screenArea.height() - placed.height()));
    // And Qt knows where it is, to the nearest of its own pixels.
    QVERIFY2((QPointF(window->pos()) * ratio - QPointF(onScreen)).manhattanLength() <= ratio,
             qPrintable(QStringLiteral("Qt has the window at %1, %2").arg(window->x()).arg(window->y())));
}

void ScaleTest::dotsAndLinesAreUniformAlongARowAndAColumn()
{
    const QImage frame = Frame();
    const Runs row = FirstRow(frame);
    const Runs column = FirstColumn(frame);
    qInfo("dots %d px, lines %d px", row.dots.value(0), row.lines.value(0));

    QVERIFY2(AllEqual(row.dots + column.dots), "dots of different sizes");
    QVERIFY2(AllEqual(row.lines + column.lines), "lines of different widths");
    QVERIFY(row.dots.value(0) >= 1 && row.lines.value(0) >= 1);
    // The grid as wide as the scaled picture allows.
    QCOMPARE(row.dots.front() + row.lines.front(), qRound(4 * painted));
    if (painted == std::floor(painted))
        QCOMPARE(row.dots.front(), qRound(3 * painted));
    if (FullSizeBelowOne()) {
        qInfo("Qt %s paints at full size and shows %lld of the %d columns and %lld of the %d rows", qVersion(),
              row.dots.size(), reference::columns, column.dots.size(), reference::rows);
    } else {
        QCOMPARE(row.dots.size(), reference::columns);
        QCOMPARE(column.dots.size(), reference::rows);
    }
}

void ScaleTest::wholeScalesShowThePictureMagnified()
{
    if (painted != std::floor(painted))
        QSKIP("only whole scales magnify pixel for pixel");
    if (FullSizeBelowOne())
        QSKIP(qPrintable(QStringLiteral("Qt %1 cuts the picture off below 1").arg(qVersion())));
    const int scale = static_cast<int>(painted);
    const Cells expected = StartupCells();

    const QImage frame = Frame();
    const QPoint origin = ImageOrigin();
    for (int y = 0; y < iImHeight * scale && origin.y() + y < frame.height(); ++y)
        for (int x = 0; x < iImWidth * scale && origin.x() + x < frame.width(); ++x)
            if (ColorAt(frame, origin.x() + x, origin.y() + y) != reference::PixelOf(expected, x / scale, y / scale))
                QFAIL(qPrintable(QStringLiteral("device pixel (%1, %2) differs").arg(x).arg(y)));
}

// The picture's area shows the lattice of the start-up dots at the size the
// first row has, white between and after; outside it and the buttons every
// device pixel is the window's background: nothing is left unpainted, nor
// blurred by scaling.
void ScaleTest::everyPixelIsTheLatticeOrTheWindowsOwn()
{
    const QImage frame = Frame();
    const Runs row = FirstRow(frame);
    const int dot = row.dots.value(0);
    const int pitch = dot + row.lines.value(0);
    QVERIFY(dot >= 1 && pitch > dot);
    QCOMPARE(ColorAt(frame, ImageOrigin().x(), ImageOrigin().y()), StartupCells()[0][0]);
    const Rgb background = Background();
    const Cells startup = StartupCells();
    const QRect image = DeviceRect(imgImPlace, painted);
    QList<QRect> buttons;
    for (TPlace button : {Button1Place, buQuitPlace, Button2Place})
        buttons << DeviceRect(button, painted).adjusted(-1, -1, 1, 1);

    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const QPoint at(x, y);
            Rgb expected = background;
            if (image.contains(at)) {
                const QPoint inImage = at - image.topLeft();
                const int cx = inImage.x() / pitch;
                const int cy = inImage.y() / pitch;
                const bool onDot = cx < reference::columns && cy < reference::rows && inImage.x() % pitch < dot
                                   && inImage.y() % pitch < dot;
                expected = onDot ? startup[cx][cy] : reference::white;
            } else if (std::any_of(buttons.begin(), buttons.end(), [&](const QRect &r) { return r.contains(at); })) {
                continue;
            }
            const Rgb shown = ColorAt(frame, x, y);
            // Where Qt paints at full size on a smaller screen, it cuts the
            // picture off short of its area.
            if (shown == background && FullSizeBelowOne() && image.contains(at))
                continue;
            if (shown != expected)
                QFAIL(qPrintable(QStringLiteral("device pixel (%1, %2) is %3, expected %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(shown, 6, 16, QLatin1Char('0'))
                                     .arg(expected, 6, 16, QLatin1Char('0'))));
        }
    }
}

// Assistive technology learns where a dot is in device-independent pixels;
// at the screen's scale that is the dot as drawn, as near as whole pixels
// allow, and a point on the dot finds its cell.
void ScaleTest::cellsLieOnTheirDots()
{
    const QImage frame = Frame();
    const QPoint origin = ImageOrigin();
    const Runs firstRow = FirstRow(frame);
    const int dot = firstRow.dots.front();
    const int pitch = dot + firstRow.lines.front();
    QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(window->findChild<QWidget *>("imgIm"));
    const QPoint windowOrigin = window->mapToGlobal(QPoint(0, 0));

    for (const auto &[column, row] : {std::pair{0, 0}, {1, 2}, {64, 31}, {127, 0}, {127, 63}}) {
        QAccessibleInterface *cell = picture->tableInterface()->cellAt(row, column);
        QVERIFY(cell);
        // In device pixels of the window, as drawn and as told.
        const QRect square(origin + QPoint(column * pitch, row * pitch), QSize(dot, dot));
        // Where Qt paints at full size below 1, the window ends before the
        // picture does.
        if (!frame.rect().contains(square))
            continue;
        const QRectF told(QPointF(cell->rect().topLeft() - windowOrigin) * painted,
                          QSizeF(cell->rect().size()) * painted);
        const QString where = QStringLiteral("cell (%1, %2)").arg(column).arg(row);
        QVERIFY2(qAbs(told.left() - square.left()) < 1 && qAbs(told.top() - square.top()) < 1, qPrintable(where));
        QVERIFY2(qAbs(told.right() - square.right() - 1) < 1 && qAbs(told.bottom() - square.bottom() - 1) < 1,
                 qPrintable(where));
        QCOMPARE(cell->text(QAccessible::Name), ColorWords(ColorAt(frame, square.center().x(), square.center().y())));
        // The device-independent pixel that holds the dot's middle.
        const QPoint middle =
            windowOrigin + QPoint(qFloor(square.center().x() / painted), qFloor(square.center().y() / painted));
        QCOMPARE(picture->childAt(middle.x(), middle.y()), cell);
    }
}

// The keyboard cursor's ring at the screen's scale: exactly the lines
// around the cursor's dot, as wide as the lines are drawn, turn black;
// nothing else of the frame changes.
void ScaleTest::cursorRingLiesOnTheLinesAroundItsDot()
{
    if (ratio < 1)
        QSKIP("the ring is checked from a scale of 1 up");
    // Keys go to the active window; without a window manager, X makes a
    // window active only when asked to.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    const QImage before = Frame();
    const QPoint origin = ImageOrigin();
    const Runs firstRow = RunsAlong(before, origin + QPoint(0, qRound(ratio)), QPoint(1, 0), qRound(iImWidth * ratio));
    const int dot = firstRow.dots.front();
    const int line = firstRow.lines.front();
    const int pitch = dot + line;

    auto *button1 = window->findChild<QWidget *>("Button1");
    button1->setFocus();
    QTest::keyClick(button1, Qt::Key_F6);
    QWidget *image = window->findChild<QWidget *>("imgIm");
    QCOMPARE(QApplication::focusWidget(), image);
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Down})
        QTest::keyClick(image, key);
    const QImage after = Frame();

    // Around dot (1, 2), in device pixels of the window.
    const QRect ring(origin + QPoint(pitch - line, 2 * pitch - line), QSize(dot + 2 * line, dot + 2 * line));
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            const bool onRing = ring.contains(x, y) && !ring.adjusted(line, line, -line, -line).contains(x, y);
            const Rgb shown = ColorAt(after, x, y);
            const Rgb wanted = onRing ? Rgb{0} : ColorAt(before, x, y);
            if (shown != wanted)
                QFAIL(qPrintable(QStringLiteral("device pixel (%1, %2) is %3, expected %4")
                                     .arg(x).arg(y).arg(shown, 6, 16).arg(wanted, 6, 16)));
        }
    }
    // Back on its button, which now shows the focus, the picture is as before.
    QTest::keyClick(image, Qt::Key_Escape);
    const QRect picture(origin, QSize(qRound(iImWidth * ratio), qRound(iImHeight * ratio)));
    QCOMPARE(Frame().copy(picture), before.copy(picture));
}

QTEST_MAIN(ScaleTest)
#include "scale_test.moc"
