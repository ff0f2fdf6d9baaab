/*
 * Lets a screen pick files and later open each one for reading. On Linux a pick first asks the
 * session's portal, and goes on to the QML chooser when the portal is not offered or fails; a
 * cancel in either gives an empty list. Picks are coroutines, so the asking view can be destroyed
 * while one waits: it is held in a QPointer and looked at again after the portal's waits. The two
 * pickers in use sit in process-wide slots, filled on first use and replaceable.
 */
#include "platform/file_picker.h"

#include "platform/file_chooser.h"
#include "core/app_exception.h"
#include "platform/portal_file_chooser.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <cstdio>
#include <qcoro/qcorosignal.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavrin {

using namespace Qt::StringLiterals;

// A missing file is not refused here: QFileInfo then gives size 0, and openPickedFile() returns
// null when the file's turn comes.
PickedFile pickedFileFromPath(const QString& path) {
    const QFileInfo info(path);
    PickedFile file;
    file.name = info.fileName();
    file.path = info.absoluteFilePath();
    file.size = info.size();
    return file;
}

std::unique_ptr<QIODevice> openPickedFile(const PickedFile& file) {
    if (file.inMemory()) {
        auto buffer = std::make_unique<QBuffer>();
        // QBuffer ignores setData() once it is open, so the bytes go in first.
        buffer->setData(file.bytes);
        if (!buffer->open(QIODevice::ReadOnly)) return nullptr;
        return buffer;
    }
#ifdef Q_OS_UNIX
    // Opened without waiting (a named pipe would block until a writer came), then kept only when it is a
    // regular file; the flag changes nothing for the reads of a regular file.
    const int fd = ::open(QFile::encodeName(file.path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // The check is made on the open descriptor and not on the path, so what is checked is what
    // will be read, even if the path is replaced in between.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto disk = std::make_unique<QFile>();
    // AutoCloseHandle makes the QFile close the descriptor when it is destroyed; the default would
    // leave it open after each file. When open() fails the descriptor is still ours, hence the
    // close by hand.
    if (!disk->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return disk;
#else
    if (!QFileInfo(file.path).isFile()) return nullptr;
    auto disk = std::make_unique<QFile>(file.path);
    if (!disk->open(QIODevice::ReadOnly)) return nullptr;
    return disk;
#endif
}

namespace {

// Returned by reference so that instance() can fill the slot and setForTesting() replace its
// content; a null slot means that the next instance() makes the real picker.
std::shared_ptr<FilePicker>& filePickerSlot() {
    static std::shared_ptr<FilePicker> picker;
    return picker;
}
std::shared_ptr<ImagePicker>& imagePickerSlot() {
    static std::shared_ptr<ImagePicker> picker;
    return picker;
}

// The app's own chooser ends: with its answer, or unanswered when it goes away with its view.
class ChooserEnd : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // Joins two endings in one signal, since the coroutine waits on one: the chooser's finished(),
    // and the destruction of the popup.
    void ended(bool accepted);
};

const QString kChooserUrl = u"qrc:/qt/qml/Tavrin/components/TavFileChooser.qml"_s;

[[noreturn]] void unavailable(const QString& reason) {
    std::fprintf(stderr, "file picker: %s\n", qPrintable(reason));
    std::fflush(stderr);
    throw ScreenException(SystemFilePicker::unavailableMessage());
}

// The parameters are taken by value because the coroutine uses them after its caller's statement
// may have ended.
QCoro::Task<std::vector<PickedFile>> pickWithOwnChooser(QPointer<QObject> view, QUrl url, QStringList extensions) {
    auto* item = qobject_cast<QQuickItem*>(view.data());
    if (!item) unavailable(u"the asking screen has no view to open the file chooser over"_s);
    QQmlEngine* engine = qmlEngine(item);
    if (!engine) unavailable(u"the asking view was not made by a QML engine"_s);
    QQuickWindow* window = item->window();
    if (!window) unavailable(u"the asking view is in no window"_s);
    QQmlComponent component(engine, url);
    // isReady() is also false while a component is still loading, so a URL that loads
    // asynchronously is refused like a broken one.
    if (!component.isReady()) unavailable(u"the file chooser cannot be made: "_s + component.errorString().trimmed());
    auto* chooser = new FileChooser(extensions, QDir::homePath());
    QObject* made = component.createWithInitialProperties(
        {{u"chooser"_s, QVariant::fromValue(chooser)}, {u"parent"_s, QVariant::fromValue(window->contentItem())}});
    if (!made) {
        delete chooser;
        unavailable(u"the file chooser cannot be made: "_s + component.errorString().trimmed());
    }
    // Without this the QML engine's garbage collector could delete the popup while the person is
    // still choosing.
    QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
    // The chooser now dies with the popup, so a non-null `popup` below also means that `chooser`
    // is still valid.
    chooser->setParent(made);
    made->setParent(item);  // it goes with its view
    // A popup that did not open could never be answered, and the wait below would not end.
    if (!made->property("visible").toBool()) {
        delete made;
        unavailable(u"the file chooser did not open"_s);
    }
    QPointer<QObject> popup(made);
    ChooserEnd end;
    QObject::connect(chooser, &FileChooser::finished, &end, &ChooserEnd::ended);
    // `end` is the context of both connections, so they vanish with this coroutine's frame: the
    // destroyed() that follows the deleteLater() below reaches nothing.
    QObject::connect(made, &QObject::destroyed, &end, [&end] { Q_EMIT end.ended(false); });
    auto ending = qCoro(&end, &ChooserEnd::ended);
    const bool accepted = co_await std::move(ending);
    std::vector<PickedFile> files;
    if (popup) {
        if (accepted) files = chooser->chosenFiles();
        popup->deleteLater();
    }
    co_return files;
}

#ifdef Q_OS_LINUX  // the session bus (the library links Qt D-Bus on Linux)
// The portal's name for the asking window, so that its chooser opens over it ("x11:<id>"); empty elsewhere.
QString portalParent(QObject* view) {
    auto* item = qobject_cast<QQuickItem*>(view);
    if (!item || !item->window() || QGuiApplication::platformName() != u"xcb"_s) return {};
    // The id is written in hexadecimal without a prefix: window 60817415 gives "x11:3a00007".
    return u"x11:"_s + QString::number(item->window()->winId(), 16);
}
#endif

}  // namespace

FilePicker& FilePicker::instance() {
    auto& slot = filePickerSlot();
    if (!slot) slot = std::make_shared<SystemFilePicker>();
    return *slot;
}
// A null picker empties the slot, so the next instance() makes a SystemFilePicker again. A
// reference obtained earlier stays valid only while something else owns the old picker.
void FilePicker::setForTesting(std::shared_ptr<FilePicker> picker) { filePickerSlot() = std::move(picker); }

SystemFilePicker::SystemFilePicker(QUrl chooser) : m_chooser(chooser.isEmpty() ? QUrl(kChooserUrl) : std::move(chooser)) {}

QString SystemFilePicker::unavailableMessage() {
    return u"Impossible d'ouvrir le sélecteur de fichiers sur cet ordinateur."_s;
}

QCoro::Task<std::vector<PickedFile>> SystemFilePicker::pickFiles(QObject* view, QStringList extensions) {
    QPointer<QObject> asking(view);
#ifdef Q_OS_LINUX  // the session bus (the library links Qt D-Bus on Linux)
    auto checking = portal::fileChooserOffered();
    if (co_await std::move(checking)) {
        // If the view went away during the first wait, `asking` is null, portalParent() gives an
        // empty name and the portal is asked without a parent window.
        auto picking = portal::openFiles(portalParent(asking), u"Choisir des fichiers"_s, u"Bulletins"_s, extensions,
                                         QDir::homePath());
        portal::Pick pick = co_await std::move(picking);
        // A choice and a cancel both end the pick here, so a cancel is not followed by a second
        // dialog; any other end goes on to the app's own chooser.
        if (pick.end == portal::Pick::End::Chosen) co_return std::move(pick.files);
        if (pick.end == portal::Pick::End::Cancelled) co_return std::vector<PickedFile>{};
        std::fprintf(stderr, "file picker: the desktop's file chooser failed (%s); the app's own is opened\n",
                     qPrintable(pick.reason));
        std::fflush(stderr);
    }
    // `view` is only compared with null, not followed. A view that was null from the start goes on
    // and gets the "unavailable" exception instead.
    if (view && !asking) co_return std::vector<PickedFile>{};  // the asking screen went away meanwhile
#endif
    auto choosing = pickWithOwnChooser(asking, m_chooser, std::move(extensions));
    co_return co_await std::move(choosing);
}

ImagePicker& ImagePicker::instance() {
    auto& slot = imagePickerSlot();
    if (!slot) slot = std::make_shared<DesktopImagePicker>();
    return *slot;
}
void ImagePicker::setForTesting(std::shared_ptr<ImagePicker> picker) { imagePickerSlot() = std::move(picker); }

QString DesktopImagePicker::unavailableMessage() {
    return u"La prise de photo n'est pas disponible sur cet ordinateur."_s;
}

QCoro::Task<std::optional<QByteArray>> DesktopImagePicker::takePhoto() {
    throw ScreenException(unavailableMessage());
    // This statement makes the function a coroutine: the exception is kept in the task and thrown
    // at the caller's co_await, not at the call.
    co_return std::nullopt;
}

}  // namespace tavrin

#include "file_picker.moc"
