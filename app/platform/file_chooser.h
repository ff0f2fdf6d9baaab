#pragma once
// The model of the app's own file chooser (TavFileChooser.qml), for desktops that offer no chooser of their
// own: one folder's sub-folders and its files of the asked extensions, with a tick per file. Ticks are kept
// while the person moves between folders, so files of several folders can be chosen at once; the chosen
// files come back in the order they were ticked.
//
// Rows (roles): name, path (absolute), folder (true for a sub-folder), checked, detail (a file's size as
// shown: "12 Ko"). Folders come first, then files, each by name (case ignored); hidden entries are left out.
// It starts in the person's home folder. finished(accepted) comes once: after accept() (with at least one
// file ticked) or cancel().
#include "platform/file_picker.h"

#include <QAbstractListModel>
#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace tavrin {

class FileChooser : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the file picker")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString folder READ folderText NOTIFY folderChanged)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY folderChanged)
    Q_PROPERTY(bool atHome READ atHome NOTIFY folderChanged)
    // Shown in place of the list when the folder holds nothing to choose (or cannot be read); else empty.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY folderChanged)
    Q_PROPERTY(bool hasFiles READ hasFiles NOTIFY folderChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString selectionText READ selectionText NOTIFY selectionChanged)
    Q_PROPERTY(QString acceptText READ acceptText NOTIFY selectionChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, PathRole, FolderRole, CheckedRole, DetailRole };

    // `extensions` without their dot ("pdf"), matched whatever their case.
    explicit FileChooser(QStringList extensions, QString startFolder, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString title() const;
    QString folder() const { return m_folder; }
    QString folderText() const;
    bool canGoUp() const;
    bool atHome() const;
    QString emptyText() const;
    bool hasFiles() const;
    int selectedCount() const { return static_cast<int>(m_selected.size()); }
    QString selectionText() const;
    QString acceptText() const;
    // The ticked files, in the order they were ticked.
    std::vector<PickedFile> chosenFiles() const;

    // A folder's row opens it; a file's row turns its tick over.
    Q_INVOKABLE void activate(int row);
    Q_INVOKABLE void toggle(int row);
    Q_INVOKABLE void goUp();
    Q_INVOKABLE void goHome();
    Q_INVOKABLE void openFolder(const QString& path);
    // Ticks every file of the folder shown.
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void accept();
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void folderChanged();
    void selectionChanged();
    void finished(bool accepted);

private:
    bool offered(const QFileInfo& info) const;
    void list();
    void finish(bool accepted);

    QStringList m_extensions;
    QString m_home;
    QString m_folder;
    bool m_readable = true;
    QList<QFileInfo> m_entries;
    QStringList m_selected;  // absolute paths, in ticking order
    QSet<QString> m_selectedSet;
    bool m_finished = false;
};

}  // namespace tavrin
