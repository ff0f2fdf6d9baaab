/*
 * A list model of one folder, showing its subfolders and the files with an accepted extension,
 * with a selection of file paths that survives moving between folders. Moves go through
 * openFolder(), which has list() rebuild the rows. The selection is held twice, a set for lookups
 * and a list for the order of picking, and both must change together. accept() and cancel() end in
 * finish(), after which moves and selection changes are ignored.
 */
#include "platform/file_chooser.h"

#include <QDir>

namespace tavrin {

using namespace Qt::StringLiterals;

namespace {

// "PDF, PNG ou JPG".
QString extensionList(const QStringList& extensions) {
    QStringList upper;
    for (const QString& e : extensions) upper << e.toUpper();
    // One extension is given alone and an empty list gives an empty text; from two on, the last is
    // taken off to follow "ou".
    if (upper.size() <= 1) return upper.join(QString());
    const QString last = upper.takeLast();
    return upper.join(u", "_s) + u" ou "_s + last;
}

// Sizes are rounded up: 1025 bytes show as "2 Ko". From 1047553 bytes the rounded kilobytes reach
// 1024 and the text moves to tenths of a megabyte, "1,0 Mo"; 1572864 bytes give "1,5 Mo" and one
// byte more gives "1,6 Mo".
QString sizeText(qint64 bytes) {
    if (bytes < 1024) return QString::number(bytes) + u" o"_s;
    const qint64 kilo = (bytes + 1023) / 1024;
    if (kilo < 1024) return QString::number(kilo) + u" Ko"_s;
    const qint64 tenthsOfMega = (bytes * 10 + 1024 * 1024 - 1) / (1024 * 1024);
    return QString::number(tenthsOfMega / 10) + u","_s + QString::number(tenthsOfMega % 10) + u" Mo"_s;
}

}  // namespace

FileChooser::FileChooser(QStringList extensions, QString startFolder, QObject* parent)
    : QAbstractListModel(parent), m_home(QDir::cleanPath(QDir::homePath())) {
    // Kept in lower case because offered() compares them with a lower-cased suffix.
    for (const QString& e : extensions) m_extensions << e.toLower();
    const QFileInfo start(startFolder);
    // A start folder that is missing, or is a file, falls back to home. Both paths go through
    // cleanPath, which lets atHome() compare them as text.
    m_folder = start.isDir() ? QDir::cleanPath(start.absoluteFilePath()) : m_home;
    list();
}

int FileChooser::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent, meaning a row, has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant FileChooser::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_entries.size()) return {};
    const QFileInfo& info = m_entries.at(index.row());
    switch (role) {
    case NameRole: return info.fileName();
    case PathRole: return info.absoluteFilePath();
    case FolderRole: return info.isDir();
    case CheckedRole: return m_selectedSet.contains(info.absoluteFilePath());
    case DetailRole: return info.isDir() ? QString() : sizeText(info.size());
    default: return {};
    }
}

QHash<int, QByteArray> FileChooser::roleNames() const {
    return {{NameRole, "name"}, {PathRole, "path"}, {FolderRole, "folder"}, {CheckedRole, "checked"}, {DetailRole, "detail"}};
}

QString FileChooser::title() const { return u"Choisir des fichiers"_s; }

QString FileChooser::folderText() const { return QDir::toNativeSeparators(m_folder); }

bool FileChooser::canGoUp() const { return !QDir(m_folder).isRoot(); }

bool FileChooser::atHome() const { return m_folder == m_home; }

QString FileChooser::emptyText() const {
    // Tested first, because an unreadable folder also leaves the entries empty.
    if (!m_readable) return u"Ce dossier ne peut pas être ouvert."_s;
    if (m_entries.isEmpty()) return u"Aucun fichier "_s + extensionList(m_extensions) + u" dans ce dossier."_s;
    return {};
}

bool FileChooser::hasFiles() const {
    for (const QFileInfo& info : m_entries)
        if (!info.isDir()) return true;
    return false;
}

QString FileChooser::selectionText() const {
    if (m_selected.isEmpty()) return u"Aucun fichier sélectionné"_s;
    return QString::number(m_selected.size()) + u" fichier(s) sélectionné(s)"_s;
}

QString FileChooser::acceptText() const {
    if (m_selected.isEmpty()) return u"Choisir"_s;
    return u"Choisir ("_s + QString::number(m_selected.size()) + u")"_s;
}

std::vector<PickedFile> FileChooser::chosenFiles() const {
    std::vector<PickedFile> out;
    out.reserve(std::size_t(m_selected.size()));
    for (const QString& path : m_selected) out.push_back(pickedFileFromPath(path));
    return out;
}

bool FileChooser::offered(const QFileInfo& info) const {
    if (info.isDir()) return true;
    // suffix() is what follows the last dot, so "a.tar.gz" is matched as "gz".
    return info.isFile() && m_extensions.contains(info.suffix().toLower());
}

void FileChooser::list() {
    // The entries may change only between the begin and end of the reset; folderChanged follows
    // once the new rows are in place.
    beginResetModel();
    m_entries.clear();
    const QDir dir(m_folder);
    m_readable = dir.isReadable();
    if (m_readable) {
        // QDir::Hidden is not asked for, so hidden entries are left out.
        const QList<QFileInfo> all = dir.entryInfoList(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot,
                                                       QDir::DirsFirst | QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
        for (const QFileInfo& info : all)
            if (offered(info)) m_entries.push_back(info);
    }
    endResetModel();
    Q_EMIT folderChanged();
}

void FileChooser::activate(int row) {
    if (row < 0 || row >= m_entries.size()) return;
    if (m_entries.at(row).isDir())
        openFolder(m_entries.at(row).absoluteFilePath());
    else
        toggle(row);
}

void FileChooser::toggle(int row) {
    if (m_finished || row < 0 || row >= m_entries.size() || m_entries.at(row).isDir()) return;
    const QString path = m_entries.at(row).absoluteFilePath();
    // remove() tells whether the path was selected, which decides between taking it off the list
    // and adding it at the end.
    if (m_selectedSet.remove(path))
        m_selected.removeOne(path);
    else {
        m_selectedSet.insert(path);
        m_selected.push_back(path);
    }
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, {CheckedRole});
    Q_EMIT selectionChanged();
}

void FileChooser::goUp() {
    if (!canGoUp()) return;
    QDir dir(m_folder);
    // When the parent folder does not exist, cdUp() fails and the current folder stays shown.
    if (dir.cdUp()) openFolder(dir.absolutePath());
}

void FileChooser::goHome() { openFolder(m_home); }

void FileChooser::openFolder(const QString& path) {
    if (m_finished) return;
    const QFileInfo info(path);
    // A folder deleted since it was listed is ignored, and the rows stay as they were.
    if (!info.isDir()) return;
    m_folder = QDir::cleanPath(info.absoluteFilePath());
    list();
}

// Adds the files of the shown folder in row order, after those already picked here or elsewhere;
// folders are skipped.
void FileChooser::selectAll() {
    if (m_finished) return;
    bool added = false;
    for (const QFileInfo& info : std::as_const(m_entries)) {
        if (info.isDir()) continue;
        const QString path = info.absoluteFilePath();
        if (m_selectedSet.contains(path)) continue;
        m_selectedSet.insert(path);
        m_selected.push_back(path);
        added = true;
    }
    // Without a new path no signal goes out.
    if (!added) return;
    if (!m_entries.isEmpty()) Q_EMIT dataChanged(index(0), index(int(m_entries.size()) - 1), {CheckedRole});
    Q_EMIT selectionChanged();
}

void FileChooser::accept() {
    // With nothing selected the chooser stays open; cancel() has no such condition.
    if (m_selected.isEmpty()) return;
    finish(true);
}

void FileChooser::cancel() { finish(false); }

void FileChooser::finish(bool accepted) {
    if (m_finished) return;
    // Set before the signal, so a slot that calls accept() or cancel() again does not emit a
    // second time.
    m_finished = true;
    Q_EMIT finished(accepted);
}

}  // namespace tavrin
