// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace parlo {

// The first user-perceived character of `name`, upper-cased; "?" when empty.
QString avatarInitial(const QString &name);

// The palette colour chosen by the sum of the name's UTF-16 code units.
QColor avatarColor(const QString &name);

// What an initial avatar shows for a name, a size and an optional presence.
class AvatarFace : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    // A boolean, or absent (undefined) for no presence dot.
    Q_PROPERTY(QVariant online READ online WRITE setOnline NOTIFY onlineChanged)
    Q_PROPERTY(QString initial READ initial NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color NOTIFY nameChanged)
    Q_PROPERTY(bool hasDot READ hasDot NOTIFY onlineChanged)
    Q_PROPERTY(QColor dotColor READ dotColor NOTIFY onlineChanged)
    Q_PROPERTY(qreal dotDiameter READ dotDiameter NOTIFY sizeChanged)
    Q_PROPERTY(QPointF dotPosition READ dotPosition NOTIFY sizeChanged)
    Q_PROPERTY(qreal dotRing READ dotRing CONSTANT)

public:
    using QObject::QObject;

    QString name() const { return _name; }
    void setName(const QString &name);
    qreal size() const { return _size; }
    void setSize(qreal size);
    QVariant online() const { return _online; }
    void setOnline(const QVariant &online);

    QString initial() const { return avatarInitial(_name); }
    QColor color() const { return avatarColor(_name); }
    bool hasDot() const;
    QColor dotColor() const;
    // The dot, ring included, reaches 1 px past the avatar's right and bottom edges.
    qreal dotDiameter() const { return 0.3 * _size; }
    QPointF dotPosition() const;
    // The ring in the page colour at the dot's edge, inside its diameter.
    qreal dotRing() const { return 2; }

signals:
    void nameChanged();
    void sizeChanged();
    void onlineChanged();

private:
    QString _name;
    qreal _size = 40;
    QVariant _online;
};

} // namespace parlo
