#pragma once
// Choosing files and taking photographs: our layers over what the desktop offers. Tests replace both with
// doubles (tests/support/picker_doubles.h).
//
// A picked file keeps its name, its path and its size, never its content: whoever sends it opens it at its
// turn and streams it, so a selection of any size costs no memory. A photograph has no path: its bytes are
// held in the picked file itself.
#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin {

struct PickedFile {
    QString name;      // the file's name without its folder
    QString path;      // the file on disk; empty for a file held in memory
    qint64 size = 0;   // bytes
    QByteArray bytes;  // the content of a file held in memory (a photograph); empty for a file on disk

    bool inMemory() const { return path.isEmpty(); }
    bool operator==(const PickedFile&) const = default;
};

// A file on disk as the picker gives it: name, path and size read from the file system.
PickedFile pickedFileFromPath(const QString& path);
// The content of a picked file, opened for reading when its turn comes: the bytes held in memory, or the file
// on disk when it is still a regular file. Null when the file is gone, cannot be read, or something else took
// its place since it was picked (a folder; a named pipe, whose opening would wait for a writer and freeze the
// app; a device, which never ends).
std::unique_ptr<QIODevice> openPickedFile(const PickedFile& file);

class FilePicker {
public:
    virtual ~FilePicker() = default;
    // Several files at once among `extensions`; an empty list when the person cancels. `view` is the item
    // of the asking screen (the dialog opens over its window).
    virtual QCoro::Task<std::vector<PickedFile>> pickFiles(QObject* view, QStringList extensions) = 0;

    static FilePicker& instance();
    static void setForTesting(std::shared_ptr<FilePicker> picker);
};

// Several files at once, starting in the person's home folder: the desktop's own chooser where the session
// offers one (the XDG desktop portal), otherwise the app's own (components/TavFileChooser.qml) over the
// asking view's window. When no chooser can be made, the reason goes to standard error and the pick throws
// ScreenException(unavailableMessage()), which the asking screen shows.
class SystemFilePicker : public FilePicker {
public:
    // `chooser`: the QML of the app's own chooser (a Dialog with a required FileChooser `chooser`); the one
    // compiled into the app unless given.
    explicit SystemFilePicker(QUrl chooser = {});
    static QString unavailableMessage();
    QCoro::Task<std::vector<PickedFile>> pickFiles(QObject* view, QStringList extensions) override;

private:
    QUrl m_chooser;
};

class ImagePicker {
public:
    virtual ~ImagePicker() = default;
    // One photograph from the camera (rear camera preferred, no limit of size or quality): its JPEG bytes,
    // or nothing when the person cancels. Throws ScreenException when the device cannot take one.
    virtual QCoro::Task<std::optional<QByteArray>> takePhoto() = 0;

    static ImagePicker& instance();
    static void setForTesting(std::shared_ptr<ImagePicker> picker);
};

// The desktop has no camera capture: every request fails.
class DesktopImagePicker : public ImagePicker {
public:
    static QString unavailableMessage();
    QCoro::Task<std::optional<QByteArray>> takePhoto() override;
};

}  // namespace tavrin
