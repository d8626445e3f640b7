#include "dottable.h"

#include "reference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What a front-end's accessible object is told, in order.
class TRecorder final : public TDotTableListener
{
public:
    void CursorFocused(int cx, int cy) override
    {
        heard.push_back("focus " + std::to_string(cx) + "," + std::to_string(cy));
    }
    void Announce(const std::string &words) override { heard.push_back("say " + words); }
    void Recoloured() override { heard.push_back("recoloured"); }

    std::vector<std::string> heard;
};

// The start-up picture on the layout's 536 × 280 surface, as the programs
// draw it, read through the model; its words against the reference's.
class DotTableTest : public testing::Test
{
protected:
    DotTableTest()
        : surface(reference::pictureWidth, reference::pictureHeight)
    {
        TCellGrid grid;
        grid.StartupFill();
        surface.DrawAll(grid.Colors());
        table.SetPicture(&surface);
        table.SetListener(&recorder);
    }

    static std::string Colour(reference::Rgb rgb)
    {
        return "Red " + std::to_string(reference::RedOf(rgb)) + ", green " + std::to_string(reference::GreenOf(rgb))
               + ", blue " + std::to_string(reference::BlueOf(rgb));
    }

    void Focus()
    {
        table.SetFocus(true);
        table.TellFocus();
    }

    TDotSurface surface;
    TDotTable table;
    TRecorder recorder;
    const reference::Cells cells = reference::StartupCells();
};

TEST_F(DotTableTest, IsATableOfTheDotsNamedByColourAndDescribedByPlace)
{
    EXPECT_EQ(TDotTable::Name(), "Dot-matrix display");
    EXPECT_EQ(TDotTable::Description(), "A 128 \u00d7 64 colour dot-matrix display");
    EXPECT_EQ(table.RowCount(), 64);
    EXPECT_EQ(table.ColumnCount(), 128);
    for (const auto &[cx, cy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {127, 0}, {0, 63}, {127, 63}, {64, 31}}) {
        EXPECT_EQ(table.CellName(cx, cy), Colour(cells[static_cast<std::size_t>(cx)][static_cast<std::size_t>(cy)]))
            << cx << ", " << cy;
        EXPECT_EQ(TDotTable::CellDescription(cx, cy), "Column " + std::to_string(cx) + ", row " + std::to_string(cy));
    }
    EXPECT_EQ(table.CellName(128, 0), "");
    EXPECT_EQ(table.CellName(0, 64), "");
    EXPECT_EQ(TDotTable::RowName(5), "Row 5, columns 0 to 127");
    EXPECT_EQ(TDotTable::ColumnHeading(3), "Column 3");
    EXPECT_EQ(TDotTable::RowHeading(7), "Row 7");

    // Without a picture there is nothing to read.
    TDotTable empty;
    EXPECT_EQ(empty.RowCount(), 0);
    EXPECT_EQ(empty.ChildCount(), 0);
    EXPECT_FALSE(empty.Contains(0, 0));
}

TEST_F(DotTableTest, TheCursorsCellTakesTheFocusOnlyOnceThePictureHasIt)
{
    EXPECT_TRUE(table.Key(TDotMove::Right));
    // Moved, but heard of only with the focus: without it nothing is said.
    EXPECT_TRUE(recorder.heard.empty());
    table.SetFocus(true);
    EXPECT_TRUE(recorder.heard.empty()) << "the toolkit tells of the picture first";
    table.TellFocus();
    EXPECT_TRUE(table.IsCursorCell(1, 0));
    EXPECT_FALSE(table.IsCursorCell(0, 0));
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"focus 1,0"});
    table.SetFocus(false);
    EXPECT_FALSE(table.IsCursorCell(1, 0));
    table.TellFocus();
    EXPECT_EQ(recorder.heard.size(), 1u);
}

// Every key moves the focus to the dot it reaches; a key that reaches no
// other dot says which edge stopped it, and the dot again.
TEST_F(DotTableTest, EachKeySaysTheDotItReachesOrTheEdge)
{
    struct Case {
        TDotMove move;
        const char *heard;
    };
    const std::string corner = ". " + Colour(cells[0][0]) + ", column 0, row 0";
    const std::string last = ". " + Colour(cells[127][63]) + ", column 127, row 63";
    Focus();
    recorder.heard.clear();
    for (const Case &c : {Case{TDotMove::Left, "say Left edge"}, Case{TDotMove::Up, "say Top edge"},
                          Case{TDotMove::RowStart, "say Left edge"}, Case{TDotMove::PageUp, "say Top edge"},
                          Case{TDotMove::FirstDot, "say First dot"}}) {
        EXPECT_FALSE(table.Key(c.move));
        EXPECT_EQ(recorder.heard.back(), c.heard + corner);
    }
    for (const Case &c : {Case{TDotMove::Right, "focus 1,0"}, Case{TDotMove::Down, "focus 1,1"},
                          Case{TDotMove::PageDown, "focus 1,9"}, Case{TDotMove::RowEnd, "focus 127,9"},
                          Case{TDotMove::LastDot, "focus 127,63"}}) {
        EXPECT_TRUE(table.Key(c.move));
        EXPECT_EQ(recorder.heard.back(), c.heard);
    }
    for (const Case &c : {Case{TDotMove::Right, "say Right edge"}, Case{TDotMove::Down, "say Bottom edge"},
                          Case{TDotMove::PageDown, "say Bottom edge"}, Case{TDotMove::RowEnd, "say Right edge"},
                          Case{TDotMove::LastDot, "say Last dot"}}) {
        EXPECT_FALSE(table.Key(c.move));
        EXPECT_EQ(recorder.heard.back(), c.heard + last);
    }
    EXPECT_EQ(table.LastAnnouncement(), "Last dot" + last);
}

// A held key: its press is heard at once, its repeats only where they stop,
// at its release; an edge once a hold; a press after it at once again.
TEST_F(DotTableTest, AHeldKeyIsHeardWhereItStops)
{
    struct Step {
        const char *what;  // "R" Right, "r" its repeat, "up" its release
        std::vector<std::string> heard;
    };
    const std::vector<Step> steps = {
        {"R", {"focus 1,0"}},
        {"r", {}},
        {"r", {}},
        {"r", {}},
        {"up", {"focus 4,0"}},
        {"up", {}},
        {"R", {"focus 5,0"}},
        {"up", {}},
        {"R", {"focus 6,0"}},
        {"r", {}},
        {"R", {"focus 8,0"}},
        {"up", {}},
    };
    Focus();
    for (const Step &step : steps) {
        recorder.heard.clear();
        const std::string what = step.what;
        if (what == "up")
            table.KeyReleased();
        else
            table.Key(TDotMove::Right, what == "r");
        EXPECT_EQ(recorder.heard, step.heard) << what << " at column " << table.Cursor().Column();
        EXPECT_EQ(table.HoldsFocus(), what == "r") << what;
    }

    // Held into the right edge: the last dot reached, then the edge, once
    // however long the key stays down.
    const std::string edge = "say Right edge";
    const std::string last = Colour(cells[127][0]) + ", column 127, row 0";
    recorder.heard.clear();
    for (int column = table.Cursor().Column(); column < 127; ++column)
        table.Key(TDotMove::Right, true);
    EXPECT_TRUE(recorder.heard.empty());
    for (const auto &expected : {std::vector<std::string>{"focus 127,0", edge}, std::vector<std::string>{},
                                 std::vector<std::string>{}}) {
        recorder.heard.clear();
        table.Key(TDotMove::Right, true);
        EXPECT_EQ(recorder.heard, expected);
    }
    recorder.heard.clear();
    table.KeyReleased();
    EXPECT_TRUE(recorder.heard.empty());
    // Pressed again and held against it: the edge and the dot, once.
    for (const auto &[repeated, expected] : {std::pair{false, std::vector<std::string>{edge + ". " + last}},
                                             std::pair{true, std::vector<std::string>{}},
                                             std::pair{true, std::vector<std::string>{}}}) {
        recorder.heard.clear();
        table.Key(TDotMove::Right, repeated);
        EXPECT_EQ(recorder.heard, expected) << repeated;
    }
    // Leaving the picture ends the hold, and its release tells nothing.
    recorder.heard.clear();
    table.Key(TDotMove::Left, true);
    table.SetFocus(false);
    EXPECT_FALSE(table.HoldsFocus());
    table.KeyReleased();
    EXPECT_TRUE(recorder.heard.empty());
}

TEST_F(DotTableTest, APressSaysWhatChangedAndWithTheFocusTheCursorsNewColour)
{
    TCellGrid grid;
    grid.StartupFill();
    grid.RedStep();
    surface.DrawAll(grid.Colors());
    table.Changed("Red raised by 5");
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{"recoloured", "say Red raised by 5"}));

    Focus();
    table.Key(TDotMove::Down);
    recorder.heard.clear();
    table.Changed("Red raised by 5");
    const reference::Rgb stepped = reference::RedStepped(cells[0][1]);
    EXPECT_EQ(recorder.heard.back(), "say Red raised by 5. " + Colour(stepped) + ", column 0, row 1");
    // Nothing said twice, and the description keeps the size.
    EXPECT_EQ(recorder.heard.size(), 2u);
    EXPECT_EQ(TDotTable::Description(), "A 128 \u00d7 64 colour dot-matrix display");
}

TEST_F(DotTableTest, AClickTakesTheCursorToTheDotAndItsCellTheFocus)
{
    table.Click(5, 7);
    EXPECT_EQ(table.Cursor().Column(), 5);
    EXPECT_EQ(table.Cursor().Row(), 7);
    EXPECT_TRUE(recorder.heard.empty()) << "the focus comes when the picture takes it";
    Focus();
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"focus 5,7"});
    table.Click(6, 7);
    EXPECT_EQ(recorder.heard.back(), "focus 6,7");
    table.Click(128, 7);
    EXPECT_EQ(table.Cursor().Column(), 6);
}

// A point of the picture at the screen's scale: on a dot its cell, on a
// line none; for a click, the dot a line or margin lies by.
TEST_F(DotTableTest, PointsFindTheirDots)
{
    struct Case {
        TDotSurface::TLatticeScale scale;
        int x;
        int y;
        int cx; // -1: none
        int cy;
        int nearCx;
        int nearCy;
    };
    const TDotSurface::TLatticeScale normal{4, 3};
    const TDotSurface::TLatticeScale doubled{8, 6};
    for (const Case &c : {Case{normal, 0, 0, 0, 0, 0, 0}, Case{normal, 2, 2, 0, 0, 0, 0},
                          Case{normal, 3, 0, -1, -1, 0, 0}, Case{normal, 5, 9, 1, 2, 1, 2},
                          Case{normal, 510, 254, 127, 63, 127, 63}, Case{normal, 511, 255, -1, -1, 127, 63},
                          Case{normal, 535, 279, -1, -1, -1, -1}, Case{normal, 255, 1, -1, -1, 63, 0},
                          Case{doubled, 13, 13, 1, 1, 1, 1}, Case{doubled, 6, 6, -1, -1, 0, 0},
                          Case{normal, -1, 0, -1, -1, -1, -1}}) {
        const auto dot = table.DotAt(c.scale, c.x, c.y);
        const auto near = table.DotNearest(c.scale, c.x, c.y);
        EXPECT_EQ(dot ? dot->cx : -1, c.cx) << c.x << ", " << c.y;
        EXPECT_EQ(dot ? dot->cy : -1, c.cy) << c.x << ", " << c.y;
        EXPECT_EQ(near ? near->cx : -1, c.nearCx) << c.x << ", " << c.y;
        EXPECT_EQ(near ? near->cy : -1, c.nearCy) << c.x << ", " << c.y;
    }
}

// MSAA's numbering: the cells row by row from 1, and its walks stop at
// the table's edges.
TEST_F(DotTableTest, ChildIdsNumberTheCellsRowByRowAndStepsStopAtTheEdges)
{
    EXPECT_EQ(table.ChildCount(), 8192);
    EXPECT_EQ(TDotTable::ChildId(0, 0), 1);
    EXPECT_EQ(TDotTable::ChildId(127, 0), 128);
    EXPECT_EQ(TDotTable::ChildId(0, 1), 129);
    EXPECT_EQ(TDotTable::ChildId(127, 63), 8192);
    for (const long id : {1L, 128L, 129L, 4000L, 8192L}) {
        const auto cell = table.CellOfChild(id);
        ASSERT_TRUE(cell);
        EXPECT_EQ(TDotTable::ChildId(cell->cx, cell->cy), id);
    }
    EXPECT_FALSE(table.CellOfChild(0));
    EXPECT_FALSE(table.CellOfChild(8193));
    EXPECT_FALSE(table.CellOfChild(-1));

    struct Case {
        long from;
        TCellStep step;
        long to; // -1: nowhere
    };
    for (const Case &c : {Case{0, TCellStep::FirstChild, 1}, Case{0, TCellStep::LastChild, 8192},
                          Case{0, TCellStep::Next, -1}, Case{1, TCellStep::Next, 2}, Case{1, TCellStep::Previous, -1},
                          Case{128, TCellStep::Next, 129}, Case{1, TCellStep::Right, 2}, Case{1, TCellStep::Down, 129},
                          Case{1, TCellStep::Left, -1}, Case{1, TCellStep::Up, -1}, Case{128, TCellStep::Right, -1},
                          Case{8192, TCellStep::Down, -1}, Case{8192, TCellStep::Next, -1},
                          Case{8192, TCellStep::Up, 8064}, Case{5, TCellStep::FirstChild, -1},
                          Case{8193, TCellStep::Next, -1}}) {
        const auto reached = table.Step(c.from, c.step);
        EXPECT_EQ(reached ? *reached : -1, c.to) << "from " << c.from << " step " << static_cast<int>(c.step);
    }
}

} // namespace
