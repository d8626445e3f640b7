/*
 * Drives the program's main window with Qt Test and checks what it shows, what it tells assistive
 * technology and how it ends. Tests click buttons, send keys or post help events, then grab the
 * picture widget and compare its pixels with dots computed by the reference helpers, or query its
 * accessible table and cells. A fresh window is built for every test and data row, so button
 * presses, cursor moves and focus do not carry over. Tests that send keys first wait for the
 * window to be active, since keyboard focus depends on it.
 */
#include "formlayout.h"
#include "image.h"
#include "imageaccessible.h"
#include "kvr305u1.h"
#include "picture.h"
#include "wait.h"

#include <QAccessible>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>

using namespace picture;

// Qt Test runs the private slots as tests, in the order declared. A slot ending in _data is not a
// test itself: it fills the table of rows for the slot of the same name without the suffix, which
// then runs once per row and reads its values with QFETCH.
class WindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls these two by name around every test function and every data row. A check that
    // fails in init() skips the test body.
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
    void pictureIsATableOfDots();
    void dotCell_data();
    void dotCell();
    void noCellOffTheDots_data();
    void noCellOffTheDots();
    void changeDescribed_data();
    void changeDescribed();
    void changeRenamesOrDropsCells_data();
    void changeRenamesOrDropsCells();
    void spacePressesTheFocusedButton();
    void inspector_data();
    void inspector();

    void paneKey_data();
    void paneKey();
    void cursorKeys_data();
    void cursorKeys();
    void cursorCellHasTheFocus();

    void ending_data();
    void ending();

private:
    // Looked up by object name on every call, so the pointer follows whichever window the fixture
    // holds now. The window owns the widget; the result is null once no child has that name.
    TImage *Image() const { return window->findChild<TImage *>("imgIm"); }
    // Renders the widget afresh through its own paint code, not from the screen, so other windows
    // on top do not matter. With the focus in the picture the result includes the cursor's ring.
    QImage Shown() const { return Image()->grab().toImage(); }
    // Presses and releases at the button's centre through the mouse path, which can also move the
    // keyboard focus to the button. Tests that must leave the focus alone call click() on the
    // button instead.
    void Click(const char *button) const
    {
        QTest::mouseClick(window->findChild<QPushButton *>(button), Qt::LeftButton);
    }

    // Owns the window under test, and through it the widgets the helpers return. Pointers taken
    // from it are dead after cleanup().
    std::unique_ptr<TKVR305f1> window;
};

// Waits for exposure so that the tests start with a window that is really on the screen, with its
// layout and position settled.
void WindowTest::init()
{
    window = std::make_unique<TKVR305f1>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

// Destroys the window here rather than at the next init(), so that nothing of it is left when Qt
// Test moves on.
void WindowTest::cleanup()
{
    window.reset();
}

// The place and size are literal numbers rather than the layout's constants, so an accidental
// change to the layout shows up here.
void WindowTest::windowPlaceSizeAndTitle()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("KVR305f1"));
    QCOMPARE(window->pos(), QPoint(426, 166));
    QCOMPARE(window->size(), QSize(616, 388));
    // The icon the window draws for itself is the one installed for the
    // desktop's launchers.
    const QIcon icon = window->windowIcon();
    // The size is checked first because QIcon would otherwise scale down a larger image for a size
    // it lacks. Both images are brought to one pixel format before the comparison, as QImage
    // treats images in different formats as unequal.
    for (int size : {16, 32, 48, 64}) {
        const QString file = QStringLiteral(KVR305_ICONS "/kvr305-%1.png").arg(size);
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(file));
        QCOMPARE(icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32),
                 QImage(file).convertToFormat(QImage::Format_ARGB32));
    }
}

// Each row gives a control twice: as literal numbers and text, and as the layout's shared
// constants. A deliberate layout change therefore has to be made in both places.
void WindowTest::control_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    // What the Windows program builds its controls from.
    QTest::addColumn<QRect>("shared");
    QTest::addColumn<QString>("sharedCaption");

    // Turns a layout place, which holds a corner and a size, into a QRect; the four numbers keep
    // their order.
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

// Compares the shared constants with the literals first, then the live widget with the same
// literals, so all three have to agree.
void WindowTest::control()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(QRect, shared);
    QFETCH(QString, sharedCaption);

    QCOMPARE(shared, geometry);
    QCOMPARE(sharedCaption, caption);
    // findChild looks at descendants only and would not find the window itself, so its own row is
    // checked directly and ends here.
    if (name == "KVR305f1") {
        QCOMPARE(QRect(window->pos(), window->size()), geometry);
        QCOMPARE(window->windowTitle(), caption);
        return;
    }
    auto *widget = window->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
    // The picture has no caption to compare; for a widget that is no button the check is that it
    // has the picture's type.
    if (auto *button = qobject_cast<QPushButton *>(widget))
        QCOMPARE(button->text(), caption);
    else
        QVERIFY(qobject_cast<TImage *>(widget));
}

// Tries one size larger than the layout's 616 by 388 and one smaller. At 200 by 120 the buttons,
// whose tops are at 312, lie wholly outside the window and must still keep their geometry.
void WindowTest::resizingMovesNothing()
{
    // Direct children only: their geometry is relative to the window, so it changes only if the
    // window lays them out anew.
    const auto children = window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    QList<QRect> before;
    for (QWidget *child : children)
        before << child->geometry();

    for (QSize size : {QSize(900, 700), QSize(200, 120)}) {
        window->resize(size);
        // Spins the event loop until the new size is reached, so that a layout reacting to the
        // resize has had its chance to move something.
        WAIT_COMPARE(window->size(), size, 5000);
        for (qsizetype i = 0; i < children.size(); ++i)
            QCOMPARE(children[i]->geometry(), before[i]);
    }
}

// The order is not that of the places on screen: buQuit is the rightmost button, at 413, yet comes
// before Button2, at 103. The third Tab returns to Button1, which shows that the picture is no
// stop on the way.
void WindowTest::tabOrder()
{
    // Without an active window QApplication::focusWidget() can be null, and the keys below would
    // have no target.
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
    // Has to be constructed before the window is shown, or the first paint may already have
    // passed. The watched image must be alive at that moment; it is not owned.
    explicit FirstPaintWatcher(TImage *watched) : image(watched) { image->installEventFilter(this); }
    // Set by the first paint event and then left alone, so later repaints do not overwrite the
    // record.
    bool painted = false;
    // Empty both when the picture matched and when no paint has come yet, so painted must be
    // checked before this is read.
    QString difference;

protected:
    // An event filter runs before the widget's own handler, so this reads the picture's memory as
    // it stood just before it was first drawn.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            TDotSurface &surface = image->Picture();
            // Wraps the surface's memory without copying it, so the image is usable only while the
            // surface stays put, here until the comparison ends. With no line length given, QImage
            // takes the rows to follow one another without a gap, at four bytes a pixel.
            QImage held(reinterpret_cast<const uchar *>(surface.Bits()), surface.Width(), surface.Height(),
                        QImage::Format_RGB32);
            difference = DifferenceFrom(held, StartupCells());
        }
        // Lets the paint event go on to the image; returning true would swallow it and leave the
        // widget undrawn.
        return false;
    }

private:
    TImage *image;
};

// Checks the start-up picture twice: in memory at the moment of the first paint, and as the widget
// renders it afterwards.
void WindowTest::firstPaintShowsTheStartupPicture()
{
    // The window from init() has already been painted, so it is dropped and another is built whose
    // image can be watched before it is shown.
    window.reset();
    TKVR305f1 fresh;
    // Declared after the window, so it is destroyed first and does not outlive the image it points
    // to.
    FirstPaintWatcher watcher(fresh.findChild<TImage *>("imgIm"));
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    WAIT_VERIFY(watcher.painted, 5000);
    QCOMPARE(watcher.difference, QString());

    QCOMPARE(DifferenceFrom(fresh.findChild<TImage *>("imgIm")->grab().toImage(), StartupCells()), QString());
    // Pins the first dot to literal red, green and blue values, so that the test does not rest on
    // the reference's own calculation alone.
    QCOMPARE(DotsOf(fresh.findChild<TImage *>("imgIm")->grab().toImage())[0][0], reference::FromChannels(183, 151, 140));
}

// The two red steps come first so that a gradient fill that merely added to the old picture would
// leave wrong reds behind.
void WindowTest::gradientReplacesRedSteps()
{
    Click("Button2");
    Click("Button2");
    Click("Button1");

    const Cells shown = DotsOf(Shown());
    QVERIFY(ShowsGradient(shown));
    // DotsOf reads just the top-left pixel of each dot. Drawing the whole picture from those
    // colours and comparing every pixel shows that the rest of each dot has the same colour and
    // that lines and margins are intact.
    QCOMPARE(DifferenceFrom(Shown(), shown), QString());
}

void WindowTest::redStepMovesTheGradientsReds()
{
    Click("Button1");
    // Starts from the dots as shown rather than from the reference, because the gradient check
    // leaves the blue values open.
    Cells expected = DotsOf(Shown());
    QVERIFY(ShowsGradient(expected));
    // Compares after every press, so a press that did nothing, or stepped twice, fails at once
    // instead of being evened out later.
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

    QTest::newRow("KVR305f1") << "KVR305f1" << QAccessible::Window << "KVR305f1" << QString();
    QTest::newRow("imgIm") << "imgIm" << QAccessible::Table << "Dot-matrix display"
                           << QString::fromUtf8("A 128 × 64 colour dot-matrix display");
    QTest::newRow("Button1") << "Button1" << QAccessible::Button << "Button1"
                             << "F6 takes the keyboard to the dots and back";
    QTest::newRow("buQuit") << "buQuit" << QAccessible::Button << "Quit" << QString();
    QTest::newRow("Button2") << "Button2" << QAccessible::Button << "Button2" << QString();
}

// Reads role, name and description through the same interface a screen reader would use.
void WindowTest::accessibleText()
{
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, accessibleName);
    QFETCH(QString, description);

    // The window is not among its own descendants, so its row takes the fixture's pointer.
    QWidget *widget = name == window->objectName() ? window.get() : window->findChild<QWidget *>(name);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), role);
    QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
    QCOMPARE(accessible->text(QAccessible::Description), description);
    // The Windows program names and describes its picture from the same words.
    if (name == "imgIm") {
        QCOMPARE(QString::fromUtf8(imgImAccessibleName), accessibleName);
        QCOMPARE(QString::fromUtf8(imgImAccessibleDescription), description);
    }
}

// The picture offers its dots in two ways: as children, one per row of dots, and as table cells
// reached by row and column. Cells also have child indexes, though childCount() does not cover
// them.
void WindowTest::pictureIsATableOfDots()
{
    QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(Image());
    QAccessibleTableInterface *table = picture->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), reference::rows);
    QCOMPARE(table->columnCount(), reference::columns);
    // Reached by the pane key, not by Tab.
    QVERIFY(picture->state().focusable);
    QCOMPARE(table->cellAt(reference::rows, 0), nullptr);
    QCOMPARE(table->cellAt(0, reference::columns), nullptr);
    QAccessibleInterface *last = table->cellAt(reference::rows - 1, reference::columns - 1);
    // The last cell has the highest child index, so the one after it must give null rather than
    // wrap round or run past the table.
    QCOMPARE(picture->child(picture->indexOfChild(last) + 1), nullptr);

    // A reader walking the children meets each row once, in words, on the
    // row's strip of dots; the cells are not among the children it counts.
    QVERIFY(picture->childCount() >= reference::rows);
    // Allows one child more than the 64 rows; the loop at the end requires such an extra child to
    // have an empty rectangle.
    QVERIFY(picture->childCount() <= reference::rows + 1);
    for (int row : {0, 1, reference::rows - 1}) {
        QAccessibleInterface *line = picture->child(row);
        QVERIFY(line);
        QCOMPARE(line->parent(), picture);
        QCOMPARE(picture->indexOfChild(line), row);
        QCOMPARE(line->role(), QAccessible::StaticText);
        QCOMPARE(line->text(QAccessible::Name), QStringLiteral("Row %1, columns 0 to 127").arg(row));
        QCOMPARE(line->childCount(), 0);
        // Dots are 3 pixels wide at a pitch of 4, so a row's strip is 4 × 128 - 1 = 511 pixels
        // wide, without the line after the last dot, and row 1 starts 4 pixels down.
        QCOMPARE(line->rect(), QRect(Image()->mapToGlobal(QPoint(0, 4 * row)), QSize(4 * reference::columns - 1, 3)));
    }
    for (int index = reference::rows; index < picture->childCount(); ++index)
        QVERIFY(picture->child(index)->rect().isEmpty());
}

// The four corners of the grid catch indexes that are off by one; (1, 2) and the two corners with
// unequal indexes catch a row and column that are swapped.
void WindowTest::dotCell_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");

    QTest::newRow("first dot") << 0 << 0;
    QTest::newRow("inside the grid") << 1 << 2;
    QTest::newRow("end of the first row") << reference::columns - 1 << 0;
    QTest::newRow("start of the last row") << 0 << reference::rows - 1;
    QTest::newRow("last dot") << reference::columns - 1 << reference::rows - 1;
}

// Mind the order of the indexes: the table takes row before column, while Cells is indexed by
// column first.
void WindowTest::dotCell()
{
    QFETCH(int, column);
    QFETCH(int, row);

    QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(Image());
    QAccessibleInterface *cell = picture->tableInterface()->cellAt(row, column);
    QVERIFY(cell);
    QCOMPARE(cell->role(), QAccessible::Cell);
    QCOMPARE(cell->parent(), picture);
    QCOMPARE(cell->tableCellInterface()->rowIndex(), row);
    QCOMPARE(cell->tableCellInterface()->columnIndex(), column);
    // Asking again must give the same object, not an equal one, as a reader may hold on to the
    // first.
    QCOMPARE(picture->tableInterface()->cellAt(row, column), cell);
    QCOMPARE(picture->child(picture->indexOfChild(cell)), cell);

    Cells expected = StartupCells();
    QCOMPARE(cell->text(QAccessible::Name), ColorWords(expected[column][row]));
    QCOMPARE(cell->text(QAccessible::Description), QStringLiteral("Column %1, row %2").arg(column).arg(row));

    // The dot's square on the screen, where looking for a cell finds it.
    const QRect square(Image()->mapToGlobal(QPoint(4 * column, 4 * row)), QSize(3, 3));
    QCOMPARE(cell->rect(), square);
    // QRect's bottomRight() is the last pixel inside. For column 1, row 2 the square starts at (4,
    // 8) in the picture, and the corners tried are (4, 8) and (6, 10).
    for (QPoint corner : {square.topLeft(), square.bottomRight()}) {
        QCOMPARE(picture->childAt(corner.x(), corner.y()), cell);
        QCOMPARE(QAccessible::queryAccessibleInterface(window.get())->childAt(corner.x(), corner.y()), picture);
    }

    // The name is the colour shown now, not the colour when it was asked.
    Click("Button2");
    StepRed(expected);
    QCOMPARE(cell->text(QAccessible::Name), ColorWords(expected[column][row]));
    Click("Button1");
    // The expected colour is read from the picture, since the gradient's blue is not known to the
    // reference.
    QCOMPARE(cell->text(QAccessible::Name), ColorWords(DotsOf(Shown())[column][row]));
}

// A position is on a line where its remainder by 4 is 3. The dots end at x = 510 and y = 254, so
// 520 and 270 lie in the margins of the 536 by 280 image, while -1 is just outside it.
void WindowTest::noCellOffTheDots_data()
{
    QTest::addColumn<QPoint>("position");

    QTest::newRow("line between columns") << QPoint(3, 1);
    QTest::newRow("line between rows") << QPoint(1, 3);
    QTest::newRow("right margin") << QPoint(520, 10);
    QTest::newRow("bottom margin") << QPoint(10, 270);
    QTest::newRow("left of the picture") << QPoint(-1, 1);
}

void WindowTest::noCellOffTheDots()
{
    QFETCH(QPoint, position);

    const QPoint onScreen = Image()->mapToGlobal(position);
    QCOMPARE(QAccessible::queryAccessibleInterface(Image())->childAt(onScreen.x(), onScreen.y()), nullptr);
}

void WindowTest::changeDescribed_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("description");

    QTest::newRow("Button1") << "Button1" << "Gradient fill";
    QTest::newRow("Button2") << "Button2" << "Red raised by 5";
}

// LastAnnouncement() keeps the text of the latest change, so it can be checked without a screen
// reader running.
void WindowTest::changeDescribed()
{
    QFETCH(QString, button);
    QFETCH(QString, description);

    QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(Image());
    Click(button.toLatin1().constData());
    // The press is announced; the name and the description, with the
    // table's size, stay.
    QCOMPARE(Image()->Table().LastAnnouncement(), description.toStdString());
    QCOMPARE(picture->text(QAccessible::Description), QString::fromUtf8("A 128 × 64 colour dot-matrix display"));
    QCOMPARE(picture->text(QAccessible::Name), QStringLiteral("Dot-matrix display"));
}

// known is how many cells are asked for before the press, and kept whether they should survive it.
// The limit and the limit plus one stand on either side of the switch from renaming cells to
// dropping them.
void WindowTest::changeRenamesOrDropsCells_data()
{
    QTest::addColumn<int>("known");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("kept");

    QTest::newRow("a few cells") << 3 << false << true;
    // The braces make the value a plain int, since QTest accepts a value only if its type is that
    // of the column.
    QTest::newRow("two rows") << int{TImageAccessible::iMostCellsRenamed} << false << true;
    QTest::newRow("more than two rows") << int{TImageAccessible::iMostCellsRenamed} + 1 << false << false;
    QTest::newRow("the whole table") << reference::rows * reference::columns << false << false;
    // The cursor's cell, (0, 0), is the reader's focus: it stays.
    QTest::newRow("the whole table, the picture focused") << reference::rows * reference::columns << true << false;
}

void WindowTest::changeRenamesOrDropsCells()
{
    QFETCH(int, known);
    QFETCH(bool, focused);
    QFETCH(bool, kept);

    if (focused) {
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        Image()->TakeFocus();
        // The table may learn of the focus only after events have been handled, so the test waits
        // for it before making any cells.
        QVERIFY(QTest::qWaitFor([this] { return Image()->Table().HasFocus(); }));
    }
    QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(Image());
    // Ids are kept instead of pointers because a dropped cell's pointer would dangle, while
    // looking up its id simply gives null.
    QList<QAccessible::Id> ids;
    // Cells are taken row by row: index 127 is row 0, column 127, and index 128 is row 1, column
    // 0.
    for (int index = 0; index < known; ++index)
        ids << QAccessible::uniqueId(
            picture->tableInterface()->cellAt(index / reference::columns, index % reference::columns));
    // A click would take the focus to the button; a reader's press leaves it.
    window->findChild<QPushButton *>("Button2")->click();

    for (qsizetype index = 0; index < ids.size(); ++index)
        QCOMPARE(QAccessible::accessibleInterface(ids[index]) != nullptr, kept || (focused && index == 0));
    // Kept or made anew, a cell tells the colour shown now.
    QAccessibleInterface *first = picture->tableInterface()->cellAt(0, 0);
    // This cell may have been made anew just now; then its id differs from the one noted before
    // the press.
    QCOMPARE(QAccessible::uniqueId(first) == ids.front(), kept || focused);
    QCOMPARE(first->text(QAccessible::Name), ColorWords(DotsOf(Shown())[0][0]));
}

void WindowTest::spacePressesTheFocusedButton()
{
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto *button2 = window->findChild<QPushButton *>("Button2");
    button2->setFocus();
    // Sends both the press and the release, as a push button acts on Space when the key is
    // released.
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
    // Takes column and row, and builds the text with its line break as the tip should show it.
    auto tipFor = [&cells](int cx, int cy) {
        const Rgb cell = cells[cx][cy];
        return QStringLiteral("Column %1, row %2\nRed %3, green %4, blue %5")
            .arg(cx).arg(cy).arg(reference::RedOf(cell)).arg(reference::GreenOf(cell)).arg(reference::BlueOf(cell));
    };
    QTest::newRow("first dot") << QPoint(1, 1) << tipFor(0, 0);
    // 6 is 4 × 1 + 2 and 9 is 4 × 2 + 1, so the point is on the dot in column 1, row 2.
    QTest::newRow("inside the grid") << QPoint(6, 9) << tipFor(1, 2);
    // The last pixel of the last dot: 510 = 4 × 127 + 2 and 254 = 4 × 63 + 2.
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

    // Sends the help event directly, so that the test does not depend on the real pointer or on
    // the delay before a tip appears.
    auto rest = [this](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, Image()->mapToGlobal(at));
        QApplication::sendEvent(Image(), &help);
    };
    // From a dot's tip, so that a place without one must hide it.
    rest(QPoint(1, 1));
    QVERIFY(QToolTip::isVisible());
    rest(position);
    if (tip.isEmpty()) {
        // QToolTip hides its label after a short delay, so the test waits here instead of checking
        // at once.
        WAIT_VERIFY(!QToolTip::isVisible(), 5000);
    } else {
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), tip);
    }
    // Looking at dots must leave the picture itself unchanged.
    QCOMPARE(DifferenceFrom(Shown(), StartupCells()), QString());
}

// Rows start from different buttons, so returning to one fixed button would fail; the focus has to
// go back to where it came from.
void WindowTest::paneKey_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QKeyCombination>("in");
    QTest::addColumn<QKeyCombination>("out");

    const QKeyCombination f6(Qt::Key_F6);
    const QKeyCombination shiftF6(Qt::SHIFT, Qt::Key_F6);
    QTest::newRow("F6 and F6") << "Button1" << f6 << f6;
    QTest::newRow("Shift+F6 and Shift+F6") << "Button2" << shiftF6 << shiftF6;
    QTest::newRow("F6 and Shift+F6") << "buQuit" << f6 << shiftF6;
    QTest::newRow("Escape") << "Button2" << f6 << QKeyCombination(Qt::Key_Escape);
    QTest::newRow("Tab") << "buQuit" << f6 << QKeyCombination(Qt::Key_Tab);
    // Qt reports Tab with Shift held as a key of its own, Key_Backtab.
    QTest::newRow("Shift+Tab") << "Button1" << f6 << QKeyCombination(Qt::SHIFT, Qt::Key_Backtab);
}

void WindowTest::paneKey()
{
    QFETCH(QString, button);
    QFETCH(QKeyCombination, in);
    QFETCH(QKeyCombination, out);

    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->findChild<QWidget *>(button)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), in.key(), in.keyboardModifiers());
    QCOMPARE(QApplication::focusWidget(), Image());
    // The picture's keys stay in it.
    QTest::keyClick(Image(), Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), Image());
    // Escape, Tab and Shift+Tab are sent to the picture as well, so its key handling must let them
    // lead out, where Right kept the focus inside.
    QTest::keyClick(Image(), out.key(), out.keyboardModifiers());
    QCOMPARE(QApplication::focusWidget()->objectName(), button);
    // Without the focus the picture is exactly as before.
    QCOMPARE(DifferenceFrom(Shown(), StartupCells()), QString());
}

// Every list starts with the cursor on dot (0, 0), and dot holds column and row as x and y. Page
// keys move 8 rows: from row 63, Page Up leads to row 55.
void WindowTest::cursorKeys_data()
{
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<QPoint>("dot");

    const QKeyCombination lastDot(Qt::CTRL, Qt::Key_End);
    QTest::newRow("none") << QList<QKeyCombination>{} << QPoint(0, 0);
    QTest::newRow("Right") << QList<QKeyCombination>{Qt::Key_Right} << QPoint(1, 0);
    QTest::newRow("Down") << QList<QKeyCombination>{Qt::Key_Down} << QPoint(0, 1);
    // At the edge the cursor stays where it is and does not wrap to the other end.
    QTest::newRow("Left at the edge") << QList<QKeyCombination>{Qt::Key_Left} << QPoint(0, 0);
    QTest::newRow("End") << QList<QKeyCombination>{Qt::Key_End} << QPoint(127, 0);
    QTest::newRow("Page Down") << QList<QKeyCombination>{Qt::Key_PageDown} << QPoint(0, 8);
    QTest::newRow("Ctrl+End") << QList<QKeyCombination>{lastDot} << QPoint(127, 63);
    QTest::newRow("Ctrl+End, Home") << QList<QKeyCombination>{lastDot, Qt::Key_Home} << QPoint(0, 63);
    QTest::newRow("Ctrl+End, Up, Left") << QList<QKeyCombination>{lastDot, Qt::Key_Up, Qt::Key_Left}
                                        << QPoint(126, 62);
    QTest::newRow("Ctrl+End, Page Up") << QList<QKeyCombination>{lastDot, Qt::Key_PageUp} << QPoint(127, 55);
    QTest::newRow("Ctrl+End, Ctrl+Home") << QList<QKeyCombination>{lastDot, QKeyCombination(Qt::CTRL, Qt::Key_Home)}
                                         << QPoint(0, 0);
}

void WindowTest::cursorKeys()
{
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(QPoint, dot);

    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->findChild<QWidget *>("Button1")->setFocus();
    // The release goes where the focus went, as the window system sends it.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_F6);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_F6);
    for (const QKeyCombination key : keys)
        QTest::keyClick(Image(), key.key(), key.keyboardModifiers());
    QCOMPARE(QPoint(Image()->Cursor().Column(), Image()->Cursor().Row()), dot);

    // The ring: the white lines around the dot, black, cut by the picture's
    // edge; all else as the picture shows it without the focus.
    QImage shown = Shown();
    // The dot's 3 by 3 square with one pixel more on each side. For dot (1, 0) that runs from (3,
    // -1) to (7, 3), so the top side falls outside the image.
    const QRect ring(4 * dot.x() - 1, 4 * dot.y() - 1, 5, 5);
    for (int y = ring.top(); y <= ring.bottom(); ++y) {
        for (int x = ring.left(); x <= ring.right(); ++x) {
            const bool onRing = x == ring.left() || x == ring.right() || y == ring.top() || y == ring.bottom();
            // Only the left and top sides can fall outside: for the last dot the ring ends at
            // (511, 255), still within the image because of the white margins.
            if (!onRing || x < 0 || y < 0)
                continue;
            QCOMPARE(ColorAt(shown, x, y), Rgb{0});
            // Painting the checked ring white again restores the plain picture in this copy, so
            // one comparison below proves that no other pixel changed.
            shown.setPixel(x, y, qRgb(255, 255, 255));
        }
    }
    const Cells cells = StartupCells();
    QCOMPARE(DifferenceFrom(shown, cells), QString());

    // The dot inspector's tip follows the cursor.
    const Rgb colour = cells[dot.x()][dot.y()];
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Column %1, row %2\n%3").arg(dot.x()).arg(dot.y()).arg(ColorWords(colour)));

    QTest::keyClick(Image(), Qt::Key_Escape);
    // Once the focus has left, the ring must be gone without a trace.
    QCOMPARE(DifferenceFrom(Shown(), cells), QString());
}

// The picture reports the cursor's cell as its focused child, but only while it has the focus
// itself.
void WindowTest::cursorCellHasTheFocus()
{
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(Image());
    QAccessibleTableInterface *table = picture->tableInterface();
    window->findChild<QWidget *>("Button1")->setFocus();
    QCOMPARE(picture->focusChild(), nullptr);
    QVERIFY(!table->cellAt(0, 0)->state().focused);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    QTest::keyClick(Image(), Qt::Key_Down);
    // Row 1, column 0: the cursor started on the first dot and moved down once.
    QAccessibleInterface *cursorCell = table->cellAt(1, 0);
    QCOMPARE(picture->focusChild(), cursorCell);
    QVERIFY(cursorCell->state().focusable);
    QVERIFY(cursorCell->state().focused);
    QVERIFY(!table->cellAt(0, 0)->state().focused);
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

    // Queued with no delay, so it runs once exec() below has started the loop. Ending the program
    // before that would have no loop to end. The captured locals are still alive, as exec()
    // returns within this function.
    QTimer::singleShot(0, window.get(), [&] {
        if (how == "Quit")
            Click("buQuit");
        else
            window->close();
    });
    // Should the loop not end, this ends it with a code the test rejects.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // 99 merely has to differ from the 0 that a normal end returns.
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(5000);
    QCOMPARE(QCoreApplication::exec(), 0);
}

// Supplies main() with an application object and runs the tests. The moc file is included because
// a class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
