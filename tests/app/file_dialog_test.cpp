#include <QAbstractItemView>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "app/application.h"
#include "app/dialogs.h"
#include "window_fixture.h"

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
        KeepNoUserSettings(); // as the program's start-up does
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

// Each new dialog would keep the pixmaps of its icons for the run: one serves every showing, over
// whichever window, and goes with the window it is shown over.
TEST(FileDialogTest, OneDialogServesEveryShowing)
{
    QtDialogs dialogs;
    auto window = std::make_unique<QWidget>();
    QPointer<QFileDialog> first;
    WhenTheDialogOpens([&](QFileDialog& dialog) {
        first = &dialog;
        dialog.reject();
    });
    EXPECT_EQ(dialogs.ChooseFile(window.get(), {}), std::nullopt);
    QFileDialog* second = nullptr;
    WhenTheDialogOpens([&](QFileDialog& dialog) {
        second = &dialog;
        dialog.reject();
    });
    EXPECT_EQ(dialogs.ChooseFile(nullptr, {}), std::nullopt);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(second, first.data());

    WhenTheDialogOpens([](QFileDialog& dialog) { dialog.reject(); });
    dialogs.ChooseFile(window.get(), {});
    window.reset();
    EXPECT_TRUE(first.isNull()) << "the dialog goes with its window";
    WhenTheDialogOpens([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(dialogs.ChooseFile(nullptr, {}), std::nullopt) << "and a new one is made";
}

namespace {

void PressEnter(QWidget& widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QCoreApplication::sendEvent(&widget, &release);
}

// A folder "f" holding the files "b" and "blank.txt", in a folder of its own.
struct TwoLookalikes
{
    TwoLookalikes()
    {
        QDir(top.path()).mkdir("f");
        CreateFile(folder + "/b");
        CreateFile(folder + "/blank.txt");
    }
    QTemporaryDir top;
    QString folder = top.filePath("f");
};

// Shows the dialog in start's folder with the focus in its file name field, once the dialog's
// model has listed folder; runs action then.
std::optional<QString>
ChooseWithFocusInTheField(const QString& start, const QString& folder,
                          const std::function<void(QFileDialog&, QLineEdit&)>& action)
{
    WhenTheDialogOpens([folder, action](QFileDialog& dialog) {
        auto* field = dialog.findChild<QLineEdit*>("fileNameEdit");
        auto* model = dialog.findChild<QFileSystemModel*>();
        if (!field || !model) {
            ADD_FAILURE() << "the dialog has no file name field or no model";
            dialog.reject();
            return;
        }
        dialog.activateWindow();
        field->setFocus();
        EXPECT_TRUE(WaitUntil([&] {
            model->fetchMore(model->index(folder));
            return model->rowCount(model->index(folder)) == 2;
        }));
        action(dialog, *field);
        if (dialog.isVisible())
            dialog.reject();
    });
    QtDialogs dialogs;
    return dialogs.ChooseFile(nullptr, start);
}

} // namespace

// While a name is typed, Qt's dialog selects the file the text names so far ("b" once "b" has been
// typed) and can miss deselecting it as typing goes on; Enter must still open the typed name.
TEST(FileDialogTest, OpensTheFileTypedInTheFieldWhateverTheListSelects)
{
    const TwoLookalikes files;
    QString selectedBeforeEnter;
    const std::optional<QString> chosen = ChooseWithFocusInTheField(
        files.folder + "/x", files.folder, [&](QFileDialog& dialog, QLineEdit& field) {
            field.setText("blank.txt");
            // The stale selection as the dialog is left with it: "b" still selected.
            auto* list = dialog.findChild<QAbstractItemView*>("listView");
            ASSERT_NE(list, nullptr);
            auto* model = dialog.findChild<QFileSystemModel*>();
            list->selectionModel()->select(model->index(files.folder + "/b"),
                                           QItemSelectionModel::ClearAndSelect |
                                               QItemSelectionModel::Rows);
            selectedBeforeEnter = dialog.selectedFiles().value(0);
            PressEnter(field);
        });
    EXPECT_EQ(selectedBeforeEnter, files.folder + "/b") << "the case the test is about";
    EXPECT_EQ(chosen, std::optional<QString>(files.folder + "/blank.txt"));
}

TEST(FileDialogTest, ATypedFolderIsOpenedInTheDialogAsQtDoes)
{
    const TwoLookalikes files;
    QString shownFolder;
    const std::optional<QString> chosen = ChooseWithFocusInTheField(
        files.top.filePath("x"), files.folder, [&](QFileDialog& dialog, QLineEdit& field) {
            field.setText("f");
            PressEnter(field);
            shownFolder = dialog.directory().absolutePath();
            EXPECT_TRUE(dialog.isVisible());
        });
    EXPECT_EQ(shownFolder, files.folder);
    EXPECT_EQ(chosen, std::nullopt);
}
