#pragma once
// Pickers that give what the test chose: a fixed list of files, a photograph, a cancellation or a failure.
#include "core/app_exception.h"
#include "platform/file_picker.h"

#include <memory>
#include <optional>
#include <vector>

namespace tavrin::test {

class FilePickerDouble : public FilePicker {
public:
    std::vector<PickedFile> files;  // what the next pick gives (empty: cancelled)
    QStringList askedExtensions;
    int asked = 0;
    QCoro::Task<std::vector<PickedFile>> pickFiles(QObject*, QStringList extensions) override {
        ++asked;
        askedExtensions = extensions;
        std::vector<PickedFile> out = files;
        co_return out;
    }
};

class ImagePickerDouble : public ImagePicker {
public:
    std::optional<QByteArray> photo;   // nothing: cancelled
    std::optional<QString> failure;    // set: the request fails with this ScreenException message
    int asked = 0;
    QCoro::Task<std::optional<QByteArray>> takePhoto() override {
        ++asked;
        if (failure) throw ScreenException(*failure);
        std::optional<QByteArray> out = photo;
        co_return out;
    }
};

// Installs both doubles for the scope, and the real pickers again after it.
struct PickerDoublesScope {
    std::shared_ptr<FilePickerDouble> files = std::make_shared<FilePickerDouble>();
    std::shared_ptr<ImagePickerDouble> camera = std::make_shared<ImagePickerDouble>();
    PickerDoublesScope() {
        FilePicker::setForTesting(files);
        ImagePicker::setForTesting(camera);
    }
    ~PickerDoublesScope() {
        FilePicker::setForTesting(nullptr);
        ImagePicker::setForTesting(nullptr);
    }
};

}  // namespace tavrin::test
