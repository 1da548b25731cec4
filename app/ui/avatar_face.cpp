// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/avatar_face.h"

#include "theme.h"

#include <QTextBoundaryFinder>

namespace parlo {

// An empty name would give the boundary finder nothing to split, so it is answered before one is
// built.
QString avatarInitial(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    // The end of the first grapheme, so an "e" followed by a combining accent keeps both code
    // units (end is 2); a result of 0 or less falls back to the whole name.
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : name.size()).toUpper();
}

QColor avatarColor(const QString &name)
{
    const QList<QColor> palette = fixed::avatarPalette();
    if (name.isEmpty())
        return palette.first();
    // The sum of code units, modulo the palette size, picks the colour: "Al" sums to 65 + 108 =
    // 173, and with eight colours that would be index 5.
    quint64 sum = 0;
    for (const QChar unit : name)
        sum += unit.unicode();
    return palette.at(qsizetype(sum % quint64(palette.size())));
}

void AvatarFace::setName(const QString &name)
{
    if (_name == name)
        return;
    _name = name;
    emit nameChanged();
}

void AvatarFace::setSize(qreal size)
{
    if (qFuzzyCompare(_size, size))
        return;
    _size = size;
    emit sizeChanged();
}

void AvatarFace::setOnline(const QVariant &online)
{
    // Both the value and its type must match, since equal values of different types can compare
    // equal while hasDot depends on the type alone.
    if (_online == online && _online.metaType() == online.metaType())
        return;
    _online = online;
    emit onlineChanged();
}

bool AvatarFace::hasDot() const
{
    return _online.metaType() == QMetaType::fromType<bool>();
}

QColor AvatarFace::dotColor() const
{
    // With no dot the offline colour comes back, though it is not drawn then.
    return hasDot() && _online.toBool() ? fixed::presenceOnline : fixed::presenceOffline;
}

QPointF AvatarFace::dotPosition() const
{
    // For size 40 the diameter is 12, so at = 40 + 1 - 12 = 29 and the dot spans 29 to 41.
    const qreal at = _size + 1 - dotDiameter();
    return {at, at};
}

} // namespace parlo
