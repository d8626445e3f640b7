#pragma once

#include "dotcursor.h"
#include "dotsurface.h"
#include "dottable.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

// Shows a picture it owns from its top-left corner, without stretching:
// pixel for pixel where the desktop does not scale, otherwise as the same
// lattice of dots drawn at the screen's own resolution. Painting only copies
// an image to the screen; whoever draws on the picture calls PictureChanged().
class TImage : public QWidget
{
    Q_OBJECT

public:
    explicit TImage(QWidget *parent = nullptr);

    // Replaces the picture by a white one of the given size.
    void NewPicture(int iWidth, int iHeight);
    bool HasPicture() const { return picture.has_value(); }
    // Device pixels per pixel of the picture as it is painted.
    qreal PaintedRatio() const;
    TDotSurface &Picture() { return *picture; }
    void PictureChanged();

    // Tells whoever listens what a change did to the picture, in words that
    // live as long as the program.
    void AnnounceChange(const char *whatChanged);
    // What a screen reader is told about the picture, and the keyboard's
    // cursor in it.
    TDotTable &Table() { return dotTable; }
    const TDotTable &Table() const { return dotTable; }

    // The keyboard's way into the picture, which is not in the Tab chain:
    // the pane key takes the focus from the button that has it, and gives it
    // back to that button.
    void TakeFocus();
    void GiveFocusBack();
    const TDotCursor &Cursor() const { return dotTable.Cursor(); }
    // A click on dot (cx, cy), by the mouse or by a screen reader's press
    // of a row: the keyboard goes there.
    void ClickDot(int cx, int cy);
    // The square dot (cx, cy) shows on the widget, at the screen's scale.
    QRect DotRect(int cx, int cy) const;
    // The widget's top-left corner on the screen, where the window is.
    QPoint ScreenOrigin() const;

protected:
    // Tooltips tell the column, row and colour of the dot under the mouse;
    // showing and moving to another screen may change the ratio of pixels.
    // Tab leaves the picture as the pane key does.
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void FollowDevicePixelRatio();
    // The picture redrawn at the screen's resolution, when it has changed.
    const QImage &ScaledPicture(qreal ratio);
    // Qt leaves a tooltip's appearance unannounced.
    void AnnounceToolTip();
    // The cursor's dot: its tip shown.
    void ShowCursorTip();
    void RedrawRing(const QRect &before);
    // The ring around the cursor's dot, in widget coordinates, and the
    // image that draws it at the screen's scale.
    QRect RingRect() const;
    const QImage &RingImage(qreal ratio);

    TDotTable dotTable;
    QPointer<QWidget> focusReturn;
    // The cursor key pressed last and not yet released.
    int heldKey = 0;
    QImage ring;

    std::optional<TDotSurface> picture;
    // Shares the picture's pixels, so nothing is converted or copied.
    QImage view;
    // The picture at the screen's scale, where that is not 1.
    QImage scaled;
    bool scaledIsCurrent = false;
};
