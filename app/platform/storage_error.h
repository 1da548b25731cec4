#pragma once

#include <QString>
#include <stdexcept>

namespace parlo {

// Local data that could not be read, written or unsealed.
class StorageError : public std::runtime_error {
public:
    explicit StorageError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

} // namespace parlo
