// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/friend.h"
#include "ui/keyed_list_model.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace parlo {

class AppState;

struct FriendRow {
    Friend person;
    QImage avatar;

    qint64 key() const { return person.id; }
    bool operator==(const FriendRow &other) const;
};

// The friends of AppState, in its order, with their pictures once downloaded.
class FriendListModel : public KeyedListModel<FriendRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The friend list's state owns the rows")

public:
    enum Role {
        FriendIdRole = Qt::UserRole + 1,
        DisplayNameRole,
        OnlineRole,
        HasAvatarRole,
        AvatarRole,
    };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    // Follows `state`'s friends and avatars from now on.
    void setSource(AppState *state);
    const Friend *friendWithId(qint64 id) const;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void _sync();

    QPointer<AppState> _state;
    // Decoded once: a friend's cached picture does not change during a run.
    QHash<qint64, QImage> _avatars;
};

} // namespace parlo
