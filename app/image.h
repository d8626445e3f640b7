#pragma once

#include "dotsurface.h"

#include <QImage>
#include <QWidget>

#include <optional>

// Shows a picture it owns at 1:1 from its top-left corner. Painting only
// copies the picture to the screen; whoever draws on it calls update().
class TImage : public QWidget
{
    Q_OBJECT

public:
    explicit TImage(QWidget *parent = nullptr);

    // Replaces the picture by a white one of the given size.
    void NewPicture(int iWidth, int iHeight);
    TDotSurface &Picture() { return *picture; }

protected:
    // Tooltips tell the column, row and colour of the dot under the mouse.
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<TDotSurface> picture;
    // Shares the picture's pixels, so nothing is converted or copied.
    QImage view;
};
