/*
 * Presents the last announced words as a read-only notification without children, which the
 * picture's table creates, registers with Qt and deletes in its own destructor. For each
 * announcement the table first stores the words with SetWords and then sends a name change and a
 * show event, so a client that asks for the name on either event gets the new words.
 */
#include "announcementaccessible.h"

TAnnouncementAccessible::TAnnouncementAccessible(QAccessibleInterface *parent)
    : parentInterface(parent)
{
}

bool TAnnouncementAccessible::isValid() const
{
    return parentInterface->isValid();
}

QObject *TAnnouncementAccessible::object() const
{
    return nullptr;
}

QWindow *TAnnouncementAccessible::window() const
{
    return parentInterface->window();
}

QAccessibleInterface *TAnnouncementAccessible::parent() const
{
    return parentInterface;
}

QAccessibleInterface *TAnnouncementAccessible::child(int) const
{
    return nullptr;
}

int TAnnouncementAccessible::childCount() const
{
    return 0;
}

int TAnnouncementAccessible::indexOfChild(const QAccessibleInterface *) const
{
    return -1;
}

QAccessibleInterface *TAnnouncementAccessible::childAt(int, int) const
{
    return nullptr;
}

QString TAnnouncementAccessible::text(QAccessible::Text t) const
{
    return t == QAccessible::Name ? announced : QString();
}

// Clients cannot change the words; they come in through SetWords alone.
void TAnnouncementAccessible::setText(QAccessible::Text, const QString &)
{
}

QRect TAnnouncementAccessible::rect() const
{
    // Nothing of its own on the screen, so that a review of the screen
    // passes it by.
    return {};
}

QAccessible::Role TAnnouncementAccessible::role() const
{
    return QAccessible::Notification;
}

QAccessible::State TAnnouncementAccessible::state() const
{
    QAccessible::State state;
    state.readOnly = true;
    // Shown only once something has been announced.
    state.invisible = announced.isEmpty();
    return state;
}
