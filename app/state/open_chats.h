// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <functional>

namespace parlo {

// The conversations with friends that a chat view shows right now, and the
// requests to open one (a clicked notification). Views register while open;
// one counts as shown only while its `visible` says so.
class OpenChats : public QObject {
    Q_OBJECT

public:
    using Visible = std::function<bool()>;

    using QObject::QObject;

    // Returns the handle that `remove` takes.
    int add(qint64 peerId, Visible visible);
    void remove(int handle);
    // A registered view was shown or hidden.
    void recheck() { emit changed(); }

    bool shows(qint64 peerId) const;
    QList<qint64> shown() const;

    void requestOpen(qint64 peerId) { emit openRequested(peerId); }

signals:
    void changed();
    void openRequested(qint64 peerId);

private:
    struct View {
        qint64 peerId;
        Visible visible;
    };
    QHash<int, View> _views;
    int _nextHandle = 1;
};

} // namespace parlo
