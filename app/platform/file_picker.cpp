#include "platform/file_picker.h"

#include "core/app_exception.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <qcoro/qcorosignal.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavrin {

using namespace Qt::StringLiterals;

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
        buffer->setData(file.bytes);
        if (!buffer->open(QIODevice::ReadOnly)) return nullptr;
        return buffer;
    }
#ifdef Q_OS_UNIX
    // Opened without waiting (a named pipe would block until a writer came), then kept only when it is a
    // regular file; the flag changes nothing for the reads of a regular file.
    const int fd = ::open(QFile::encodeName(file.path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto disk = std::make_unique<QFile>();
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

QString fileNameFilter(const QStringList& extensions) {
    QStringList patterns;
    for (const QString& ext : extensions) {
        patterns << u"*."_s + ext.toLower();
        if (ext.toUpper() != ext.toLower()) patterns << u"*."_s + ext.toUpper();
    }
    return u"Bulletins ("_s + patterns.join(QLatin1Char(' ')) + u")"_s;
}

namespace {

std::shared_ptr<FilePicker>& filePickerSlot() {
    static std::shared_ptr<FilePicker> picker;
    return picker;
}
std::shared_ptr<ImagePicker>& imagePickerSlot() {
    static std::shared_ptr<ImagePicker> picker;
    return picker;
}

// Turns the dialog's two ending signals into one.
class DialogEnd : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
public Q_SLOTS:
    void onAccepted() { Q_EMIT ended(true); }
    void onRejected() { Q_EMIT ended(false); }
Q_SIGNALS:
    void ended(bool accepted);
};

const char* kDialogQml = R"(import QtQuick
import QtQuick.Dialogs
FileDialog {
    title: "Choisir des fichiers"
    fileMode: FileDialog.OpenFiles
}
)";

}  // namespace

FilePicker& FilePicker::instance() {
    auto& slot = filePickerSlot();
    if (!slot) slot = std::make_shared<SystemFilePicker>();
    return *slot;
}
void FilePicker::setForTesting(std::shared_ptr<FilePicker> picker) { filePickerSlot() = std::move(picker); }

QCoro::Task<std::vector<PickedFile>> SystemFilePicker::pickFiles(QObject* view, QStringList extensions) {
    QQmlEngine* engine = view ? qmlEngine(view) : nullptr;
    if (!engine) co_return std::vector<PickedFile>{};
    QQmlComponent component(engine);
    component.setData(kDialogQml, QUrl(u"qrc:/tavrin/FilePickerDialog.qml"_s));
    QPointer<QObject> dialog = component.create();
    if (!dialog) co_return std::vector<PickedFile>{};
    dialog->setProperty("nameFilters", QStringList{fileNameFilter(extensions)});
    if (auto* item = qobject_cast<QQuickItem*>(view); item && item->window())
        dialog->setProperty("parentWindow", QVariant::fromValue(static_cast<QWindow*>(item->window())));
    auto* end = new DialogEnd(dialog);
    QObject::connect(dialog, SIGNAL(accepted()), end, SLOT(onAccepted()));
    QObject::connect(dialog, SIGNAL(rejected()), end, SLOT(onRejected()));
    QMetaObject::invokeMethod(dialog, "open");
    const bool accepted = co_await qCoro(end, &DialogEnd::ended);
    std::vector<PickedFile> files;
    if (dialog && accepted) {
        for (const QUrl& url : dialog->property("selectedFiles").value<QList<QUrl>>())
            if (url.isLocalFile()) files.push_back(pickedFileFromPath(url.toLocalFile()));
    }
    if (dialog) dialog->deleteLater();
    co_return files;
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
    co_return std::nullopt;
}

}  // namespace tavrin

#include "file_picker.moc"
