#pragma once

// Qt's Wayland client can hang for good while it stops its event threads as
// the application object goes: one of them waits in wl_display_read_events
// for a read that nobody makes any more (seen with Qt 6.4 on a busy machine:
// a quit in some tens). The window has gone by then, so the program would linger
// unseen, and a shell that started it would wait. On Wayland the program
// therefore ends here, with STATUS, once its own objects are gone, and leaves
// the connection to close with the process: the compositor frees whatever
// was the program's. On any other platform this returns, and the program
// ends as usual.
void EndBeforePlatformTeardown(int status);
