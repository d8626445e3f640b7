#pragma once

#include <QObject>

// On X, Qt takes a key's release that is followed by a press of the same
// key with the same time stamp for a held key's repeat, and a button then
// counts one press where Space was typed several times within one of the
// X server's milliseconds. Once the server is asked to send a held key's
// repeats as presses alone (XKB's detectable auto-repeat), no release comes
// between repeats, and whatever Qt still marks as a repeat was typed: this
// filter hands such key events on as the typed keys they are.
class TTypedKeys : public QObject
{
    Q_OBJECT

public:
    // Installs the filter on the application where the X server takes the
    // request; elsewhere (Wayland, offscreen) leaves Qt's keys as they are.
    static void Install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
