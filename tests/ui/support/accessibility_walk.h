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
        if (!item->activeFocusOnTab() && !menuEntry) {
            faults << QStringLiteral("not reached by Tab: ") + describe(item);
            continue;
        }
        if (!menuEntry)
            stops.append(item);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
        const QAccessible::Role role = face ? face->role() : QAccessible::NoRole;
        if (role == QAccessible::NoRole || role == QAccessible::Client)
            faults << QStringLiteral("no role: ") + describe(item);
        // Qt withholds a password field's name; readers speak its description, the hint.
        const bool password = item->property("echoMode").toInt() == 2; // TextInput.Password
        const QString name = !face ? QString()
                             : password && face->text(QAccessible::Name).isEmpty()
                                 ? face->text(QAccessible::Description)
                                 : face->text(QAccessible::Name);
        if (name.trimmed().isEmpty())
            faults << QStringLiteral("no name: ") + describe(item);
    }

    // Tab around the whole chain once, from wherever the focus is.
    QSet<QQuickItem *> reached;
    QQuickItem *first = nullptr;
    for (int step = 0; !stops.isEmpty() && step <= 2 * stops.size() + 4; ++step) {
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem *focused = window->activeFocusItem();
        if (!focused || !stops.contains(focused))
            continue;
        if (focused == first)
            break;
        if (!first)
            first = focused;
        reached.insert(focused);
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

} // namespace parlo::test
