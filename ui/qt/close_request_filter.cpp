/*
 * Looks at native X11 events before Qt handles them and turns a close request that meets an open
 * modal window into a call of the window's own close(). The constructor fetches the two atoms that
 * mark such a request and then installs the filter; on another platform it returns early and the
 * atoms stay 0.
 */
#include "close_request_filter.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace quarvane {

namespace {

std::uint32_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    // xcb allocates the reply with malloc and leaves it to the caller, hence std::free.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : 0;
}

}  // namespace

CloseRequestFilter::CloseRequestFilter(QWidget& window) : window_(window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    protocols_ = Atom(x11->connection(), "WM_PROTOCOLS");
    deleteWindow_ = Atom(x11->connection(), "WM_DELETE_WINDOW");
    qGuiApp->installNativeEventFilter(this);
}

CloseRequestFilter::~CloseRequestFilter() {
    if (protocols_ != 0) {
        qGuiApp->removeNativeEventFilter(this);
    }
}

bool CloseRequestFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only tells that another client sent the event, so it is masked off: 0xA1 becomes
    // 0x21, a client message.
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) {
        return false;
    }
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    // With no modal window open, Qt delivers the request itself, and closing here as well would
    // close twice.
    if (client->format == 32 && client->type == protocols_ &&
        client->data.data32[0] == deleteWindow_ && window_.internalWinId() == client->window &&
        QGuiApplication::modalWindow() != nullptr) {
        // Given to the window as a close of its own; Qt goes on to drop the original.
        window_.close();
    }
    return false;
}

}  // namespace quarvane
