// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

namespace parlo {

// Lets the caller of an upload abort it; the caller keeps the token alive.
class CancelToken final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void cancel();
    bool isCancelled() const { return _cancelled; }

signals:
    void cancelled();

private:
    bool _cancelled = false;
};

} // namespace parlo
