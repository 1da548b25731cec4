// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFuture>

namespace parlo {

// The content of an upload, handed out piece by piece as the connection takes it.
class UploadSource {
public:
    virtual ~UploadSource() = default;

    virtual qint64 size() const = 0;
    // The next piece; an empty one after the last. A piece may be made on a worker
    // thread, so the future must not depend on the source staying alive.
    virtual QFuture<QByteArray> next() = 0;
};

// The bytes of one buffer, as they are.
class BufferSource final : public UploadSource {
public:
    explicit BufferSource(QByteArray bytes) : _bytes(std::move(bytes)) {}

    qint64 size() const override { return _bytes.size(); }
    QFuture<QByteArray> next() override;

private:
    QByteArray _bytes;
    qsizetype _offset = 0;
};

} // namespace parlo
