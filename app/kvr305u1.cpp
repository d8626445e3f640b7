#include "kvr305u1.h"

#include "accessiblefactory.h"
#include "appicon.h"
#include "dotinspector.h"
#include "formlayout.h"
#include "screenplace.h"
#include "ui_kvr305f1.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>

#include <cmath>
#include <cstdint>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

TKVR305f1::TKVR305f1(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TKVR305f1>())
{
    InstallAccessibleFactory();
    ui->setupUi(this);
    ui->Button1->setAccessibleDescription(QString::fromUtf8(Button1AccessibleDescription));
    // setupUi sizes a top-level form but leaves its place on the screen to
    // the caller.
    PlaceOnScreen();
    setWindowIcon(AppIcon());

    connect(ui->buQuit, &QPushButton::clicked, this, &TKVR305f1::buQuitClick);
    connect(ui->Button1, &QPushButton::clicked, this, &TKVR305f1::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TKVR305f1::Button2Click);
    // The desktop's own key for quitting (Ctrl+Q here) does what Quit does.
    const auto *quitShortcut = new QShortcut(QKeySequence::Quit, this);
    connect(quitShortcut, &QShortcut::activated, this, &TKVR305f1::buQuitClick);
    // The desktop's pane key (F6, and Shift+F6 the other way; with two panes
    // both go to the other one) takes the keyboard into the picture and out.
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_F6), QKeyCombination(Qt::SHIFT, Qt::Key_F6)}) {
        const auto *paneShortcut = new QShortcut(QKeySequence(key), this);
        connect(paneShortcut, &QShortcut::activated, this, &TKVR305f1::FormPaneKey);
    }

    FormCreate();
}

TKVR305f1::~TKVR305f1() = default;

void TKVR305f1::showEvent(QShowEvent *event)
{
    // Restoring from the taskbar shows the window again from its own
    // backing store; only the program's own show draws.
    if (!event->spontaneous()) {
        PlaceOnX11Screen();
        FormShow();
    }
    QWidget::showEvent(event);
}

void TKVR305f1::PlaceOnScreen()
{
    // The layout's corner is in the screen's own pixels, as the Windows
    // program keeps it at every scale; Qt places windows in its scaled
    // pixels, whole ones, which come as near as they can.
    const qreal ratio = screen()->devicePixelRatio();
    // The program refuses such a scale before it makes the window; the
    // window alone leaves its place to Qt then.
    if (!std::isfinite(ratio) || ratio <= 0)
        return;
    const QRect work = screen()->availableGeometry();
    const TPoint corner = FittedCorner({qRound(KVR305f1Place.iLeft / ratio), qRound(KVR305f1Place.iTop / ratio)},
                                       width(), height(), {work.x(), work.y(), work.width(), work.height()});
    move(corner.iX, corner.iY);
}

void TKVR305f1::PlaceOnX11Screen()
{
#if QT_CONFIG(xcb)
    // On X the exact corner can be asked for: the window exists by now and
    // is not yet mapped. Qt learns the place from the X server, as it would
    // from a window manager. (Qt's offscreen platform also answers as X,
    // with windows of its own.)
    const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || QGuiApplication::platformName() != QLatin1String("xcb") || !isWindow())
        return;
    // The window grows with the scale from a corner that does not move: at
    // 2 it would reach past a screen narrower than 1658 pixels. Qt keeps a
    // screen's own corner in device pixels and scales what lies inside it.
    const qreal ratio = screen()->devicePixelRatio();
    const QRect area = screen()->geometry();
    const QRect work = screen()->availableGeometry();
    const TPlace deviceWork{area.x() + qRound((work.x() - area.x()) * ratio),
                            area.y() + qRound((work.y() - area.y()) * ratio), qRound(work.width() * ratio),
                            qRound(work.height() * ratio)};
    const TPoint fitted = FittedCorner({KVR305f1Place.iLeft, KVR305f1Place.iTop}, qRound(width() * ratio),
                                       qRound(height() * ratio), deviceWork);
    // X takes a signed place in the unsigned field.
    const std::uint32_t corner[] = {static_cast<std::uint32_t>(fitted.iX), static_cast<std::uint32_t>(fitted.iY)};
    xcb_configure_window(x11->connection(), static_cast<xcb_window_t>(winId()),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, corner);
#endif
}

void TKVR305f1::FormCreate()
{
    clCellColor.StartupFill();
    const int iImWidth = ui->imgIm->width();
    const int iImHeight = ui->imgIm->height();
    ui->imgIm->NewPicture(iImWidth, iImHeight);
    // After the start-up fill, so that the first picture is always the same.
    clCellColor.Randomize();
}

void TKVR305f1::FormShow()
{
    DrawAll();
}

void TKVR305f1::Button1Click()
{
    clCellColor.GradientFill();
    DrawAll();
    ui->imgIm->AnnounceChange(GRADIENT_FILL_TEXT);
}

void TKVR305f1::Button2Click()
{
    clCellColor.RedStep();
    DrawAll();
    ui->imgIm->AnnounceChange(RED_STEP_TEXT);
}

void TKVR305f1::FormPaneKey()
{
    if (ui->imgIm->hasFocus())
        ui->imgIm->GiveFocusBack();
    else
        ui->imgIm->TakeFocus();
}

void TKVR305f1::buQuitClick()
{
    QApplication::quit();
}

void TKVR305f1::DrawAll()
{
    ui->imgIm->Picture().DrawAll(clCellColor.Colors());
    // The screen follows once the handler has returned to the event loop.
    ui->imgIm->PictureChanged();
}
