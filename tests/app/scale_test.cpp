// The picture at the desktop scale given in QT_SCALE_FACTOR: every dot a
// square of one size in device pixels, every line one width and white.

#include "kvr305u1.h"
#include "picture.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace picture;


class ScaleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dotsAndLinesAreUniformAlongARowAndAColumn();
    void wholeScalesShowThePictureMagnified();
    void belowOneEveryPixelIsPainted();
    void cellsLieOnTheirDots();
    void cursorRingLiesOnTheLinesAroundItsDot();

private:
    // Rendered as the window paints itself, at its device-pixel ratio.
    QImage Frame() const { return window->grab().toImage(); }
    QPoint ImageOrigin() const { return QPoint(qRound(16 * ratio), qRound(16 * ratio)); }

    std::unique_ptr<TKVR305f1> window;
    qreal ratio = 1;
};

void ScaleTest::initTestCase()
{
    window = std::make_unique<TKVR305f1>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    ratio = window->devicePixelRatio();
    qInfo("device-pixel ratio %g", ratio);
    QCOMPARE(ratio, qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble());
}

void ScaleTest::dotsAndLinesAreUniformAlongARowAndAColumn()
{
    if (ratio < 1)
        QSKIP("below 1, Qt paints widgets at their full size");
    const QImage frame = Frame();
    const int width = qRound(iImWidth * ratio);
    const int height = qRound(iImHeight * ratio);
    const QPoint origin = ImageOrigin();
    // Through the middle of the first row and column of dots.
    const int middle = qRound(ratio);

    const Runs row = RunsAlong(frame, origin + QPoint(0, middle), QPoint(1, 0), width);
    const Runs column = RunsAlong(frame, origin + QPoint(middle, 0), QPoint(0, 1), height);
    qInfo("dots %d px, lines %d px", row.dots.value(0), row.lines.value(0));

    QCOMPARE(row.dots.size(), reference::columns);
    QCOMPARE(column.dots.size(), reference::rows);
    QVERIFY2(AllEqual(row.dots + column.dots), "dots of different sizes");
    QVERIFY2(AllEqual(row.lines + column.lines), "lines of different widths");
    QCOMPARE(row.dots.front(), qRound(3 * ratio));
    QVERIFY(row.lines.front() >= 1);
    // The first dot starts at the image's corner and the margin stays white.
    QVERIFY(ColorAt(frame, origin.x(), origin.y()) != reference::white);
    QCOMPARE(ColorAt(frame, origin.x() + width - 1, origin.y() + height - 1), reference::white);
}

void ScaleTest::wholeScalesShowThePictureMagnified()
{
    if (ratio != std::floor(ratio))
        QSKIP("only whole scales magnify pixel for pixel");
    const int scale = static_cast<int>(ratio);
    const Cells expected = StartupCells();

    const QImage frame = Frame();
    const QPoint origin = ImageOrigin();
    for (int y = 0; y < iImHeight * scale; ++y)
        for (int x = 0; x < iImWidth * scale; ++x)
            if (ColorAt(frame, origin.x() + x, origin.y() + y) != reference::PixelOf(expected, x / scale, y / scale))
                QFAIL(qPrintable(QStringLiteral("device pixel (%1, %2) differs").arg(x).arg(y)));
}

// Qt's painters do not scale down: below 1 the window shows its controls at
// their full size, cut off where the smaller window ends. Every pixel of it
// must still be painted: the picture as at 1, the rest the window's own.
void ScaleTest::belowOneEveryPixelIsPainted()
{
    if (ratio >= 1)
        QSKIP("only below 1");
    const QImage frame = Frame();
    const QColor windowColour = window->palette().window().color();
    const Rgb background =
        reference::FromChannels(windowColour.red(), windowColour.green(), windowColour.blue());
    const Cells startup = StartupCells();
    const QPoint origin(16, 16);
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const Rgb shown = ColorAt(frame, x, y);
            const QPoint inPicture = QPoint(x, y) - origin;
            const bool onPicture = inPicture.x() >= 0 && inPicture.y() >= 0 && inPicture.x() < iImWidth
                                   && inPicture.y() < iImHeight;
            if (shown != background
                && !(onPicture && shown == reference::PixelOf(startup, inPicture.x(), inPicture.y())))
                QFAIL(qPrintable(QStringLiteral("device pixel (%1, %2) is %3").arg(x).arg(y).arg(shown, 6, 16)));
        }
    }
    QCOMPARE(ColorAt(frame, origin.x(), origin.y()), startup[0][0]);
}

// Assistive technology learns where a dot is in device-independent pixels;
// at the screen's scale that is the dot as drawn, as near as whole pixels
// allow, and a point on the dot finds its cell.
void ScaleTest::cellsLieOnTheirDots()
{
    // Below 1 the window is painted at its full size.
    const qreal painted = std::max(ratio, qreal{1});
    const QImage frame = Frame();
    const QPoint origin(qRound(16 * painted), qRound(16 * painted));
    const Runs firstRow = RunsAlong(frame, origin + QPoint(0, qRound(painted)), QPoint(1, 0),
                                    std::min(qRound(iImWidth * painted), frame.width() - origin.x()));
    const int dot = firstRow.dots.front();
    const int pitch = dot + firstRow.lines.front();
    QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(window->findChild<QWidget *>("imgIm"));
    const QPoint windowOrigin = window->mapToGlobal(QPoint(0, 0));

    for (const auto &[column, row] : {std::pair{0, 0}, {1, 2}, {64, 31}, {127, 0}, {127, 63}}) {
        QAccessibleInterface *cell = picture->tableInterface()->cellAt(row, column);
        QVERIFY(cell);
        // In device pixels of the window, as drawn and as told.
        const QRect square(origin + QPoint(column * pitch, row * pitch), QSize(dot, dot));
        // Below 1 the window ends before the picture does.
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
        QSKIP("below 1, Qt paints widgets at their full size");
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
