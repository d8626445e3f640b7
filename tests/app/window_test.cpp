#include "formlayout.h"
#include "image.h"
#include "kvr305u1.h"
#include "picture.h"

#include <QAccessible>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>

using namespace picture;

class WindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowPlaceSizeAndTitle();
    void control_data();
    void control();
    void resizingMovesNothing();
    void tabOrder();

    void firstPaintShowsTheStartupPicture();
    void gradientReplacesRedSteps();
    void redStepMovesTheGradientsReds();

    void accessibleText_data();
    void accessibleText();
    void spacePressesTheFocusedButton();
    void inspector_data();
    void inspector();

    void ending_data();
    void ending();

private:
    TImage *Image() const { return window->findChild<TImage *>("imgIm"); }
    QImage Shown() const { return Image()->grab().toImage(); }
    void Click(const char *button) const
    {
        QTest::mouseClick(window->findChild<QPushButton *>(button), Qt::LeftButton);
    }

    std::unique_ptr<TKVR305f1> window;
};

void WindowTest::init()
{
    window = std::make_unique<TKVR305f1>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void WindowTest::cleanup()
{
    window.reset();
}

void WindowTest::windowPlaceSizeAndTitle()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("KVR305f1"));
    QCOMPARE(window->pos(), QPoint(426, 166));
    QCOMPARE(window->size(), QSize(616, 388));
    // The icon the window draws for itself is the one installed for the
    // desktop's launchers.
    const QIcon icon = window->windowIcon();
    for (int size : {16, 32, 48, 64}) {
        const QString file = QStringLiteral(KVR305_ICONS "/kvr305-%1.png").arg(size);
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(file));
        QCOMPARE(icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32),
                 QImage(file).convertToFormat(QImage::Format_ARGB32));
    }
}

void WindowTest::control_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    // What the Windows program builds its controls from.
    QTest::addColumn<QRect>("shared");
    QTest::addColumn<QString>("sharedCaption");

    auto rect = [](TPlace place) { return QRect(place.iLeft, place.iTop, place.iWidth, place.iHeight); };
    QTest::newRow("imgIm") << "imgIm" << QRect(16, 16, 536, 280) << QString() << rect(imgImPlace) << QString();
    QTest::newRow("Button1") << "Button1" << QRect(16, 312, 75, 25) << "Button1" << rect(Button1Place)
                             << QString::fromLatin1(Button1Caption);
    QTest::newRow("buQuit") << "buQuit" << QRect(413, 312, 75, 25) << "Quit" << rect(buQuitPlace)
                            << QString::fromLatin1(buQuitCaption);
    QTest::newRow("Button2") << "Button2" << QRect(103, 312, 75, 25) << "Button2" << rect(Button2Place)
                             << QString::fromLatin1(Button2Caption);
    QTest::newRow("KVR305f1") << "KVR305f1" << QRect(426, 166, 616, 388) << "KVR305f1" << rect(KVR305f1Place)
                              << QString::fromLatin1(KVR305f1Caption);
}

void WindowTest::control()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(QRect, shared);
    QFETCH(QString, sharedCaption);

    QCOMPARE(shared, geometry);
    QCOMPARE(sharedCaption, caption);
    if (name == "KVR305f1") {
        QCOMPARE(QRect(window->pos(), window->size()), geometry);
        QCOMPARE(window->windowTitle(), caption);
        return;
    }
    auto *widget = window->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
    if (auto *button = qobject_cast<QPushButton *>(widget))
        QCOMPARE(button->text(), caption);
    else
        QVERIFY(qobject_cast<TImage *>(widget));
}

void WindowTest::resizingMovesNothing()
{
    const auto children = window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    QList<QRect> before;
    for (QWidget *child : children)
        before << child->geometry();

    for (QSize size : {QSize(900, 700), QSize(200, 120)}) {
        window->resize(size);
        QTRY_COMPARE(window->size(), size);
        for (qsizetype i = 0; i < children.size(); ++i)
            QCOMPARE(children[i]->geometry(), before[i]);
    }
}

void WindowTest::tabOrder()
{
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->findChild<QWidget *>("Button1")->setFocus();
    for (const char *next : {"buQuit", "Button2", "Button1"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(next));
    }
}

// Watches the image's first paint and records what the picture held then.
class FirstPaintWatcher : public QObject
{
public:
    explicit FirstPaintWatcher(TImage *watched) : image(watched) { image->installEventFilter(this); }
    bool painted = false;
    QString difference;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            TDotSurface &surface = image->Picture();
            QImage held(reinterpret_cast<const uchar *>(surface.Bits()), surface.Width(), surface.Height(),
                        QImage::Format_RGB32);
            difference = DifferenceFrom(held, StartupCells());
        }
        return false;
    }

private:
    TImage *image;
};

void WindowTest::firstPaintShowsTheStartupPicture()
{
    window.reset();
    TKVR305f1 fresh;
    FirstPaintWatcher watcher(fresh.findChild<TImage *>("imgIm"));
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    QTRY_VERIFY(watcher.painted);
    QCOMPARE(watcher.difference, QString());

    QCOMPARE(DifferenceFrom(fresh.findChild<TImage *>("imgIm")->grab().toImage(), StartupCells()), QString());
    QCOMPARE(DotsOf(fresh.findChild<TImage *>("imgIm")->grab().toImage())[0][0], reference::FromChannels(183, 151, 140));
}

void WindowTest::gradientReplacesRedSteps()
{
    Click("Button2");
    Click("Button2");
    Click("Button1");

    const Cells shown = DotsOf(Shown());
    QVERIFY(ShowsGradient(shown));
    QCOMPARE(DifferenceFrom(Shown(), shown), QString());
}

void WindowTest::redStepMovesTheGradientsReds()
{
    Click("Button1");
    Cells expected = DotsOf(Shown());
    QVERIFY(ShowsGradient(expected));
    for (int press = 0; press < 3; ++press) {
        Click("Button2");
        StepRed(expected);
        QCOMPARE(DifferenceFrom(Shown(), expected), QString());
    }
    // The rightmost column's 254 exceeded 250: it fell to 0, then rose by 5 twice.
    QCOMPARE(reference::RedOf(expected[reference::columns - 1][0]), 10);
}

void WindowTest::accessibleText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<QString>("description");

    QTest::newRow("imgIm") << "imgIm" << QAccessible::Client << "Dot-matrix display"
                           << QString::fromUtf8("A 128 × 64 colour dot-matrix display");
    QTest::newRow("Button1") << "Button1" << QAccessible::Button << "Button1" << QString();
    QTest::newRow("buQuit") << "buQuit" << QAccessible::Button << "Quit" << QString();
    QTest::newRow("Button2") << "Button2" << QAccessible::Button << "Button2" << QString();
}

void WindowTest::accessibleText()
{
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, accessibleName);
    QFETCH(QString, description);

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(window->findChild<QWidget *>(name));
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), role);
    QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
    QCOMPARE(accessible->text(QAccessible::Description), description);
}

void WindowTest::spacePressesTheFocusedButton()
{
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto *button2 = window->findChild<QPushButton *>("Button2");
    button2->setFocus();
    QTest::keyClick(button2, Qt::Key_Space);

    Cells expected = StartupCells();
    StepRed(expected);
    QCOMPARE(DifferenceFrom(Shown(), expected), QString());
}

void WindowTest::inspector_data()
{
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QString>("tip");

    const Cells cells = StartupCells();
    auto tipFor = [&cells](int cx, int cy) {
        const Rgb cell = cells[cx][cy];
        return QStringLiteral("Column %1, row %2\nRed %3, green %4, blue %5")
            .arg(cx).arg(cy).arg(reference::RedOf(cell)).arg(reference::GreenOf(cell)).arg(reference::BlueOf(cell));
    };
    QTest::newRow("first dot") << QPoint(1, 1) << tipFor(0, 0);
    QTest::newRow("inside the grid") << QPoint(6, 9) << tipFor(1, 2);
    QTest::newRow("last dot") << QPoint(510, 254) << tipFor(reference::columns - 1, reference::rows - 1);
    QTest::newRow("line between columns") << QPoint(3, 1) << QString();
    QTest::newRow("line between rows") << QPoint(1, 7) << QString();
    QTest::newRow("right margin") << QPoint(520, 10) << QString();
    QTest::newRow("bottom margin") << QPoint(10, 270) << QString();
}

void WindowTest::inspector()
{
    QFETCH(QPoint, position);
    QFETCH(QString, tip);

    auto rest = [this](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, Image()->mapToGlobal(at));
        QApplication::sendEvent(Image(), &help);
    };
    // From a dot's tip, so that a place without one must hide it.
    rest(QPoint(1, 1));
    QVERIFY(QToolTip::isVisible());
    rest(position);
    if (tip.isEmpty()) {
        QTRY_VERIFY(!QToolTip::isVisible());
    } else {
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), tip);
    }
    QCOMPARE(DifferenceFrom(Shown(), StartupCells()), QString());
}

void WindowTest::ending_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Quit button") << "Quit";
    QTest::newRow("closing the window") << "close";
}

void WindowTest::ending()
{
    QFETCH(QString, how);

    QTimer::singleShot(0, window.get(), [&] {
        if (how == "Quit")
            Click("buQuit");
        else
            window->close();
    });
    // Should the loop not end, this ends it with a code the test rejects.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(5000);
    QCOMPARE(QCoreApplication::exec(), 0);
}

QTEST_MAIN(WindowTest)
#include "window_test.moc"
