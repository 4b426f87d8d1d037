/*
 * Talks to the X server directly through Qt's own xcb connection, to ask whether a compositor runs
 * and to mark a pop-up's window type. Both paths look up atoms by name first, and each lookup
 * waits for the server's answer. Without an X11 connection the query answers false and the marking
 * does nothing.
 */
#include "shared/theme/x11_window_hints.h"

#include <QGuiApplication>
#include <QWidget>
#include <xcb/xcb.h>

namespace pelto {

namespace {

xcb_connection_t *connection() {
    const auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The 0 asks the server to create a missing atom, so XCB_ATOM_NONE here stands for a failed
// request, not an unknown name.
xcb_atom_t atom(xcb_connection_t *c, const QByteArray &name) {
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t result = reply->atom;
    // xcb hands over its replies as malloc'ed memory that the caller must free.
    free(reply);
    return result;
}

}  // namespace

bool X11WindowHints::compositorRunning() {
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    // A compositing manager owns the _NET_WM_CM_S<screen> selection while it runs.
    const xcb_atom_t selection = atom(c, QByteArrayLiteral("_NET_WM_CM_S0"));
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    if (!owner)
        return false;
    const bool owned = owner->owner != XCB_WINDOW_NONE;
    free(owner);
    return owned;
}

void X11WindowHints::setPopupKind(QWidget *window, PopupKind kind) {
    xcb_connection_t *c = connection();
    // The window must already exist natively, as winId() would otherwise create it as a side
    // effect.
    if (!c || !window || !window->testAttribute(Qt::WA_WState_Created))
        return;
    const char *name = kind == PopupKind::dropDownMenu ? "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"
                       : kind == PopupKind::popupMenu  ? "_NET_WM_WINDOW_TYPE_POPUP_MENU"
                                                       : "_NET_WM_WINDOW_TYPE_TOOLTIP";
    const xcb_atom_t property = atom(c, QByteArrayLiteral("_NET_WM_WINDOW_TYPE"));
    const xcb_atom_t type = atom(c, QByteArray(name));
    if (property == XCB_ATOM_NONE || type == XCB_ATOM_NONE)
        return;
    // The one type replaces Qt's list, whose "normal" entry makes a compositor frame the pop-up
    // like a window and draw its shadow around the transparent margin.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), property, XCB_ATOM_ATOM, 32, 1, &type);
    // xcb buffers requests; flushing sends the change now instead of with some later request.
    xcb_flush(c);
}

}  // namespace pelto
