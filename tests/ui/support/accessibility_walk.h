// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a screen reader and a keyboard user get from a window: every control a
// user can operate has an accessible role and name, Tab reaches it, and it draws
// its focus ring ("focusRing") while Tab has put the focus on it.

#include <QAccessible>
#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <functional>

namespace parlo::test {

namespace accessibility_detail {

inline bool inherits(const QObject *object, const char *className)
{
    return object->inherits(className);
}

// The item as a reader of a failure finds it: its type, names and text.
inline QString describe(QQuickItem *item)
{
    QStringList path;
    for (QQuickItem *at = item; at && path.size() < 4; at = at->parentItem()) {
        QString part = QString::fromLatin1(at->metaObject()->className()).section(QLatin1Char('_'), 0, 0);
        if (!at->objectName().isEmpty())
            part += QLatin1Char('#') + at->objectName();
        path.prepend(part);
    }
    const QString text = item->property("text").toString().left(30);
    return path.join(QLatin1String(" > ")) +
           (text.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(text));
}

// The modal popup on top (a dialog or the drawer), whose items alone the keyboard reaches, or null.
inline QQuickItem *topPopup(QQuickWindow *window)
{
    QQuickItem *top = nullptr;
    std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
        if (inherits(item, "QQuickPopupItem") && item->isVisible() && item->parent() &&
            !inherits(item->parent(), "QQuickToolTip"))
            top = item;
        for (QQuickItem *child : item->childItems())
            visit(child);
    };
    visit(window->contentItem());
    return top;
}

inline bool editable(QQuickItem *item)
{
    return (inherits(item, "QQuickTextInput") || inherits(item, "QQuickTextEdit")) &&
           !item->property("readOnly").toBool();
}

// Items that act on a click or on typing.
inline bool operable(QQuickItem *item)
{
    if (inherits(item, "QQuickAbstractButton") || editable(item) || item->activeFocusOnTab())
        return true;
    if (inherits(item, "QQuickMouseArea"))
        return item->acceptedMouseButtons() != Qt::NoButton && item->property("enabled").toBool();
    return false;
}

inline bool focusableInside(QQuickItem *item)
{
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), [](QQuickItem *child) {
        return child->isVisible() && (child->activeFocusOnTab() || focusableInside(child));
    });
}

// What a click on an item does, the keyboard does on a focusable ancestor (a row
// around its area) or on a control inside it (a card's own button).
inline bool keyboardTwin(QQuickItem *item)
{
    for (QQuickItem *at = item; at; at = at->parentItem()) {
        if (at->activeFocusOnTab())
            return true;
    }
    return focusableInside(item);
}

// Items with a TapHandler take clicks too: the handler is a child object, not an item.
inline bool tapped(QQuickItem *item)
{
    for (QObject *child : item->children()) {
        if (inherits(child, "QQuickTapHandler") && child->property("enabled").toBool() &&
            (child->property("acceptedButtons").toInt() & Qt::LeftButton))
            return true;
    }
    return false;
}

// A control in a row of a list that is one Tab stop: Tab reaches it from its row,
// once the row has the focus.
inline bool insideTabList(QQuickItem *item)
{
    for (QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
        if (inherits(at, "QQuickItemView") && at->activeFocusOnTab())
            return true;
    }
    return false;
}

inline void collect(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item->isVisible() || !item->isEnabled())
        return;
    if (operable(item) || tapped(item))
        out.append(item);
    for (QQuickItem *child : item->childItems())
        collect(child, out);
}

inline bool ringShown(QQuickItem *item)
{
    if (item->objectName() == QLatin1String("focusRing") && item->isVisible())
        return true;
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(),
                       [](QQuickItem *child) { return !child->activeFocusOnTab() && ringShown(child); });
}

} // namespace accessibility_detail

// The faults of the window as it is shown now; empty when there are none. The
// walk moves the keyboard focus.
inline QStringList accessibilityFaults(QQuickWindow *window)
{
    using namespace accessibility_detail;
    // As a screen reader starting up: controls fill in their roles and names now.
    QAccessible::setActive(true);
    QCoreApplication::processEvents();

    QQuickItem *root = topPopup(window);
    if (!root)
        root = window->contentItem();
    QList<QQuickItem *> items;
    collect(root, items);

    QStringList faults;
    QList<QQuickItem *> stops;
    for (QQuickItem *item : std::as_const(items)) {
        if (inherits(item, "QQuickMouseArea") || (!item->activeFocusOnTab() && tapped(item))) {
            if (!keyboardTwin(item))
                faults << QStringLiteral("pointer only: ") + describe(item);
            continue;
        }
        // A menu's entries are reached by the arrow keys.
        const bool menuEntry = inherits(item, "QQuickMenuItem");
        const bool inRow = !item->activeFocusOnTab() && insideTabList(item);
        if (!item->activeFocusOnTab() && !menuEntry && !inRow) {
            faults << QStringLiteral("not reached by Tab: ") + describe(item);
            continue;
        }
        if (!menuEntry && !inRow)
            stops.append(item);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
        const QAccessible::Role role = face ? face->role() : QAccessible::NoRole;
        if (role == QAccessible::NoRole || role == QAccessible::Client)
            faults << QStringLiteral("no role: ") + describe(item);
        const QString name = face ? face->text(QAccessible::Name) : QString();
        if (name.trimmed().isEmpty())
            faults << QStringLiteral("no name: ") + describe(item);
    }

    // Tab around the whole chain once, from wherever the focus is.
    QSet<QQuickItem *> reached;
    QQuickItem *first = nullptr;
    for (int step = 0; !stops.isEmpty() && step <= 2 * stops.size() + 4; ++step) {
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem *focused = window->activeFocusItem();
        // A list is one stop, its current row taking the focus: the row reaches the list too.
        QQuickItem *stop = nullptr;
        for (QQuickItem *at = focused; at; at = at->parentItem()) {
            if (!stops.contains(at))
                continue;
            if (!stop)
                stop = at;
            reached.insert(at);
        }
        if (!stop)
            continue;
        if (stop == first)
            break;
        if (!first)
            first = stop;
        reached.insert(stop);
        // A text field's frame may be drawn by the box around it.
        const bool framed = editable(focused) && focused->parentItem() && ringShown(focused->parentItem());
        if (!ringShown(focused) && !framed)
            faults << QStringLiteral("no focus ring: ") + describe(focused);
    }
    for (QQuickItem *stop : std::as_const(stops)) {
        if (!reached.contains(stop))
            faults << QStringLiteral("Tab never comes: ") + describe(stop);
    }
    return faults;
}

namespace accessibility_detail {

inline bool pressable(QAccessible::Role role)
{
    return role == QAccessible::Button || role == QAccessible::CheckBox || role == QAccessible::RadioButton ||
           role == QAccessible::MenuItem || role == QAccessible::Link;
}

inline bool interactive(QAccessibleInterface *face)
{
    const QAccessible::Role role = face->role();
    return pressable(role) || role == QAccessible::EditableText || role == QAccessible::ListItem ||
           role == QAccessible::Slider || role == QAccessible::ScrollBar;
}

inline QString describe(QAccessibleInterface *face)
{
    auto *item = qobject_cast<QQuickItem *>(face->object());
    return item ? describe(item)
                : QString::fromLatin1(face->object() ? face->object()->metaObject()->className() : "?");
}

// Walks the tree a screen reader gets: what it reads, and the faults of its nodes.
inline void walkTree(QAccessibleInterface *face, bool insideButton, QStringList &spoken, QStringList &faults)
{
    if (!face || !face->isValid() || face->state().invisible)
        return;
    const QAccessible::Role role = face->role();
    const QString name = face->text(QAccessible::Name).trimmed();
    for (const auto kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value}) {
        const QString text = face->text(kind).simplified();
        if (!text.isEmpty())
            spoken << text;
    }
    const bool button = role == QAccessible::Button;
    if (button && insideButton)
        faults << QStringLiteral("button inside a button: ") + describe(face);
    if (interactive(face) && name.isEmpty())
        faults << QStringLiteral("unnamed control: ") + describe(face);
    if ((role == QAccessible::Dialog || role == QAccessible::PageTab) && name.isEmpty())
        faults << QStringLiteral("unnamed dialog or page: ") + describe(face);
    if (QAccessibleActionInterface *actions = face->actionInterface()) {
        const QStringList listed = actions->actionNames();
        if (QSet<QString>(listed.cbegin(), listed.cend()).size() < listed.size())
            faults << QStringLiteral("an action listed twice (%1): ").arg(listed.join(u',')) + describe(face);
    }
    for (int i = 0; i < face->childCount(); ++i)
        walkTree(face->child(i), insideButton || button, spoken, faults);
}

inline qreal shownOpacity(QQuickItem *item)
{
    qreal opacity = 1;
    for (QQuickItem *at = item; at; at = at->parentItem())
        opacity *= at->opacity();
    return opacity;
}

// A text its developer kept from readers on purpose ("Accessible.ignored"): an icon's glyph, an initial.
inline bool keptFromReaders(QQuickItem *item)
{
    for (QObject *child : item->children()) {
        if (inherits(child, "QQuickAccessibleAttached") && child->property("ignored").toBool())
            return true;
    }
    return false;
}

inline void collectTexts(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    const bool shownText =
        inherits(item, "QQuickText") || (inherits(item, "QQuickTextEdit") && !editable(item));
    if (shownText && !item->property("text").toString().trimmed().isEmpty() && !keptFromReaders(item) &&
        shownOpacity(item) > 0)
        out.append(item);
    for (QQuickItem *child : item->childItems())
        collectTexts(child, out);
}

} // namespace accessibility_detail

namespace accessibility_detail {

inline void collectPressable(QAccessibleInterface *face, QList<QAccessibleInterface *> &out)
{
    if (!face || !face->isValid() || face->state().invisible)
        return;
    if (QAccessibleActionInterface *actions = face->actionInterface();
        actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        out.append(face);
    for (int i = 0; i < face->childCount(); ++i)
        collectPressable(face->child(i), out);
}

} // namespace accessibility_detail

// The shown control a reader finds in the window by `name` and can press: the one
// so named, else the first whose name begins with it (a row's name goes on with
// what the row shows). Null when there is none.
inline QAccessibleInterface *pressableNamed(QQuickWindow *window, const QString &name)
{
    QAccessible::setActive(true);
    QList<QAccessibleInterface *> found;
    accessibility_detail::collectPressable(QAccessible::queryAccessibleInterface(window), found);
    for (const bool whole : {true, false}) {
        for (QAccessibleInterface *face : std::as_const(found)) {
            const QString said = face->text(QAccessible::Name);
            if (whole ? said == name : said.startsWith(name))
                return face;
        }
    }
    return nullptr;
}

// What a screen reader misses in the window as it is shown now, read through the
// accessible tree: a visible text it is not given, a control or a dialog or page
// without a name, a button inside a button, an action listed twice. Empty when
// there is nothing.
inline QStringList exposureFaults(QQuickWindow *window)
{
    using namespace accessibility_detail;
    QAccessible::setActive(true);
    QCoreApplication::processEvents();

    QStringList spoken;
    QStringList faults;
    walkTree(QAccessible::queryAccessibleInterface(window), false, spoken, faults);

    QList<QQuickItem *> texts;
    collectTexts(window->contentItem(), texts);
    // A control's label is read as the control's name, which may say more ("←" is "返回").
    const auto labelOfNamedControl = [](QQuickItem *text) {
        for (QQuickItem *at = text->parentItem(); at; at = at->parentItem()) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(at);
            if (face && pressable(face->role()) && !face->text(QAccessible::Name).trimmed().isEmpty())
                return true;
        }
        return false;
    };
    for (QQuickItem *text : std::as_const(texts)) {
        if (labelOfNamedControl(text))
            continue;
        const QString shown = text->property("text").toString().simplified();
        const bool read = std::any_of(spoken.cbegin(), spoken.cend(),
                                      [&](const QString &said) { return said.contains(shown); });
        if (!read)
            faults << QStringLiteral("text not exposed: ") + describe(text);
    }
    return faults;
}

} // namespace parlo::test
