// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/friend.h"
#include "ui/keyed_list_model.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace parlo {

class AppState;

// The friends a message can be forwarded to: AppState's friends in their order,
// never the user's own entry, following presence and list changes.
class ForwardFriendModel : public KeyedListModel<Friend> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The forward picker's state owns its friend list")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { FriendIdRole = Qt::UserRole + 1, UsernameRole, OnlineRole };

    explicit ForwardFriendModel(QObject *parent = nullptr);

    void setSource(AppState *state);
    int count() const { return int(_rows.size()); }
    const Friend &at(int row) const { return _rows.at(row); }

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    void _sync();

    QPointer<AppState> _state;
};

} // namespace parlo
