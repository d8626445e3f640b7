/*
 * Answers questions about the picture's dots and turns keys, clicks and recolourings into calls on
 * the listener. Cell queries check Contains first, which fails for every cell while there is no
 * picture, so colours are read only from dots that exist. Key, KeyReleased and SetFocus share the
 * hold flags: a first press is told at once, while repeats only mark the cursor's dot as untold
 * until the release or an edge. Spoken words pass through Announce, which keeps the last of them.
 */
#include "dottable.h"

#include "dotinspector.h"
#include "formlayout.h"

#include <algorithm>

namespace {

// The dots whose corner lies on a picture of that many pixels.
int DotsAlong(int iPixels, int iDots)
{
    // Rounds up, since a dot counts once its first pixel is there: 5 pixels hold the corners at 0
    // and 4, so 2 dots. The layout's width of 536 gives 134, cut to the matrix's 128.
    return std::clamp((iPixels + TDotSurface::iDotPitch - 1) / TDotSurface::iDotPitch, 0, iDots);
}

} // namespace

std::string EdgeText(TDotMove move)
{
    switch (move) {
    case TDotMove::Left:
    case TDotMove::RowStart: return "Left edge";
    case TDotMove::Right:
    case TDotMove::RowEnd: return "Right edge";
    case TDotMove::Up:
    case TDotMove::PageUp: return "Top edge";
    case TDotMove::Down:
    case TDotMove::PageDown: return "Bottom edge";
    case TDotMove::FirstDot: return "First dot";
    case TDotMove::LastDot: return "Last dot";
    }
    return {};
}

std::string TDotTable::Name()
{
    return imgImAccessibleName;
}

std::string TDotTable::Description()
{
    return imgImAccessibleDescription;
}

int TDotTable::RowCount() const
{
    return picture ? DotsAlong(picture->Height(), iRowCount) : 0;
}

int TDotTable::ColumnCount() const
{
    return picture ? DotsAlong(picture->Width(), iColumnCount) : 0;
}

TColor TDotTable::DotColor(int cx, int cy) const
{
    // Reads the dot's top-left pixel with no check of its own: the caller must have a picture and
    // a cell that Contains accepts.
    return picture->Pixel(cx * TDotSurface::iDotPitch, cy * TDotSurface::iDotPitch);
}

std::string TDotTable::CellName(int cx, int cy) const
{
    return Contains(cx, cy) ? DotColorText(DotColor(cx, cy)) : std::string();
}

std::string TDotTable::CellDescription(int cx, int cy)
{
    return DotPlaceText(cx, cy);
}

std::string TDotTable::RowName(int cy)
{
    return DotRowText(cy, 0, BARRX);
}

std::string TDotTable::ColumnHeading(int cx)
{
    return ColumnText(cx);
}

std::string TDotTable::RowHeading(int cy)
{
    return RowText(cy);
}

std::string TDotTable::CursorSentence() const
{
    const int cx = cursor.Column();
    const int cy = cursor.Row();
    return Contains(cx, cy) ? DotCursorText(cx, cy, DotColor(cx, cy)) : std::string();
}

void TDotTable::TellFocus()
{
    if (focused && listener && Contains(cursor.Column(), cursor.Row()))
        listener->CursorFocused(cursor.Column(), cursor.Row());
}

bool TDotTable::Key(TDotMove move, bool repeated)
{
    if (!picture)
        return false;
    // The cursor moves even without focus or listener, so a later TellFocus starts from the right
    // dot.
    const bool moved = cursor.Move(move);
    if (!focused || !listener)
        return moved;
    // A repeat that moves says nothing. The first one stopped at an edge tells the dot if that is
    // still owed, then the edge; later ones in the same hold stay silent.
    if (repeated) {
        holding = true;
        if (moved) {
            untold = true;
        } else if (!edgeSaidInHold) {
            edgeSaidInHold = true;
            // The focus reaches the last dot first, which says the dot.
            if (untold) {
                untold = false;
                listener->CursorFocused(cursor.Column(), cursor.Row());
                Announce(EdgeText(move));
            } else {
                Announce(EdgeText(move) + ". " + CursorSentence());
            }
        }
        return moved;
    }
    // A fresh press drops whatever an earlier hold still owed, because this press tells the
    // cursor's present dot itself.
    holding = untold = false;
    // Its repeats say the edge no more.
    edgeSaidInHold = !moved;
    // A key that goes nowhere is heard too, or an edge could not be told
    // from a lost key.
    if (moved)
        listener->CursorFocused(cursor.Column(), cursor.Row());
    else
        Announce(EdgeText(move) + ". " + CursorSentence());
    return moved;
}

void TDotTable::KeyReleased()
{
    // Must come before the flags are cleared. After a single press nothing is untold, so the
    // release is silent.
    if (untold && focused && listener)
        listener->CursorFocused(cursor.Column(), cursor.Row());
    holding = untold = edgeSaidInHold = false;
}

void TDotTable::Click(int cx, int cy)
{
    if (!Contains(cx, cy))
        return;
    // A click on the cursor's own dot tells nothing, as the focus has not moved.
    const bool moved = cursor.MoveTo(cx, cy);
    if (moved && focused && listener)
        listener->CursorFocused(cx, cy);
}

void TDotTable::Changed(const char *whatChanged)
{
    if (!listener)
        return;
    // The listener learns that colours changed before it gets the words that mention the new one.
    listener->Recoloured();
    // What a sighted user sees change: the press's words, and with the
    // keyboard in the picture, the new colour of the cursor's dot.
    std::string words = whatChanged;
    if (focused && picture)
        words += ". " + CursorSentence();
    Announce(std::move(words));
}

void TDotTable::Announce(std::string words)
{
    // Callers make sure there is a listener before coming here; the words are kept so that
    // LastAnnouncement can return them afterwards.
    announced = std::move(words);
    listener->Announce(announced);
}

std::optional<TDotSurface::TDot> TDotTable::DotAt(TDotSurface::TLatticeScale scale, int x, int y) const
{
    const auto dot = TDotSurface::DotAt(scale, x, y);
    if (!dot || !Contains(dot->cx, dot->cy))
        return std::nullopt;
    return dot;
}

std::optional<TDotSurface::TDot> TDotTable::DotNearest(TDotSurface::TLatticeScale scale, int x, int y) const
{
    // Negative points must go before the division, which truncates towards zero: -1 / 4 would be 0
    // and pass for the first dot.
    if (x < 0 || y < 0 || RowCount() == 0 || ColumnCount() == 0)
        return std::nullopt;
    // A line belongs to the dot left of it and above it; the margins
    // beyond the lattice, a pitch wide, to the last dots.
    const int cx = x / scale.iPitch;
    const int cy = y / scale.iPitch;
    // Equality is let through for the one pitch of margin: at pitch 4 with 128 columns, x 512 to
    // 515 goes to column 127 and x 516 to none.
    if (cx > ColumnCount() || cy > RowCount())
        return std::nullopt;
    return TDotSurface::TDot{std::min(cx, ColumnCount() - 1), std::min(cy, RowCount() - 1)};
}

std::optional<TDotSurface::TDot> TDotTable::CellOfChild(long id) const
{
    if (id < 1 || id > ChildCount())
        return std::nullopt;
    // Undoes ChildId: id 130 is index 129, which is column 1 of row 1 with 128 columns.
    const long index = id - 1;
    const TDotSurface::TDot cell{static_cast<int>(index % iColumnCount), static_cast<int>(index / iColumnCount)};
    if (!Contains(cell.cx, cell.cy))
        return std::nullopt;
    return cell;
}

std::optional<long> TDotTable::Step(long id, TCellStep step) const
{
    const long count = ChildCount();
    // The table itself has only children to step to; its first and last exist only if the picture
    // has dots.
    if (id == iSelfId) {
        if (count == 0)
            return std::nullopt;
        if (step == TCellStep::FirstChild)
            return 1;
        if (step == TCellStep::LastChild)
            return count;
        return std::nullopt;
    }
    const auto cell = CellOfChild(id);
    if (!cell)
        return std::nullopt;
    int cx = cell->cx;
    int cy = cell->cy;
    switch (step) {
    // Next and Previous follow the ids and so run on across row ends: with 128 columns, 128 leads
    // to 129, the first cell of row 1.
    case TCellStep::Next: return id < count ? std::optional<long>(id + 1) : std::nullopt;
    case TCellStep::Previous: return id > 1 ? std::optional<long>(id - 1) : std::nullopt;
    case TCellStep::Left: --cx; break;
    case TCellStep::Right: ++cx; break;
    case TCellStep::Up: --cy; break;
    case TCellStep::Down: ++cy; break;
    case TCellStep::FirstChild:
    case TCellStep::LastChild: return std::nullopt;
    }
    // Left and Right stop at the row's ends. Without this check, column -1 would give the id of
    // the last cell in the row above.
    if (!Contains(cx, cy))
        return std::nullopt;
    return ChildId(cx, cy);
}
