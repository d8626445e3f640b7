#pragma once

#include "dotsurface.h"

#include <QImage>
#include <QWidget>

#include <optional>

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

    // Tells assistive technology what a change did to the picture, in words
    // marked with QT_TRANSLATE_NOOP("TImage", ...): the picture's
    // description from now on. Translated when read, so that a press costs
    // no string.
    void AnnounceChange(const char *whatChanged);
    QString ChangeDescription() const;

protected:
    // Tooltips tell the column, row and colour of the dot under the mouse;
    // showing and moving to another screen may change the ratio of pixels.
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void FollowDevicePixelRatio();
    // The picture redrawn at the screen's resolution, when it has changed.
    const QImage &ScaledPicture(qreal ratio);
    // Qt leaves a tooltip's appearance unannounced.
    void AnnounceToolTip();

    std::optional<TDotSurface> picture;
    // Shares the picture's pixels, so nothing is converted or copied.
    QImage view;
    // The picture at the screen's scale, where that is not 1.
    QImage scaled;
    bool scaledIsCurrent = false;
    const char *lastChange = nullptr;
};
