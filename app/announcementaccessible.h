#pragma once

#include <QAccessible>
#include <QString>

// Where the toolkit has no announcement of its own (before Qt 6.8): a
// notification beside the picture that shows the last announcement's words.
// Screen readers speak a notification as it appears, wherever the focus is.
class TAnnouncementAccessible : public QAccessibleInterface
{
public:
    explicit TAnnouncementAccessible(QAccessibleInterface *parent);

    void SetWords(const QString &words) { announced = words; }

    bool isValid() const override;
    QObject *object() const override;
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString &text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;

private:
    QAccessibleInterface *parentInterface;
    QString announced;
};
