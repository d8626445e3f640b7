#pragma once

#include <QString>

// Qt takes whatever number QT_SCALE_FACTOR holds: at zero or below, or at
// no number at all, it never gets a window on the screen; at a thousand it
// asks for a window and a backing store larger than any X server gives. A
// scale the program cannot honour ends it with one line instead. Each check
// gives that line's reason, or an empty string.

// Before the application object, which already works at that scale.
QString ScaleFactorProblem();
// With the screens known: a window larger than every one of them.
QString WindowSizeProblem();
