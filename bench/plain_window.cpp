// The plainest Qt window showing the start-up picture: the same size, place
// and buttons, the dots drawn with one fillRect each straight from the grid,
// no image kept, no form. The start-up benchmark measures KVR305 against it.

#include "cellgrid.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

namespace {

class PlainWindow : public QWidget
{
public:
    PlainWindow()
    {
        grid.StartupFill();
        setWindowTitle(QStringLiteral("plain"));
        resize(616, 388);
        move(426, 166);
        for (auto [caption, left] : {std::pair{"Button1", 16}, {"Quit", 413}, {"Button2", 103}})
            (new QPushButton(QString::fromLatin1(caption), this))->setGeometry(left, 312, 75, 25);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(16, 16, 536, 280, Qt::white);
        for (int cx = 0; cx <= BARRX; ++cx) {
            for (int cy = 0; cy <= BARRY; ++cy) {
                std::uint8_t red = 0, green = 0, blue = 0;
                RedGreenBlue(grid.CellColor(cx, cy), red, green, blue);
                painter.fillRect(16 + 4 * cx, 16 + 4 * cy, 3, 3, QColor(red, green, blue));
            }
        }
    }

private:
    TCellGrid grid;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    PlainWindow window;
    window.show();
    return application.exec();
}
