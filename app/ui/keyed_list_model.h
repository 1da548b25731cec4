#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <utility>

namespace parlo {

// A list model whose rows follow a fresh list by diff. Rows are matched by
// `Row::key()`, so they keep their identity across reloads: rows that left are
// removed, new ones inserted, moved ones moved and changed ones announced.
template <typename Row> class KeyedListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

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

    // A key listed twice in `fresh` is shown once, at its first place.
    void applyRows(const QList<Row> &listed)
    {
        using Key = std::decay_t<decltype(std::declval<const Row &>().key())>;
        QList<Row> fresh;
        QSet<Key> keys;
        for (const Row &row : listed) {
            if (!keys.contains(row.key())) {
                keys.insert(row.key());
                fresh.append(row);
            }
        }
        for (int i = int(_rows.size()) - 1; i >= 0; --i) {
            if (keys.contains(_rows[i].key()))
                continue;
            beginRemoveRows({}, i, i);
            _rows.removeAt(i);
            endRemoveRows();
        }
        // Every held row is now in `fresh`: walk it, moving held rows up into
        // place and inserting new ones.
        for (int i = 0; i < fresh.size(); ++i) {
            int held = i;
            while (held < _rows.size() && _rows[held].key() != fresh[i].key())
                ++held;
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
    }

private:
    QList<Row> _rows;
};

} // namespace parlo
