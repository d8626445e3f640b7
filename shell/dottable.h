#pragma once

#include "dotcursor.h"
#include "dotsurface.h"

#include <optional>
#include <string>

// Whoever the picture tells what a screen reader should hear: each
// front-end's accessible object, which only puts it into its platform's
// terms. Nobody listens until a screen reader first asks for the picture.
class TDotTableListener
{
public:
    // The cursor's dot holds the focus now: it moved there, or the picture
    // took the focus with the cursor on it.
    virtual void CursorFocused(int cx, int cy) = 0;
    // Words to say at once, wherever the focus is.
    virtual void Announce(const std::string &words) = 0;
    // Any dot may show another colour.
    virtual void Recoloured() = 0;

protected:
    ~TDotTableListener() = default;
};

// Where MSAA's navigation goes from a cell.
enum class TCellStep { Next, Previous, Left, Right, Up, Down, FirstChild, LastChild };

// Everything a screen reader is told about the picture, the same on every
// platform: a table of 64 rows by 128 columns whose cells are its dots, each
// named by its colour and described by its place; the keyboard's cursor,
// whose cell holds the focus while the picture has it; what each key and
// each press says; where a point of the screen falls; how MSAA numbers and
// walks the cells. It reads the colours off the picture, so it follows
// every change without a copy.
class TDotTable
{
public:
    // A picture's dots; none until the front-end has made its picture.
    void SetPicture(const TDotSurface *shown) { picture = shown; }
    void SetListener(TDotTableListener *listening) { listener = listening; }

    static std::string Name();
    static std::string Description();

    // The dots whose corner lies on the picture: the whole matrix on the
    // layout's picture.
    int RowCount() const;
    int ColumnCount() const;
    bool Contains(int cx, int cy) const { return cx >= 0 && cy >= 0 && cx < ColumnCount() && cy < RowCount(); }

    TColor DotColor(int cx, int cy) const;
    std::string CellName(int cx, int cy) const;
    // Where a cell lies, as the grid numbers its columns and rows: from 0,
    // as the tip and every front-end say it, and as the gradient counts
    // (its red is twice the column). A screen reader's own position counts
    // from 1 ("column 127 of 128"): an ordinal among so many, said beside
    // it, not the dot's name.
    static std::string CellDescription(int cx, int cy);
    static std::string RowName(int cy);
    static std::string ColumnHeading(int cx);
    static std::string RowHeading(int cy);
    // The cursor's dot as one sentence, colour and place.
    std::string CursorSentence() const;

    const TDotCursor &Cursor() const { return cursor; }
    bool HasFocus() const { return focused; }
    bool IsCursorCell(int cx, int cy) const
    {
        return focused && cx == cursor.Column() && cy == cursor.Row();
    }

    // The picture took the focus or lost it; TellFocus() then gives it to
    // the cursor's cell, once the toolkit has told of the picture's own.
    void SetFocus(bool hasFocus)
    {
        focused = hasFocus;
        holding = untold = edgeSaidInHold = false;
    }
    void TellFocus();
    // A key of the cursor: the dot it reaches takes the focus; at an edge
    // the edge is said, with the dot again. Returns whether it moved.
    // A held key's repeats come faster than a screen reader speaks a dot:
    // Orca 43 fell seconds behind, then spent tens of thousands of calls
    // sorting its queue, and each dot it speaks costs it hundreds of calls
    // (it reads the whole row for braille). The repeats are told only where
    // they stop, at the key's release; an edge is said once a hold. (A
    // timer that waited for the repeats to stop told a dot at every stall
    // of a busy machine.)
    bool Key(TDotMove move, bool repeated = false);
    bool HoldsFocus() const { return holding; }
    // The key is up: the dot its repeats reached is told, if it was not.
    void KeyReleased();
    // A click: the cursor goes to that dot, which takes the focus once the
    // picture has it (at once if it had it already).
    void Click(int cx, int cy);
    // A press changed the colours; whatChanged lives as long as the program.
    void Changed(const char *whatChanged);
    // The words of the last press or key that was announced, if any.
    const std::string &LastAnnouncement() const { return announced; }

    // The dot under a point of the picture as the screen shows it (device
    // pixels from its top-left corner, the lattice at that scale): none on
    // the lines and margins. A click also takes the lines around a dot and
    // the margins nearest the lattice to that dot.
    std::optional<TDotSurface::TDot> DotAt(TDotSurface::TLatticeScale scale, int x, int y) const;
    std::optional<TDotSurface::TDot> DotNearest(TDotSurface::TLatticeScale scale, int x, int y) const;
    // The scale the screen shows the lattice at, where the front-end keeps
    // it here.
    void SetScale(TDotSurface::TLatticeScale shown) { shownScale = shown; }
    TDotSurface::TLatticeScale Scale() const { return shownScale; }

    // MSAA's child ids: the cells row by row from 1, the table itself 0.
    static constexpr long iSelfId = 0;
    static long ChildId(int cx, int cy) { return static_cast<long>(cy) * iColumnCount + cx + 1; }
    long ChildCount() const { return static_cast<long>(RowCount()) * ColumnCount(); }
    std::optional<TDotSurface::TDot> CellOfChild(long id) const;
    // The cell a step from a cell reaches, or none past the table's ends.
    std::optional<long> Step(long id, TCellStep step) const;

private:
    void Announce(std::string words);

    const TDotSurface *picture = nullptr;
    TDotTableListener *listener = nullptr;
    TDotCursor cursor;
    TDotSurface::TLatticeScale shownScale{TDotSurface::iDotPitch, TDotSurface::iDotSize};
    bool focused = false;
    // A held key's moves wait for its release; the last one is untold.
    bool holding = false;
    bool untold = false;
    bool edgeSaidInHold = false;
    std::string announced;
};

// What an edge or a corner is called when a key meets it.
std::string EdgeText(TDotMove move);
