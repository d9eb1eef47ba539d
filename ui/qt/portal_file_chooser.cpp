/*
 * Asks the desktop portal over D-Bus to show its file chooser and turns the answer into a
 * PortalChoice. Probe sends one asynchronous query, whose reply sets the flag that Available
 * returns. Choose subscribes to the reply signal, sends the request, then waits in the nested
 * event loop of an unseen modal dialog. Response fills choice_ and closes that dialog, which lets
 * Choose return; a failed call closes it too. LocalPathOf turns the returned URI into a path of
 * raw bytes.
 */
#include "quarvane/portal_file_chooser.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingReply>
#include <QDialog>
#include <QGuiApplication>
#include <optional>

#include "quarvane/catalog.h"
#include "quarvane/paths.h"
#include "quarvane/window_layout.h"

namespace {

// The portal's file filters: a name and its patterns, each a glob (0) or a MIME type (1).
struct FilterRule {
    uint kind = 0;
    QString pattern;
};
struct Filter {
    QString name;
    QList<FilterRule> rules;
};
using Filters = QList<Filter>;

// The order of the fields is the wire format: a number and a string, D-Bus signature (us). The
// reader below must take them in the same order.
QDBusArgument& operator<<(QDBusArgument& out, const FilterRule& rule) {
    out.beginStructure();
    out << rule.kind << rule.pattern;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, FilterRule& rule) {
    in.beginStructure();
    in >> rule.kind >> rule.pattern;
    in.endStructure();
    return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const Filter& filter) {
    out.beginStructure();
    out << filter.name << filter.rules;
    out.endStructure();
    return out;
}
// Mirrors the writer above: a string, then an array of rules, signature (sa(us)).
const QDBusArgument& operator>>(const QDBusArgument& in, Filter& filter) {
    in.beginStructure();
    in >> filter.name >> filter.rules;
    in.endStructure();
    return in;
}

}  // namespace

Q_DECLARE_METATYPE(FilterRule)
Q_DECLARE_METATYPE(Filter)

namespace quarvane {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// Stays false until the reply to Probe has come in through the event loop.
bool available = false;

// Program files by their extension in any letter case, then every file, as the
// program's own dialog offers them.
Filters ProgramFilters() {
    // QtDBus can put these types into a message only once they are registered, so this comes
    // before Choose wraps the filters in a QVariant. Registering them again on a later call does
    // no harm.
    qDBusRegisterMetaType<FilterRule>();
    qDBusRegisterMetaType<QList<FilterRule>>();
    qDBusRegisterMetaType<Filter>();
    qDBusRegisterMetaType<Filters>();
    return {{QString::fromStdString(window::Shown(window::kFilterDescription)),
             {{0, QStringLiteral("*.[8][xX][pP]")}}},
            {QString::fromUtf8(Tr("All files (*)")), {{0, QStringLiteral("*")}}}};
}

// The window the chooser stands over, as the portal names windows: an X11 window by
// its number; none elsewhere.
QString ParentWindow(QWidget* parent) {
    if (parent == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return {};
    }
    // The number is written in hexadecimal without a prefix: window 60817415 gives "x11:3a00007".
    return QStringLiteral("x11:") + QString::number(parent->window()->winId(), 16);
}

}  // namespace

std::optional<std::string> LocalPathOf(const QString& uri) {
    QString rest;
    if (uri.startsWith(QLatin1String("file:///"))) {
        rest = uri.mid(7);
    } else if (uri.startsWith(QLatin1String("file://localhost/"), Qt::CaseInsensitive)) {
        rest = uri.mid(16);
    } else {
        return std::nullopt;
    }
    // Checked before decoding, since a bare "?" or "#" starts a query or fragment. One that
    // belongs to a file name arrives escaped, as %3F or %23, and passes.
    if (rest.contains(QLatin1Char('?')) || rest.contains(QLatin1Char('#'))) {
        return std::nullopt;
    }
    std::string path = QByteArray::fromPercentEncoding(rest.toUtf8()).toStdString();
    // "%00" decodes to a zero byte, which no file name can hold and at which C calls would cut the
    // path short.
    if (path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return path;
}

void PortalFileChooser::Probe() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    // The watcher has no parent, so its own handler deletes it.
    auto* asked = new QDBusPendingCallWatcher(bus.asyncCall(get));
    QObject::connect(asked, &QDBusPendingCallWatcher::finished, asked,
                     [](QDBusPendingCallWatcher* answer) {
                         available = !answer->isError();
                         answer->deleteLater();
                     });
}

bool PortalFileChooser::Available() {
    return available;
}

PortalChoice PortalFileChooser::Choose(QWidget* parent, const std::string& startFolder,
                                       const QString& title) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return {};
    }
    // The answer comes as a signal of a request object that the call's token names:
    // it is listened for before the call, so that no answer comes before the listener.
    static int requests = 0;
    const QString token = QStringLiteral("quarvane%1").arg(++requests);
    // The portal builds the request's path from the caller's bus name: ":1.42" becomes "1_42", so
    // the first request is at /org/freedesktop/portal/desktop/request/1_42/quarvane1.
    const QString sender = bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString request = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    // A dialog never shown holds the window's input while the chooser is open.
    QDialog holder(parent);
    holder.setAttribute(Qt::WA_DontShowOnScreen);
    holder.setModal(true);
    PortalFileChooser waiting;
    waiting.choice_.kind = PortalChoice::Kind::kCancelled;  // closed without an answer
    waiting.holder_ = &holder;
    bus.connect(QString(), request, kRequest, QStringLiteral("Response"), &waiting,
                SLOT(Response(uint, QVariantMap)));

    const Filters filters = ProgramFilters();
    QVariantMap options{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("modal"), true},
                        {QStringLiteral("filters"), QVariant::fromValue(filters)},
                        {QStringLiteral("current_filter"), QVariant::fromValue(filters.front())}};
    if (const std::optional<std::string> folder = FolderPart(startFolder)) {
        QByteArray bytes = QByteArray::fromStdString(*folder);
        // The portal expects the folder as bytes ending in zero. QByteArray's own terminator is
        // not part of its size and would not be sent.
        bytes.append('\0');
        options.insert(QStringLiteral("current_folder"), bytes);
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("OpenFile"));
    call << ParentWindow(parent) << title << options;
    QDBusPendingCallWatcher sent(bus.asyncCall(call));
    // A successful reply means only that the request was taken, so nothing is done for it; the
    // choice itself comes through Response. An error after an answer is ignored, so that it cannot
    // overwrite the choice.
    connect(&sent, &QDBusPendingCallWatcher::finished, &holder, [&] {
        if (sent.isError() && !waiting.answered_) {
            waiting.choice_.kind = PortalChoice::Kind::kFailed;
            holder.reject();
        }
    });
    // Closing the dialog before exec() starts would not stop it, so it is skipped if the answer is
    // already in.
    if (!waiting.answered_) {
        holder.exec();
    }
    bus.disconnect(QString(), request, kRequest, QStringLiteral("Response"), &waiting,
                   SLOT(Response(uint, QVariantMap)));
    return waiting.choice_;
}

// 0 chosen, 1 cancelled, 2 ended otherwise (the program's own dialog then stands in).
void PortalFileChooser::Response(uint response, const QVariantMap& results) {
    answered_ = true;
    if (response == 0) {
        const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
        if (uris.isEmpty()) {
            choice_ = {PortalChoice::Kind::kCancelled, {}};
        } else if (std::optional<std::string> path = LocalPathOf(uris.front())) {
            choice_ = {PortalChoice::Kind::kChosen, std::move(*path)};
        } else {
            // A URI that is not a plain local file is handed back unchanged, so the caller can
            // name it.
            choice_ = {PortalChoice::Kind::kNotCarried, uris.front().toStdString()};
        }
    } else {
        choice_.kind = response == 1 ? PortalChoice::Kind::kCancelled : PortalChoice::Kind::kFailed;
    }
    // Ends exec() in Choose, which then reads choice_, so this must come last.
    holder_->accept();
}

}  // namespace quarvane
