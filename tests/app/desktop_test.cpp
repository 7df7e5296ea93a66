#include <QClipboard>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <cstdio>
#include <fstream>

#include "app/application.h"
#include "window_fixture.h"

class DropTest : public FileWindowTest
{
  protected:
    // Drags data onto the middle of the window; true when the window accepted the drag.
    bool Drop(QMimeData& data)
    {
        const QPointF at(300, 200);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &drop);
        QApplication::processEvents(); // the file opens once the drop is answered
        return drop.isAccepted();
    }
};

TEST_F(DropTest, OneLocalFileOpensAsOpenWould)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(WriteFile("list.txt", "4 -4 1"))});
    ASSERT_TRUE(Drop(data));
    EXPECT_EQ(NumberCount, 3);
    EXPECT_EQ(form->MemoOut->Text(), QString(" 4 -4 1"));
    EXPECT_TRUE(form->ButtonSolve->isEnabled());
}

TEST_F(DropTest, AFileWhoseNameIsNotUtf8Opens)
{
    const std::string path = QFile::encodeName(folder.path()).toStdString() + "/list\xff.txt";
    std::ofstream(path) << "7 8";
    // As a file manager offers it: the name's bytes percent-encoded in a URI list.
    QMimeData data;
    data.setData("text/uri-list",
                 "file://" + QByteArray::fromStdString(path).toPercentEncoding("/") + "\r\n");
    const bool accepted = Drop(data);
    // The temporary folder cannot remove a name that is not UTF-8, and would stay behind.
    std::remove(path.c_str());
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.value(0).toStdString();
    EXPECT_EQ(NumberCount, 2);
    EXPECT_EQ(form->MemoOut->Text(), QString(" 7 8"));
}

TEST_F(DropTest, AFailingFileShowsTheErrorAndChangesNothing)
{
    Fill("3");
    const QString text = form->MemoOut->Text();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(WriteFile("bad.txt", "1,5"))});
    Drop(data);
    EXPECT_EQ(dialogs.errors, QStringList{"Invalid numeric input."});
    EXPECT_EQ(NumberCount, 3);
    EXPECT_EQ(form->MemoOut->Text(), text);
}

TEST_F(DropTest, RefusesAnythingButOneLocalFile)
{
    const QString file = WriteFile("a.txt", "1");
    QMimeData twoFiles, aFolder, remote, text;
    twoFiles.setUrls({QUrl::fromLocalFile(file), QUrl::fromLocalFile(WriteFile("b.txt", "2"))});
    aFolder.setUrls({QUrl::fromLocalFile(folder.path())});
    remote.setUrls({QUrl("https://example.org/list.txt")});
    text.setText(file);
    for (QMimeData* data : {&twoFiles, &aFolder, &remote, &text})
        EXPECT_FALSE(Drop(*data));

    // Not even one file while a modal box is open.
    QMimeData oneFile;
    oneFile.setUrls({QUrl::fromLocalFile(file)});
    QDialog box;
    box.setModal(true);
    box.show();
    EXPECT_FALSE(Drop(oneFile));
    box.hide();
    EXPECT_EQ(NumberCount, 0);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST(QtTranslations, FollowTheLanguageButOurOkStaysOk)
{
    QTranslator translator;
    ASSERT_TRUE(InstallQtTranslations(translator, QLocale(QLocale::Russian, QLocale::Russia)));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), QString("Открыть"));
    MessageBox box(nullptr, "tarveko", "Результат: 0", MessageBox::Icon::None);
    auto* ok = box.findChild<QPushButton*>("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QString("OK"));
    QCoreApplication::removeTranslator(&translator);
}

TEST(MessageBoxTest, ShowsPlainTextAndCopiesIt)
{
    const QString text = "<b>not bold</b> & 1 < 2";
    MessageBox box(nullptr, "tarveko", text, MessageBox::Icon::Stop);
    auto* label = box.findChild<QLabel*>("text");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), text);
    auto* ok = box.findChild<QPushButton*>("ok");
    EXPECT_TRUE(ok->isDefault());

    // Ctrl+C after a click into the text still reaches the box.
    box.show();
    QApplication::processEvents();
    const QPointF inside(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, inside, label->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, label->mapToGlobal(inside),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(label, &press);
    QCoreApplication::sendEvent(label, &release);
    QGuiApplication::clipboard()->clear();
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::sendEvent(box.focusWidget() ? box.focusWidget() : &box, &copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&box, &escape);
    EXPECT_FALSE(box.isVisible()) << "Esc closes the box";
}

// The output text pasted into the count field: a text far too long for the screen is shown in a
// read-only scrolling area of a box that fits the screen, its OK button in view.
TEST(MessageBoxTest, ATextTooLongForTheScreenScrollsInABoxThatFitsIt)
{
    QString text = "'";
    for (int i = 0; i < 20000; ++i)
        text += " -" + QString::number(i % 1000);
    text += "' is not a valid integer value.";
    MessageBox box(nullptr, "tarveko", text, MessageBox::Icon::Stop);
    box.show();
    QApplication::processEvents();
    EXPECT_TRUE(box.screen()->availableGeometry().contains(box.frameGeometry()))
        << box.frameGeometry().height() << " px high";
    auto* ok = box.findChild<QPushButton*>("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isVisible());
    EXPECT_TRUE(box.rect().contains(ok->geometry()));
    auto* area = box.findChild<MemoEdit*>("text");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->Text(), text);

    // Nothing the user does edits it, and the box stays open.
    area->setFocus();
    QGuiApplication::clipboard()->setText("pasted");
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* typed;
    } edits[] = {
        {Qt::Key_End, Qt::ControlModifier, ""},  {Qt::Key_X, Qt::NoModifier, "x"},
        {Qt::Key_Backspace, Qt::NoModifier, ""}, {Qt::Key_Home, Qt::ControlModifier, ""},
        {Qt::Key_Delete, Qt::NoModifier, ""},    {Qt::Key_A, Qt::ControlModifier, ""},
        {Qt::Key_X, Qt::ControlModifier, ""},    {Qt::Key_V, Qt::ControlModifier, ""},
        {Qt::Key_Z, Qt::ControlModifier, ""},    {Qt::Key_Tab, Qt::NoModifier, "\t"},
    };
    for (const auto& edit : edits) {
        QKeyEvent press(QEvent::KeyPress, edit.key, edit.modifiers, QString(edit.typed));
        QCoreApplication::sendEvent(area, &press);
    }
    QInputMethodEvent composed;
    composed.setCommitString("y");
    QCoreApplication::sendEvent(area, &composed);
    const QPointF inside(5, 5);
    QMouseEvent middle(QEvent::MouseButtonPress, inside, area->mapToGlobal(inside),
                       Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area->viewport(), &middle);
    EXPECT_EQ(area->Text(), text);
    EXPECT_TRUE(box.isVisible());

    // Ctrl+C copies the selected part, or else all of the text.
    area->setFocus();
    QKeyEvent start(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
    QCoreApplication::sendEvent(area, &start);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent select(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier);
        QCoreApplication::sendEvent(area, &select);
    }
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::sendEvent(area, &copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text.left(3));
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &right);
    QCoreApplication::sendEvent(area, &copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &enter);
    EXPECT_FALSE(box.isVisible()) << "Enter reaches the OK button";
}

// A count text of one long word (a pasted number) needs the area, since a word longer than a line
// does not fit a label, but only a few of its lines: the box is no taller than they are.
TEST(MessageBoxTest, AFewLinesOfALongWordTakeNoMoreHeightThanTheyNeed)
{
    const QString text = "'" + QString(300, u'9') + "' is not a valid integer value.";
    MessageBox box(nullptr, "tarveko", text, MessageBox::Icon::Stop);
    box.show();
    QApplication::processEvents();
    auto* area = box.findChild<MemoEdit*>("text");
    ASSERT_NE(area, nullptr);
    const int textBottom = area->CharacterRect(area->Length()).bottom();
    EXPECT_GT(textBottom, area->CharacterRect(0).bottom()) << "the word wraps";
    EXPECT_LT(textBottom, area->viewport()->height()) << "every line is in view";
    EXPECT_LT(box.height(), box.screen()->availableGeometry().height() / 2);
}

// A one-digit text must not squeeze the box until the frame cuts its caption.
TEST(MessageBoxTest, LeavesRoomForItsCaption)
{
    const QString caption = "tarveko";
    MessageBox box(nullptr, caption, "1", MessageBox::Icon::None);
    box.show();
    QApplication::processEvents();
    EXPECT_GE(box.width(), box.fontMetrics().horizontalAdvance(caption) + 64);
    EXPECT_FALSE(box.windowFlags() & Qt::WindowMinMaxButtonsHint);
}

TEST(FileDialogTest, TakesATypedNameOfAMissingFileAndOffersThePathChosenLast)
{
    QTemporaryDir folder;
    const QString last = folder.filePath("last.txt");
    QString offered;
    // Runs inside the dialog's own event loop: every way out of it closes the dialog, or the
    // test would wait for the ctest timeout.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        if (!name) {
            ADD_FAILURE() << "no file dialog with a name field is open";
            if (modal)
                modal->close();
            return;
        }
        offered = dialog->selectedFiles().value(0);
        name->setText("missing.txt");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QtDialogs dialogs;
    const std::optional<QString> chosen = dialogs.ChooseFile(nullptr, last);
    EXPECT_EQ(offered, last);
    EXPECT_EQ(chosen, std::optional<QString>(folder.filePath("missing.txt")));
}
