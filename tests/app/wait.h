#pragma once

#include <QTest>

// Waits, spinning the event loop, until a condition holds or the timeout
// (in milliseconds) has passed, then checks it as QVERIFY and QCOMPARE do.
//
// Qt's own QTRY_ macros do this too, but from Qt 6.8 on they narrow a
// std::chrono count to int inside the caller's code, which -Wconversion
// rejects there; QTest::qWaitFor keeps its arithmetic in Qt's header.

#define WAIT_VERIFY(condition, timeout)                                                                                \
    do {                                                                                                               \
        if (!QTest::qWaitFor([&] { return static_cast<bool>(condition); }, timeout))                                   \
            QVERIFY2(condition, "still false after " #timeout " ms");                                                   \
    } while (false)

// The comparison reports the last value seen, not a new one.
#define WAIT_COMPARE(actual, expected, timeout)                                                                        \
    do {                                                                                                               \
        auto waitedFor = (actual);                                                                                     \
        if (!QTest::qWaitFor([&] { return waitedFor == (expected) || (waitedFor = (actual)) == (expected); },         \
                             timeout)                                                                                  \
            && !QTest::qCompare(waitedFor, expected, #actual, #expected, __FILE__, __LINE__))                          \
            return;                                                                                                    \
    } while (false)
