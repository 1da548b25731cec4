// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/file_streams.h"

#include "crypto/gcm_stream.h"
#include "crypto/primitives.h"

#include <QCoro/QCoroFuture>
#include <QList>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstring>
#include <exception>

namespace parlo {

namespace {

// Large enough that handing pieces between threads costs nothing worth counting,
// small enough to come from reused memory.
constexpr qsizetype piece = qsizetype(2) << 20;
// Received bytes waiting for the worker, beyond which the download pauses. They wait as
// the pieces they came in: one growing buffer would be fresh memory again and again.
constexpr qsizetype waitingLimit = qsizetype(4) << 20;

struct Opened {
    QByteArray plaintext;
    std::exception_ptr error;
};

} // namespace

// Touched by one worker job at a time; the next piece is asked for only once the last is done.
struct SealingSource::State {
    State(const FileContent &content, const QByteArray &key)
        : size(content.size()), reader(content.reader()), nonce(crypto::randomBytes(crypto::nonceSize)),
          stream(key, nonce, crypto::AesGcmStream::Direction::Seal)
    {
    }

    qint64 size;
    std::unique_ptr<ContentReader> reader;
    QByteArray nonce;
    crypto::AesGcmStream stream;
    // Pieces are written into buffers that the socket has let go of: fresh memory for
    // every piece would cost a page fault per 4 KiB.
    QList<QByteArray> buffers;
};

SealingSource::SealingSource(const FileContent &plaintext, QByteArray fileKey)
    : _state(std::make_shared<State>(plaintext, fileKey))
{
    crypto::wipe(fileKey);
}

qint64 SealingSource::size() const
{
    return _state->size + crypto::sealOverhead;
}

QFuture<QByteArray> SealingSource::next()
{
    if (_done)
        return QtFuture::makeReadyFuture(QByteArray());
    const qsizetype offset = _offset;
    const qsizetype length = std::min(piece, qsizetype(_state->size) - offset);
    const bool first = !_started;
    const bool last = offset + length == _state->size;
    _offset += length;
    _started = true;
    _done = last;
    const qsizetype head = first ? crypto::nonceSize : 0;
    const QByteArray out = _buffer(head + length + (last ? crypto::tagSize : 0));
    // Written through a pointer taken while the buffer was still unshared: the worker's
    // copy must not detach.
    char *target = const_cast<char *>(out.constData());
    return QtConcurrent::run([state = _state, out, target, length, head, first, last] {
        if (first)
            std::memcpy(target, state->nonce.constData(), crypto::nonceSize);
        // Read from disk straight into the piece and sealed where it lies.
        const char *plain = state->reader->read(target + head, length);
        state->stream.update(plain, target + head, length);
        if (last)
            std::memcpy(target + head + length, state->stream.tag().constData(), crypto::tagSize);
        return out;
    });
}

// Only the source and the socket share a piece; once the socket is done with it,
// the source holds the only reference.
QByteArray SealingSource::_buffer(qsizetype size)
{
    QList<QByteArray> &buffers = _state->buffers;
    const auto free =
        std::find_if(buffers.begin(), buffers.end(), [](const QByteArray &b) { return b.isDetached(); });
    QByteArray &buffer = free != buffers.end() ? *free : buffers.emplace_back();
    buffer.resize(size);
    buffer.data(); // still unshared here, so this never copies
    return buffer;
}

// The opener is touched by one worker job at a time; `error` is written by a job and read
// on the UI thread only after that job has finished.
struct OpeningSink::State {
    explicit State(QByteArray fileKey) : key(std::move(fileKey)) {}
    ~State() { crypto::wipe(key); }

    void feed(const QByteArray &bytes)
    {
        if (error)
            return;
        try {
            if (!opener)
                opener = std::make_unique<crypto::SealedBoxOpener>(key, -1);
            opener->feed(bytes.constData(), bytes.size());
        } catch (...) {
            error = std::current_exception();
        }
    }

    QByteArray key;
    std::unique_ptr<crypto::SealedBoxOpener> opener;
    std::exception_ptr error;
};

namespace {

QFuture<Opened> openLast(std::shared_ptr<OpeningSink::State> state, QList<QByteArray> rest)
{
    return QtConcurrent::run([state = std::move(state), rest = std::move(rest)] {
        Opened result;
        for (const QByteArray &piece : rest)
            state->feed(piece);
        try {
            if (state->error)
                std::rethrow_exception(state->error);
            if (!state->opener)
                state->opener = std::make_unique<crypto::SealedBoxOpener>(state->key, -1);
            result.plaintext = state->opener->finish();
        } catch (...) {
            result.error = std::current_exception();
        }
        state->opener.reset();
        return result;
    });
}

// Lambdas are built outside the coroutine: g++ 12 destroys values moved into a lambda
// within a co_await expression twice.
QCoro::Task<QByteArray> openRest(std::shared_ptr<OpeningSink::State> state, QList<QByteArray> rest,
                                 QFuture<void> running)
{
    co_await running;
    const Opened opened = co_await openLast(std::move(state), std::move(rest));
    if (opened.error)
        std::rethrow_exception(opened.error);
    co_return opened.plaintext;
}

} // namespace

OpeningSink::OpeningSink(QByteArray fileKey, QObject *parent)
    : DownloadSink(parent), _state(std::make_shared<State>(std::move(fileKey)))
{
    connect(&_watcher, &QFutureWatcher<void>::finished, this, [this] {
        _busy = false;
        _launch();
        if (!full())
            emit drained();
    });
}

void OpeningSink::start(qint64 size)
{
    if (!_state->opener && !_busy)
        _state->opener = std::make_unique<crypto::SealedBoxOpener>(_state->key, size);
}

void OpeningSink::write(QByteArray bytes)
{
    _pendingSize += bytes.size();
    _pending.append(std::move(bytes));
    _launch();
}

bool OpeningSink::full() const
{
    return _pendingSize >= waitingLimit;
}

void OpeningSink::_launch()
{
    if (_pending.isEmpty() || _busy)
        return;
    _busy = true;
    _pendingSize = 0;
    _job = QtConcurrent::run([state = _state, pieces = std::exchange(_pending, {})] {
        for (const QByteArray &piece : pieces)
            state->feed(piece);
    });
    _watcher.setFuture(_job);
}

QCoro::Task<QByteArray> OpeningSink::finish()
{
    _pendingSize = 0;
    return openRest(_state, std::exchange(_pending, {}), _job);
}

} // namespace parlo
