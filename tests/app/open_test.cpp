#include <QApplication>

#include "window_fixture.h"

class OpenTest : public FileWindowTest
{
  protected:
    void Open(const std::optional<QString>& answer)
    {
        dialogs.fileAnswer = answer;
        form->ButtonOPen->click();
    }

    // What the program does with a file named on its command line.
    void OpenAtStart(const QString& path)
    {
        form->OpenFileLater(QFile::encodeName(path).toStdString());
        QApplication::processEvents();
    }
};

TEST_F(OpenTest, CancelChangesNothing)
{
    Fill("20");
    const TNumberArray numbers = Numbers;
    const QString text = form->MemoOut->Text();
    const QString status = form->LabelStatus->text();
    Open(std::nullopt);
    EXPECT_EQ(Numbers, numbers);
    EXPECT_EQ(NumberCount, 20);
    EXPECT_EQ(form->MemoOut->Text(), text);
    EXPECT_EQ(form->LabelStatus->text(), status);
    EXPECT_EQ(form->windowTitle(), QString("19"));
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(OpenTest, LoadsPrintsAndEnablesSolveLeavingStatusAndCaption)
{
    Fill("20");
    form->ButtonSolve->setEnabled(false);
    const TNumberArray numbers = Numbers;
    const QString status = form->LabelStatus->text();
    Open(WriteFile("three.txt", "3 -1.5 2e3\r\n"));

    EXPECT_EQ(NumberCount, 3);
    EXPECT_EQ(form->MemoOut->Text(), QString(" 3 -1.5 2000"));
    EXPECT_TRUE(std::equal(numbers.begin() + 3, numbers.end(), Numbers.begin() + 3))
        << "positions beyond the list keep the Fill's values";
    EXPECT_EQ(form->LabelStatus->text(), status);
    EXPECT_EQ(form->windowTitle(), QString("19"));
    EXPECT_TRUE(form->ButtonSolve->isEnabled());
    EXPECT_FALSE(form->Timer1.Enabled());
}

TEST_F(OpenTest, AnEmptyFileGivesAnEmptyListAndEnablesSolve)
{
    Fill("5");
    form->ButtonSolve->setEnabled(false);
    Open(WriteFile("empty.txt", ""));
    EXPECT_EQ(NumberCount, 0);
    EXPECT_TRUE(form->MemoOut->Text().isEmpty());
    EXPECT_TRUE(form->ButtonSolve->isEnabled());
}

TEST_F(OpenTest, AFailedLoadChangesNothing)
{
    const struct
    {
        QString path;
        const char* error;
    } cases[] = {
        {folder.filePath("missing.txt"), "File not found."},
        {WriteFile("bad.txt", "1 2 x 4"), "Invalid numeric input."},
        {folder.path(), "File access denied."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        Fill("4");
        dialogs.errors.clear();
        const TNumberArray numbers = Numbers;
        const QString text = form->MemoOut->Text();
        Open(c.path);
        EXPECT_EQ(dialogs.errors, QStringList{c.error});
        EXPECT_EQ(Numbers, numbers);
        EXPECT_EQ(NumberCount, 4);
        EXPECT_EQ(form->MemoOut->Text(), text);
    }
}

TEST_F(OpenTest, OffersThePathChosenLast)
{
    const QString path = WriteFile("one.txt", "1");
    Open(path);
    Open(std::nullopt);
    EXPECT_EQ(dialogs.offeredPaths, (QStringList{QString(), path}));
}

TEST_F(OpenTest, APrintTheOutputRefusesLeavesTheNewListAndSolveDisabled)
{
    form->MemoOut->SetCapacity(8);
    Open(WriteFile("long.txt", "10 20 30 40 50"));
    EXPECT_EQ(dialogs.errors, QStringList{"Text exceeds memo capacity."});
    EXPECT_EQ(NumberCount, 5);
    EXPECT_EQ(Numbers[4], 50.0);
    EXPECT_EQ(form->MemoOut->Text(), QString(" 10 20"));
    EXPECT_FALSE(form->ButtonSolve->isEnabled());
}

TEST_F(OpenTest, AFileGivenAtStartOpensAsOpenWould)
{
    OpenAtStart(WriteFile("start.txt", "5 -5 0.25"));
    EXPECT_EQ(NumberCount, 3);
    EXPECT_EQ(form->MemoOut->Text(), QString(" 5 -5 0.25"));
    EXPECT_TRUE(form->ButtonSolve->isEnabled());
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_TRUE(dialogs.offeredPaths.isEmpty()) << "no dialog shown";
    EXPECT_EQ(form->windowTitle(), QString("Тарвеко"));
}

TEST_F(OpenTest, AMissingFileGivenAtStartShowsTheBoxAndLeavesTheWindowEmpty)
{
    OpenAtStart(folder.filePath("missing.txt"));
    EXPECT_EQ(dialogs.errors, QStringList{"File not found."});
    EXPECT_EQ(NumberCount, 0);
    EXPECT_TRUE(form->MemoOut->Text().isEmpty());
    EXPECT_FALSE(form->ButtonSolve->isEnabled());
}
