// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Finding items in a window by name or by a test, through the item tree: the
// delegates of a list are its items' children, not its objects'.

#include <QQuickItem>
#include <algorithm>

namespace parlo::test {

inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root || root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// The first item under `root`, itself included, that passes `test`.
template <typename Test> QQuickItem *findItemWhere(QQuickItem *root, const Test &test)
{
    if (!root || test(root))
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItemWhere(child, test))
            return found;
    }
    return nullptr;
}

// `item` is `outer` or lies inside it.
inline bool isWithin(const QQuickItem *item, const QQuickItem *outer)
{
    for (; item; item = item->parentItem()) {
        if (item == outer)
            return true;
    }
    return false;
}

template <typename Test> bool anyItem(QQuickItem *root, const Test &test)
{
    if (test(root))
        return true;
    const auto children = root->childItems();
    return std::any_of(children.begin(), children.end(),
                       [&](QQuickItem *child) { return anyItem(child, test); });
}

} // namespace parlo::test
