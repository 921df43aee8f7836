/*
 * Builds small folder trees in a temporary environment, runs clsFolderScan over them and compares
 * its lists, counts and events with what was planted. Options such as setFullPath, setSubFolders
 * and setEvents are set before ScanFolder, which has finished by the time it returns, so results
 * are read straight afterwards. Where order matters, EventLog or a lambda listens to EntryFound
 * during the scan; elsewhere both sides are sorted, since the file system promises no order. The
 * later tests act from inside the handler, aborting the scan or starting another while it runs.
 */
#include "support/testenvironment.h"
#include "support/unprivileged.h"
#include "transfer/clsfolderscan.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

#include <unistd.h>

using namespace zettors;

namespace
{

// Creates missing parent folders first, since opening a file does not. A failed open returns from
// this helper only, so the calling test continues but is still marked as failed.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// The members follow the order of EntryFound's arguments, because EventLog fills an Event by
// position.
struct Event {
    qint32 folderCount, fileCount;
    bool isFolder;
    QString path, relativePath, name;
};

// Records every EntryFound of a scanner.
struct EventLog {
    // The connection captures this and has no context object to end it, so the log must stay where
    // it is and outlive any scan that still emits.
    explicit EventLog(clsFolderScan &scan)
    {
        QObject::connect(&scan, &clsFolderScan::EntryFound,
                         [this](qint32 folders, qint32 files, bool isFolder, const QString &path,
                                const QString &relativePath, const QString &name) {
                             events.append({folders, files, isFolder, path, relativePath, name});
                         });
    }
    QList<Event> events;
};

// Takes its own copy, so the scanner's list keeps its order for later checks.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TestFolderScan : public QObject
{
    Q_OBJECT
private slots:
    // Pins the defaults the other tests build on: subfolders are entered, paths are relative and
    // no events are sent unless asked for.
    void beforeFirstScan()
    {
        clsFolderScan scan;
        QVERIFY(!scan.hasScanned());
        QVERIFY(!scan.Events());
        QVERIFY(scan.SubFolders());
        QVERIFY(!scan.FullPath());
        QCOMPARE(scan.FolderCount(), 0);
        QCOMPARE(scan.FileCount(), 0);
    }

    void emptyAndMissingRoots()
    {
        test::TestEnvironment env;
        QDir().mkpath(env.path("empty"));
        clsFolderScan scan;
        scan.ScanFolder(env.path("empty"));
        QVERIFY(scan.hasScanned());
        QVERIFY(scan.Files().isEmpty());
        QVERIFY(scan.Folders().isEmpty());
        QCOMPARE(scan.FileCount(), 0);
        // The same scanner is used again: a missing root gives empty lists like an empty folder.
        scan.ScanFolder(env.path("missing"));
        QVERIFY(scan.Files().isEmpty());
        QCOMPARE(scan.FolderCount(), 0);
    }

    void relativeAndFullForms_data()
    {
        QTest::addColumn<bool>("fullPath");
        QTest::addColumn<bool>("trailingSeparator");
        QTest::newRow("relative") << false << false;
        QTest::newRow("relative, root with separator") << false << true;
        QTest::newRow("full") << true << false;
        QTest::newRow("full, root with separator") << true << true;
    }
    void relativeAndFullForms()
    {
        QFETCH(bool, fullPath);
        QFETCH(bool, trailingSeparator);
        test::TestEnvironment env;
        const QString root = env.path("root");
        touch(root + "/top.txt");
        touch(root + "/a/b/deep.txt");
        touch(root + "/.hidden/inside.txt");
        touch(root + "/.dotfile");

        clsFolderScan scan;
        scan.setFullPath(fullPath);
        scan.ScanFolder(trailingSeparator ? root + "/" : root);
        // Full folder paths end in a separator, relative ones do not: root + "/a/b/" against
        // "a/b". Whether the root was given with a separator must make no difference.
        const QStringList folders =
            fullPath ? QStringList{root + "/a/", root + "/a/b/", root + "/.hidden/"}
                     : QStringList{"a", "a/b", ".hidden"};
        QCOMPARE(sorted(scan.Folders()), sorted(folders));
        // Files are full paths whatever FullPath says; hidden entries count.
        QCOMPARE(sorted(scan.Files()), sorted({root + "/top.txt", root + "/a/b/deep.txt",
                                               root + "/.hidden/inside.txt", root + "/.dotfile"}));
        // The root itself is not counted: a, a/b and .hidden make three.
        QCOMPARE(scan.FolderCount(), 3);
        QCOMPARE(scan.FileCount(), 4);
    }

    void rootTextRepeatedDeeper()
    {
        // A folder below the root may contain the root's own path text again;
        // only the leading root is removed from relative paths.
        test::TestEnvironment env;
        const QString root = env.path("x");
        // With a root of /t/x the inner folder is /t/x/y/t/x/z. Removing the root wherever it
        // occurs would give "yz"; removing it only at the front gives "y/t/x/z".
        const QString inner = root + "/y" + root + "/z"; // ".../x/y/.../x/z"
        touch(inner + "/f.txt");
        clsFolderScan scan;
        scan.ScanFolder(root);
        QVERIFY2(scan.Folders().contains("y" + root + "/z"), qPrintable(scan.Folders().join(' ')));
        QCOMPARE(scan.Files(), QStringList{inner + "/f.txt"});
    }

    // Checks two different orders of one scan. Folders() lists a folder before its contents, while
    // the events announce it after them.
    void depthFirstOrder()
    {
        test::TestEnvironment env;
        const QString root = env.path("r");
        for (const char *p : {"/a/a1.txt", "/a/b/b1.txt", "/a/b/c/c1.txt", "/a/d/d1.txt",
                              "/e/e1.txt", "/e/f/f1.txt", "/g.txt"})
            touch(root + p);
        clsFolderScan scan;
        scan.setEvents(true);
        EventLog log(scan);
        scan.ScanFolder(root);

        // Pre-order: every folder is followed at once by everything beneath it.
        const QStringList folders = scan.Folders();
        // The folders are a, a/b, a/b/c, a/d, e and e/f.
        QCOMPARE(folders.size(), 6);
        // For each folder, j moves past the run of its descendants, and none may turn up beyond
        // it. The order a, a/b, e, a/d would fail: for a the run ends at e, and a/d comes later.
        // The added "/" keeps a folder from matching one whose name merely starts the same.
        for (int i = 0; i < folders.size(); ++i) {
            int j = i + 1;
            while (j < folders.size() && folders[j].startsWith(folders[i] + "/"))
                ++j;
            for (int k = j; k < folders.size(); ++k)
                QVERIFY2(!folders[k].startsWith(folders[i] + "/"), qPrintable(folders.join(' ')));
        }
        // A folder's files come in one run with those of its subfolders.
        const QStringList files = scan.Files();
        for (const QString &folder : {QString("a"), QString("e")}) {
            QList<int> at;
            for (int i = 0; i < files.size(); ++i)
                if (files[i].startsWith(root + "/" + folder + "/"))
                    at.append(i);
            QVERIFY(!at.isEmpty());
            // The positions have no gap if the span equals their number. The four files below a
            // could sit at 2 to 5: 5 - 2 + 1 = 4.
            QCOMPARE(at.last() - at.first() + 1, at.size());
        }

        // A folder is counted and announced after everything beneath it.
        QCOMPARE(log.events.size(), 13);
        int seenA = -1, seenB = -1, seenC = -1;
        for (int i = 0; i < log.events.size(); ++i) {
            const Event &e = log.events[i];
            if (e.isFolder && e.relativePath == "a")
                seenA = i;
            if (e.isFolder && e.relativePath == "a/b")
                seenB = i;
            if (!e.isFolder && e.name == "c1.txt") {
                seenC = i;
                // For a file, the path is that of its folder with a separator at the end; a
                // folder's event carries its own path without one, as checked for a below.
                QCOMPARE(e.path, root + "/a/b/c/");
                QCOMPARE(e.relativePath, QString("a/b/c/"));
            }
        }
        // A folder event that never came leaves its index at -1 and breaks this chain, so no
        // separate check for it is needed.
        QVERIFY(seenC < seenB && seenB < seenA);
        const Event &a = log.events[seenA];
        QCOMPARE(a.path, root + "/a");
        QCOMPARE(a.name, QString("a"));
        // The counts carried are those after counting the entry announced.
        int folderEvents = 0, fileEvents = 0;
        for (const Event &e : log.events) {
            (e.isFolder ? folderEvents : fileEvents) += 1;
            QCOMPARE(e.folderCount, folderEvents);
            QCOMPARE(e.fileCount, fileEvents);
        }
        // Looks only at events before that of a, so a subfolder announced late is reported by
        // name.
        for (const char *below : {"a/b/c", "a/b", "a/d"}) {
            bool before = false;
            for (int i = 0; i < seenA; ++i)
                before = before || (log.events[i].isFolder && log.events[i].relativePath == below);
            QVERIFY2(before, below);
        }
        QCOMPARE(log.events.last().folderCount, scan.FolderCount());
        QCOMPARE(log.events.last().fileCount, scan.FileCount());
        for (const Event &e : log.events)
            if (!e.isFolder && e.name == "g.txt")
                QCOMPARE(e.relativePath, QString());
    }

    void withoutSubFolders()
    {
        test::TestEnvironment env;
        const QString root = env.path("r");
        touch(root + "/top.txt");
        touch(root + "/a/inner.txt");
        touch(root + "/a/b/deeper.txt");
        clsFolderScan scan;
        scan.setSubFolders(false);
        scan.ScanFolder(root);
        // The direct subfolder is still listed, but neither its file nor its own subfolder
        // appears.
        QCOMPARE(scan.Folders(), QStringList{"a"});
        QCOMPARE(scan.Files(), QStringList{root + "/top.txt"});
    }

    void secondScanStartsAfresh()
    {
        test::TestEnvironment env;
        touch(env.path("one/a.txt"));
        touch(env.path("two/b.txt"));
        touch(env.path("two/c.txt"));
        clsFolderScan scan;
        scan.ScanFolder(env.path("one"));
        scan.ScanFolder(env.path("two"));
        // A leftover from the first scan would make this three.
        QCOMPARE(scan.FileCount(), 2);
        QCOMPARE(sorted(scan.Files()), sorted({env.path("two/b.txt"), env.path("two/c.txt")}));
    }

    void symbolicLinks()
    {
        test::TestEnvironment env;
        const QString root = env.path("r");
        touch(root + "/a/file.txt");
        touch(env.path("outside/target.txt"));
        // Following this link would lead through a/up/a/up without end.
        QVERIFY(QFile::link(root, root + "/a/up")); // a cycle back to the root
        QVERIFY(QFile::link(env.path("outside/target.txt"), root + "/link.txt"));
        // The target does not exist, so nothing says whether it is a folder; the scan lists it
        // among the files.
        QVERIFY(QFile::link(env.path("gone"), root + "/dangling"));

        clsFolderScan scan;
        scan.setFullPath(true);
        scan.ScanFolder(root);
        // The folder link is listed but not entered; links to files are files.
        QCOMPARE(sorted(scan.Folders()), sorted({root + "/a/", root + "/a/up/"}));
        QCOMPARE(sorted(scan.Files()),
                 sorted({root + "/a/file.txt", root + "/link.txt", root + "/dangling"}));
    }

    void unreadableFolder()
    {
        if (geteuid() == 0) {
            // Permissions do not stop root: the same check runs as nobody.
            QString output;
            QVERIFY2(test::passesAsUnprivilegedUser("unreadableFolder", output), qPrintable(output));
            return;
        }
        test::TestEnvironment env;
        const QString root = env.path("r");
        touch(root + "/open/a.txt");
        touch(root + "/closed/secret.txt");
        QVERIFY(QFile::setPermissions(root + "/closed", QFileDevice::Permissions()));
        clsFolderScan scan;
        scan.ScanFolder(root);
        // Permissions come back before the comparisons. A failing comparison leaves the test at
        // once, and the locked folder could then hinder the removal of the temporary tree.
        QFile::setPermissions(root + "/closed", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner);
        // The closed folder is still listed; only its contents are missing, and the scan goes on
        // with the rest.
        QCOMPARE(sorted(scan.Folders()), sorted({"open", "closed"}));
        QCOMPARE(scan.Files(), QStringList{root + "/open/a.txt"});
    }

    void abortFromHandler()
    {
        test::TestEnvironment env;
        const QString root = env.path("r");
        for (int i = 0; i < 5; ++i) {
            touch(root + QString("/f%1.txt").arg(i));
            touch(root + QString("/sub%1/g.txt").arg(i));
        }
        clsFolderScan scan;
        scan.setEvents(true);
        int fileEvents = 0, afterAbort = 0;
        bool aborted = false;
        // The handler takes just the first three arguments, which Qt allows. The test on aborted
        // comes before it is set, so the event that triggers the abort is not counted as a late
        // one.
        connect(&scan, &clsFolderScan::EntryFound, this, [&](qint32, qint32, bool isFolder) {
            if (aborted && !isFolder)
                ++afterAbort; // only the enclosing folders may still finish
            if (!isFolder && ++fileEvents == 1) {
                aborted = true;
                scan.Abort();
            }
        });
        scan.ScanFolder(root);
        QVERIFY(aborted);
        QCOMPARE(afterAbort, 0);
        QCOMPARE(scan.FileCount(), 1);
        QCOMPARE(scan.Files().size(), 1);
        // If the first file found was a top-level one, no folder need be counted. If it was
        // sub0/g.txt, sub0 may still be finished and counted, but no other.
        QVERIFY(scan.FolderCount() <= 1);
    }

    void abortDuringYield()
    {
        // An abort posted from the interface takes effect in the yield after
        // the entry being handled, and the scan keeps what it found.
        test::TestEnvironment env;
        const QString root = env.path("r");
        for (int i = 0; i < 20; ++i)
            touch(root + QString("/f%1.txt").arg(i));
        clsFolderScan scan;
        scan.setEvents(true);
        connect(&scan, &clsFolderScan::EntryFound, this, [&](qint32, qint32 files) {
            // A queued call runs only when the scanner lets the event loop work. Without a yield
            // after each entry the count would go past three.
            if (files == 3)
                QMetaObject::invokeMethod(&scan, &clsFolderScan::Abort, Qt::QueuedConnection);
        });
        scan.ScanFolder(root);
        QCOMPARE(scan.FileCount(), 3);
    }

    void noReentry()
    {
        test::TestEnvironment env;
        touch(env.path("r/a.txt"));
        touch(env.path("r/b.txt"));
        touch(env.path("other/x.txt"));
        clsFolderScan scan;
        scan.setEvents(true);
        bool tried = false;
        // The flag is set before the nested call, so the handler could not call itself endlessly
        // even if that call did emit events.
        connect(&scan, &clsFolderScan::EntryFound, this, [&] {
            if (tried)
                return;
            tried = true;
            QVERIFY(scan.isScanning());
            scan.ScanFolder(env.path("other")); // ignored while the scan runs
        });
        scan.ScanFolder(env.path("r"));
        QVERIFY(tried);
        QVERIFY(!scan.isScanning());
        // Neither other/x.txt nor a lost or doubled entry may show: the refused call must leave
        // the running scan's lists alone.
        QCOMPARE(sorted(scan.Files()), sorted({env.path("r/a.txt"), env.path("r/b.txt")}));
    }
};

QTEST_GUILESS_MAIN(TestFolderScan)
#include "tst_folderscan.moc"
