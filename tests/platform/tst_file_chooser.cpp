// The app's own file chooser model over real folders: what a folder offers, the ticks kept across folders
// and given back in ticking order, and when it ends.
#include "platform/file_chooser.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrin;
using namespace Qt::StringLiterals;

namespace {

void touch(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

QStringList rows(const FileChooser& c) {
    QStringList out;
    for (int i = 0; i < c.rowCount(); ++i) {
        const QModelIndex at = c.index(i);
        out << (c.data(at, FileChooser::FolderRole).toBool() ? u"["_s + c.data(at, FileChooser::NameRole).toString() + u"]"_s
                                                           : c.data(at, FileChooser::NameRole).toString());
    }
    return out;
}

int rowOf(const FileChooser& c, const QString& name) {
    for (int i = 0; i < c.rowCount(); ++i)
        if (c.data(c.index(i), FileChooser::NameRole).toString() == name) return i;
    return -1;
}

}  // namespace

class TestFileChooser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A folder offers its visible sub-folders first, then only the files of the asked extensions (any case),
    // each group by name whatever its case.
    void folderOffers_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("emptyText");
        QTest::newRow("mixed") << QStringList{u"b.pdf"_s, u"A.JPG"_s, u"c.Png"_s, u"notes.txt"_s, u"pdf"_s, u"x.pdf.txt"_s,
                                              u"Zeta/a.pdf"_s, u"alpha/a.pdf"_s, u".cache/a.pdf"_s, u".cache.pdf"_s}
                               << QStringList{u"[alpha]"_s, u"[Zeta]"_s, u"A.JPG"_s, u"b.pdf"_s, u"c.Png"_s} << QString();
        QTest::newRow("only folders") << QStringList{u"sub/a.txt"_s} << QStringList{u"[sub]"_s} << QString();
        QTest::newRow("nothing to choose") << QStringList{u"a.txt"_s, u"b.docx"_s} << QStringList{}
                                           << u"Aucun fichier PDF, PNG ou JPG dans ce dossier."_s;
    }
    void folderOffers() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, shown);
        QFETCH(QString, emptyText);
        QTemporaryDir dir;
        for (const QString& f : files) touch(dir.filePath(f));
        FileChooser c({u"pdf"_s, u"png"_s, u"jpg"_s}, dir.path());
        QCOMPARE(rows(c), shown);
        QCOMPARE(c.emptyText(), emptyText);
        QCOMPARE(c.folder(), QDir::cleanPath(dir.path()));
    }

    // Ticks kept across folders, given back in ticking order; a second tick takes one back; "Tout
    // sélectionner" adds the folder's files not yet ticked, after the others.
    void ticksAcrossFolders() {
        QTemporaryDir dir;
        touch(dir.filePath(u"1.pdf"_s), "12345");
        touch(dir.filePath(u"2.pdf"_s));
        touch(dir.filePath(u"3.png"_s));
        touch(dir.filePath(u"sub/4.jpg"_s));
        FileChooser c({u"pdf"_s, u"png"_s, u"jpg"_s}, dir.path());
        QSignalSpy ended(&c, &FileChooser::finished);
        QCOMPARE(c.acceptText(), u"Choisir"_s);
        c.accept();  // nothing ticked: it stays open
        QCOMPARE(ended.count(), 0);

        c.toggle(rowOf(c, u"3.png"_s));
        c.activate(rowOf(c, u"sub"_s));  // a folder's row opens it
        QCOMPARE(rows(c), QStringList{u"4.jpg"_s});
        QVERIFY(c.canGoUp());
        c.activate(rowOf(c, u"4.jpg"_s));  // a file's row ticks it
        c.goUp();
        QCOMPARE(c.folder(), QDir::cleanPath(dir.path()));
        QVERIFY(c.data(c.index(rowOf(c, u"3.png"_s)), FileChooser::CheckedRole).toBool());
        c.toggle(rowOf(c, u"2.pdf"_s));
        c.toggle(rowOf(c, u"2.pdf"_s));  // taken back
        QCOMPARE(c.selectionText(), u"2 fichier(s) sélectionné(s)"_s);
        c.selectAll();
        QCOMPARE(c.acceptText(), u"Choisir (4)"_s);
        c.toggle(rowOf(c, u"sub"_s));  // a folder takes no tick
        QCOMPARE(c.selectedCount(), 4);

        c.accept();
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.first().first().toBool(), true);
        QStringList names, paths;
        for (const PickedFile& f : c.chosenFiles()) {
            names << f.name;
            paths << f.path;
        }
        QCOMPARE(names, (QStringList{u"3.png"_s, u"4.jpg"_s, u"1.pdf"_s, u"2.pdf"_s}));
        QCOMPARE(paths.first(), QDir(dir.path()).absoluteFilePath(u"3.png"_s));
        QCOMPARE(c.chosenFiles()[2].size, 5);
        c.cancel();  // it has ended already
        c.toggle(0);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(c.selectedCount(), 4);
    }

    // The root has no parent; a start folder that is gone gives the home folder.
    void rootAndGone() {
        QTemporaryDir dir;
        FileChooser c({u"pdf"_s}, dir.path());
        c.openFolder(QDir::rootPath());
        QVERIFY(!c.canGoUp());
        c.goUp();
        QCOMPARE(c.folder(), QDir::rootPath());
        FileChooser gone({u"pdf"_s}, dir.filePath(u"absent"_s));
        QCOMPARE(gone.folder(), QDir::cleanPath(QDir::homePath()));
        QVERIFY(gone.atHome());
    }

    // A folder that cannot be read says so.
    void unreadableFolder() {
        QTemporaryDir dir;
        const QString closed = dir.filePath(u"ferme"_s);
        touch(closed + u"/a.pdf"_s);
        QVERIFY(QFile::setPermissions(closed, QFileDevice::WriteOwner));
        const bool readable = QDir(closed).isReadable();
        FileChooser c({u"pdf"_s}, closed);
        const QStringList shown = rows(c);
        const QString empty = c.emptyText();
        QVERIFY(QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        if (readable) QSKIP("these rights read every folder");
        QCOMPARE(shown, QStringList{});
        QCOMPARE(empty, u"Ce dossier ne peut pas être ouvert."_s);
    }
};

QTEST_GUILESS_MAIN(TestFileChooser)
#include "tst_file_chooser.moc"
