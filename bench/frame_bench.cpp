// What a press costs the window, from the mouse to the frame in the
// backing store, beside the cheapest frame of the picture's size Qt can
// paint. Runs on Qt's offscreen platform.

#include "kvr305u1.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

// Repaints an unchanged image of the picture's size: the toolkit's floor.
class StaticImage : public QWidget
{
public:
    StaticImage() : image(536, 280, QImage::Format_RGB32)
    {
        image.fill(Qt::white);
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(image.size());
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, image); }

private:
    QImage image;
};

// Shows the window, then times the action, each time until the frame it
// asks for is in the backing store.
template <typename TAction>
void TimeFrames(benchmark::State &state, QWidget &window, TAction action)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    for (auto _ : state) {
        action();
        QCoreApplication::processEvents();
    }
}

void BM_StaticRepaint(benchmark::State &state)
{
    StaticImage widget;
    TimeFrames(state, widget, [&] { widget.update(); });
}
BENCHMARK(BM_StaticRepaint);

void BM_ClickToFrame(benchmark::State &state)
{
    TKVR305f1 window;
    auto *button2 = window.findChild<QPushButton *>("Button2");
    TimeFrames(state, window, [&] { QTest::mouseClick(button2, Qt::LeftButton); });
}
BENCHMARK(BM_ClickToFrame);

// For scale: what the parts of a press cost on their own.
void BM_PlainButtonClick(benchmark::State &state)
{
    QPushButton button(QStringLiteral("Button2"));
    button.resize(75, 25);
    TimeFrames(state, button, [&] { QTest::mouseClick(&button, Qt::LeftButton); });
}
BENCHMARK(BM_PlainButtonClick);

// A press without the button's own frames: click() emits clicked but,
// unlike a mouse press and release, repaints nothing at once.
void BM_ClickedToFrame(benchmark::State &state)
{
    TKVR305f1 window;
    auto *button2 = window.findChild<QPushButton *>("Button2");
    TimeFrames(state, window, [&] { button2->click(); });
}
BENCHMARK(BM_ClickedToFrame);

void BM_PictureRepaint(benchmark::State &state)
{
    TKVR305f1 window;
    auto *image = window.findChild<QWidget *>("imgIm");
    TimeFrames(state, window, [&] { image->update(); });
}
BENCHMARK(BM_PictureRepaint);

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
