#pragma once

// The main window's layout as every front-end builds it: places and sizes in
// pixels, the window's on the screen (width and height being its client
// area's), the controls' in the client area; the controls in tab order
// Button1, buQuit, Button2.
struct TPlace {
    int iLeft;
    int iTop;
    int iWidth;
    int iHeight;
};

inline constexpr TPlace KVR305f1Place{426, 166, 616, 388};
inline constexpr TPlace imgImPlace{16, 16, 536, 280};
inline constexpr TPlace Button1Place{16, 312, 75, 25};
inline constexpr TPlace buQuitPlace{413, 312, 75, 25};
inline constexpr TPlace Button2Place{103, 312, 75, 25};

inline constexpr char KVR305f1Caption[] = "KVR305f1";
inline constexpr char Button1Caption[] = "Button1";
inline constexpr char buQuitCaption[] = "Quit";
inline constexpr char Button2Caption[] = "Button2";
// What assistive technology says of Button1, where the window opens and where
// F6 comes back to: the one way to the dots, which Tab passes by. (Orca 48
// speaks a window's description in braille only, a focused control's in
// speech too.)
inline constexpr char Button1AccessibleDescription[] = "F6 takes the keyboard to the dots and back";
// What assistive technology calls the picture.
inline constexpr char imgImAccessibleName[] = "Dot-matrix display";
// And how it describes the picture until a press changes it (UTF-8).
inline constexpr char imgImAccessibleDescription[] = "A 128 \u00d7 64 colour dot-matrix display";
