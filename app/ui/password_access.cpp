// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/password_access.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QMetaProperty>
#include <QQuickWindow>

namespace parlo {

namespace {

// Only Qt Quick text inputs qualify, and only while their echo mode hides the text; the factory
// and _take both decide by this test.
bool hidesText(const QObject *object)
{
    // TextInput.Normal is 0; NoEcho, Password and PasswordEchoOnEdit all hide.
    return object->inherits("QQuickTextInput") && object->property("echoMode").toInt() != 0;
}

// Gives assistive tools a field that hides its text as editable password text, reporting masks
// instead of the typed characters and reading the field's state through its properties by name.
class PasswordFieldAccessible : public QAccessibleObject,
                                public QAccessibleTextInterface,
                                public QAccessibleActionInterface {
public:
    explicit PasswordFieldAccessible(QQuickItem *field) : QAccessibleObject(field) {}

    QQuickItem *field() const { return static_cast<QQuickItem *>(object()); }

    QWindow *window() const override { return field()->window(); }

    QAccessibleInterface *parent() const override
    {
        // A field sitting directly in the window's content item reports the window as its parent,
        // so that item is skipped in the tree.
        QQuickItem *above = field()->parentItem();
        if (!above)
            return nullptr;
        QQuickWindow *window = field()->window();
        if (window && above == window->contentItem())
            return QAccessible::queryAccessibleInterface(window);
        return QAccessible::queryAccessibleInterface(above);
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            // The placeholder serves as the name, since the field's own text must not be read out.
            return field()->property("placeholderText").toString();
        case QAccessible::Value:
            return _shown();
        default:
            return {};
        }
    }

    QAccessible::Role role() const override { return QAccessible::EditableText; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        QQuickItem *item = field();
        state.editable = true;
        state.passwordEdit = true;
        state.readOnly = item->property("readOnly").toBool();
        state.disabled = !item->isEnabled();
        state.focusable = item->activeFocusOnTab();
        state.focused = item->hasActiveFocus();
        // Counts as invisible when the item or its window is hidden, when it has no window yet, or
        // when its opacity is zero.
        state.invisible = !item->isVisible() || !item->window() || !item->window()->isVisible() ||
                          qFuzzyIsNull(item->opacity());
        return state;
    }

    QRect rect() const override
    {
        QQuickItem *item = field();
        if (!item->window())
            return {};
        // The item's box goes to scene coordinates, and its top-left then goes to the screen
        // through the window; a field with no window gives an empty rect.
        const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return QRect(item->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }

    // Only the text and action interfaces are offered; any other interface type is refused.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // Text: one mark per character, as the field draws them.
    QString text(int start, int end) const override { return _shown().mid(start, end - start); }
    // length counts the typed characters, so the mask string is exactly as long as the hidden
    // text.
    int characterCount() const override { return field()->property("length").toInt(); }
    int cursorPosition() const override { return field()->property("cursorPosition").toInt(); }
    void setCursorPosition(int position) override { field()->setProperty("cursorPosition", position); }
    int selectionCount() const override
    {
        // There is one selection exactly when its start and end differ.
        return field()->property("selectionStart") != field()->property("selectionEnd") ? 1 : 0;
    }
    // Any index other than 0 reports an empty selection at 0.
    void selection(int index, int *start, int *end) const override
    {
        *start = index == 0 ? field()->property("selectionStart").toInt() : 0;
        *end = index == 0 ? field()->property("selectionEnd").toInt() : 0;
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void setSelection(int, int start, int end) override
    {
        // select and deselect are methods of the field reached by name; the selection index is
        // ignored because a field has only one selection.
        QMetaObject::invokeMethod(field(), "select", Q_ARG(int, start), Q_ARG(int, end));
    }
    void removeSelection(int) override { QMetaObject::invokeMethod(field(), "deselect"); }
    QRect characterRect(int offset) const override
    {
        QQuickItem *item = field();
        QRectF box;
        // positionToRectangle gives the cursor box at offset in item coordinates; the window check
        // comes after it because only the mapping needs a window.
        QMetaObject::invokeMethod(item, "positionToRectangle", Q_RETURN_ARG(QRectF, box), Q_ARG(int, offset));
        if (!item->window())
            return {};
        const QRectF scene = item->mapRectToScene(box);
        return QRect(item->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        // Walks every offset, joining the cursor box at each character with the one after it so
        // the whole character counts; -1 means no character holds the point.
        for (int offset = 0; offset < characterCount(); ++offset) {
            if (characterRect(offset).united(characterRect(offset + 1)).contains(point))
                return offset;
        }
        return -1;
    }
    void scrollToSubstring(int, int) override {}
    // A single attribute run spans the whole text and carries no attributes.
    QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

    // Actions: a reader moves the focus into the field.
    QStringList actionNames() const override { return {setFocusAction()}; }
    // Only the focus action does anything; any other name is ignored.
    void doAction(const QString &action) override
    {
        if (action == setFocusAction())
            field()->forceActiveFocus(Qt::OtherFocusReason);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QString _shown() const
    {
        // The first character of passwordCharacter is used, or a bullet when it is empty: a length
        // of 3 with "*" gives "***".
        const QString mark = field()->property("passwordCharacter").toString();
        return QString(characterCount(), mark.isEmpty() ? QChar(u'•') : mark.at(0));
    }
};

// Asked whenever an object's interface is requested; a null answer leaves the object to the other
// factories.
QAccessibleInterface *passwordFieldFactory(const QString &, QObject *object)
{
    return hidesText(object) ? new PasswordFieldAccessible(static_cast<QQuickItem *>(object)) : nullptr;
}

} // namespace

void PasswordAccess::setField(QQuickItem *field)
{
    if (field == _field)
        return;
    // Drops every connection from the old field to this object, including its echoMode watch.
    if (_field)
        _field->disconnect(this);
    _field = field;
    if (_field) {
        // echoMode is looked up at run time, so any field type with that property works; its
        // change signal reruns _take, which rebuilds the interface when the field starts or stops
        // hiding its text.
        const QMetaObject *type = _field->metaObject();
        const QMetaProperty echo = type->property(type->indexOfProperty("echoMode"));
        if (echo.hasNotifySignal())
            connect(_field, echo.notifySignal(), this,
                    metaObject()->method(metaObject()->indexOfSlot("_take()")));
    }
    emit fieldChanged();
    // Before componentComplete the call waits, and componentComplete makes it once the object is
    // built.
    if (_complete)
        _take();
}

void PasswordAccess::componentComplete()
{
    _complete = true;
    _take();
}

void PasswordAccess::_take()
{
    if (!_field)
        return;
    // The factory asked last answers first: put it after Qt Quick's, which answers for every item.
    QAccessible::removeFactory(passwordFieldFactory);
    // Removing the factory first keeps it registered once however often this runs.
    QAccessible::installFactory(passwordFieldFactory);
    // An interface made before the field hid its text, or after it stopped, is made anew.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(_field);
    // For example, when echoMode becomes Password after a reader queried the field, the plain
    // interface is deleted and the next query returns a PasswordFieldAccessible.
    if (face && (dynamic_cast<PasswordFieldAccessible *>(face) != nullptr) != hidesText(_field))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
}

} // namespace parlo
