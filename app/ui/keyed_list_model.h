// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "utils/language_change.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>

namespace parlo {

// A list model whose rows follow a fresh list by diffs keyed by `keyOf`: rows whose
// key is gone are removed, held rows move into place, new ones are inserted and
// only changed ones announce a change. Rows keep their identity, so views keep
// what they have drawn and where they are scrolled. Rows show their texts in
// the language in use.
template <typename Row> class KeyedListModel : public QAbstractListModel {
public:
    explicit KeyedListModel(QObject *parent = nullptr) : QAbstractListModel(parent)
    {
        refreshOnLanguageChange(this);
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(_rows.size());
    }

protected:
    const QList<Row> &rows() const { return _rows; }
    const Row *rowAt(const QModelIndex &index) const
    {
        return checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
                   ? &_rows.at(index.row())
                   : nullptr;
    }

    // For rows that name their own key.
    void applyRows(const QList<Row> &fresh)
    {
        _replaceRows(fresh, [](const Row &row) { return row.key(); });
    }

    template <typename KeyOf> void _replaceRows(const QList<Row> &fresh, KeyOf keyOf)
    {
        using Key = decltype(keyOf(fresh.first()));
        QSet<Key> keys;
        for (const Row &row : fresh)
            keys.insert(keyOf(row));
        // Each run of rows whose key is gone goes at once.
        for (int last = int(_rows.size()) - 1; last >= 0; --last) {
            if (keys.contains(keyOf(_rows[last])))
                continue;
            int first = last;
            while (first > 0 && !keys.contains(keyOf(_rows[first - 1])))
                --first;
            beginRemoveRows({}, first, last);
            _rows.remove(first, last - first + 1);
            endRemoveRows();
            last = first;
        }
        QSet<Key> heldKeys;
        for (const Row &row : std::as_const(_rows))
            heldKeys.insert(keyOf(row));
        // Every held key is in `fresh` now: walk it, moving held rows up into
        // place and inserting new ones, each run of them at once (a first fill is one).
        for (int i = 0; i < fresh.size(); ++i) {
            const Key key = keyOf(fresh[i]);
            if (!heldKeys.contains(key)) {
                int end = i + 1;
                while (end < fresh.size() && !heldKeys.contains(keyOf(fresh[end])))
                    ++end;
                beginInsertRows({}, i, end - 1);
                _rows = _rows.mid(0, i) + fresh.mid(i, end - i) + _rows.mid(i);
                endInsertRows();
                i = end - 1;
                continue;
            }
            int held = i;
            while (held < _rows.size() && keyOf(_rows[held]) != key)
                ++held;
            // A key listed twice: its second row is new.
            if (held == _rows.size()) {
                beginInsertRows({}, i, i);
                _rows.insert(i, fresh[i]);
                endInsertRows();
                continue;
            }
            if (held != i) {
                beginMoveRows({}, held, held, {}, i);
                _rows.move(held, i);
                endMoveRows();
            }
            if (!(_rows[i] == fresh[i])) {
                _rows[i] = fresh[i];
                emit dataChanged(index(i), index(i));
            }
        }
        // Held rows beyond a key's count in `fresh`.
        if (_rows.size() > fresh.size()) {
            beginRemoveRows({}, int(fresh.size()), int(_rows.size()) - 1);
            _rows.remove(fresh.size(), _rows.size() - fresh.size());
            endRemoveRows();
        }
    }

    QList<Row> _rows;
};

} // namespace parlo
