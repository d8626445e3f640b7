// A press allocates nothing on the heap: allocations are counted from the
// click through the handler to the repaint request it leaves for the event
// loop, for one press and for a burst of 1,000. Qt allocates a little once
// per frame to post that request; the burst must cost not one allocation
// more than the single press.

#include "kvr305u1.h"
#include "picture.h"

#include <QPushButton>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void *Allocate(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

} // namespace

void *operator new(std::size_t size) { return Allocate(size); }
void *operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void *memory) noexcept { std::free(memory); }
void operator delete[](void *memory) noexcept { std::free(memory); }
void operator delete(void *memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void *memory, std::size_t) noexcept { std::free(memory); }

using namespace picture;

class AllocationTest : public QObject
{
    Q_OBJECT

private slots:
    void burstOfPressesAllocatesNothing();
};

void AllocationTest::burstOfPressesAllocatesNothing()
{
    TKVR305f1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *button2 = window.findChild<QPushButton *>("Button2");
    // The first press and frame may set up what Qt keeps for later ones.
    button2->click();
    QCoreApplication::processEvents();

    auto allocationsFor = [button2](int presses) {
        allocations = 0;
        counting = true;
        for (int press = 0; press < presses; ++press)
            button2->click();
        counting = false;
        QCoreApplication::processEvents();
        return allocations.load();
    };
    const long forOnePress = allocationsFor(1);
    const long forABurst = allocationsFor(1000);
    qInfo("allocations: %ld for one press, %ld for 1,000", forOnePress, forABurst);
    QCOMPARE(forABurst, forOnePress);

    // And the presses did happen.
    Cells expected = StartupCells();
    StepRed(expected, 1002);
    QCOMPARE(DifferenceFrom(window.findChild<QWidget *>("imgIm")->grab().toImage(), expected), QString());
}

QTEST_MAIN(AllocationTest)
#include "allocation_test.moc"
