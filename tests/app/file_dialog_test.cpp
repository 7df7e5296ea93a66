#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "app/dialogs.h"

namespace {

// Runs action on the file dialog once it is open, through the dialog's own event loop.
void WhenTheDialogOpens(const std::function<void(QFileDialog&)>& action)
{
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no file dialog is open";
            return;
        }
        action(*dialog);
    });
}

// Types name into the dialog's file name field and presses its Open button.
void TypeAndOpen(QFileDialog& dialog, const QString& name)
{
    if (auto* field = dialog.findChild<QLineEdit*>("fileNameEdit"))
        field->setText(name);
    else
        ADD_FAILURE() << "the dialog has no file name field";
    QMetaObject::invokeMethod(&dialog, "accept", Qt::DirectConnection);
}

void CreateFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

} // namespace

// Qt's dialog would keep its history of folders, its last folder and its layout in the user's
// settings. The dialog runs in a fresh process of this test program whose home and settings folders
// lie in an empty folder, so that no setting read before can hide a write.
TEST(FileDialogTest, LeavesNoFileBehindWhetherChosenOrCancelled)
{
    const char* child = "TARVEKO_FILE_DIALOG_CHILD";
    if (qEnvironmentVariableIsSet(child)) {
        QTemporaryDir folder;
        CreateFile(folder.filePath("list.txt"));
        QtDialogs dialogs;
        WhenTheDialogOpens([](QFileDialog& dialog) { TypeAndOpen(dialog, "list.txt"); });
        EXPECT_EQ(dialogs.ChooseFile(nullptr, folder.filePath("start.txt")),
                  std::optional<QString>(folder.filePath("list.txt")));
        WhenTheDialogOpens([](QFileDialog& dialog) { dialog.reject(); });
        EXPECT_EQ(dialogs.ChooseFile(nullptr, folder.filePath("list.txt")), std::nullopt);
        return;
    }

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert(child, "1");
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAll().toStdString();

    // The font cache that fontconfig keeps is the system library's, not the program's.
    QStringList left;
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = QDir(home.path()).relativeFilePath(files.next());
        if (!file.startsWith("cache/fontconfig/"))
            left << file;
    }
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
}
