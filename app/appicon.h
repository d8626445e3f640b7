#pragma once

class QIcon;
class QImage;

// The application's icon: a few coloured dots on a white lattice, at every
// size the desktops ask for (as files, for launchers and file managers).
inline constexpr int appIconSizes[] = {16, 32, 48, 64, 128, 256};

// Any multiple of four pixels.
QImage AppIconImage(int size);

// The window's own icon, for its title bar and the window switcher: the
// sizes up to 64, drawn; launchers take the installed files. Read from the
// files, all six sizes cost a start-up about 5 ms: Qt loads its image
// plugins and decodes them before the first frame, and sends every size to
// the X server when the window is shown. These four, drawn, cost a fraction
// of a millisecond.
QIcon AppIcon();
