// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Finding items in a window by name or by a test, through the item tree: the
// delegates of a list are its items' children, not its objects'.

#include <QQuickItem>
#include <algorithm>

namespace parlo::test {

inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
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
