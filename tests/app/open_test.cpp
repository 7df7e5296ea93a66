/*
 * Clicks Open in a real main window and compares the list, output text, status, caption and Solve
 * button before and after. The file choice comes from the fake dialogs and must be in place before
 * the click, which returns only when the load has ended. Whatever must happen during a load is
 * therefore queued or put on a timer beforehand and runs in the load's own event processing. Loads
 * from /dev/zero or a silent pipe do not end by themselves, so those tests cancel them through the
 * progress window.
 */
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTimer>
#include <cstdint>
#include <fcntl.h>
#include <qpa/qwindowsysteminterface.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/application.h"
#include "app/pump.h"

#include "window_fixture.h"

class OpenTest : public FileWindowTest
{
  protected:
    // An empty optional stands for a dialog dismissed without a choice. When this returns, the
    // load has ended and any error box has been recorded.
    void Open(const std::optional<QString>& answer)
    {
        dialogs.fileAnswer = answer;
        form->ButtonOPen->click();
    }

    // The load's progress window while it is shown.
    static QDialog* ProgressWindow()
    {
        // Looked up by object name, as the fixture holds no pointer to the window. The result is
        // null before the window appears and after it has gone, which the timer handlers take as
        // "not yet".
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == "loadProgress" && window->isVisible())
                return qobject_cast<QDialog*>(window);
        return nullptr;
    }

    // Asks to close the main window during a load of /dev/zero, as the window manager does, then
    // cancels the load.
    void CloseDuringALoad(bool whileShown)
    {
        // Synchronous delivery handles the close event before the call returns, so the window's
        // visibility can be checked on the very next line.
        const auto askToClose = [this] {
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                form->windowHandle());
        };
        // Queued before the click, so the request is handled by the load's first event processing,
        // while there is no progress window yet.
        if (!whileShown)
            QMetaObject::invokeMethod(form.get(), askToClose, Qt::QueuedConnection);
        // Counts the timer's ticks that found the window, not milliseconds.
        int shownFor = 0;
        QTimer cancel;
        QObject::connect(&cancel, &QTimer::timeout, [&] {
            QDialog* window = ProgressWindow();
            if (!window)
                return;
            // The increment stands to the left of the && so that it happens in both modes; the
            // check after the load relies on it.
            if (++shownFor == 1 && whileShown) {
                askToClose();
                EXPECT_TRUE(form->isVisible()) << "not before the load has ended";
            }
            // Without this the endless device would keep the load going and Open would not return.
            window->reject();
        });
        cancel.start(10);
        Open("/dev/zero");
        // Shows that the load lived long enough to show its window, so the close request did not
        // cut it short.
        EXPECT_GT(shownFor, 0);
        EXPECT_FALSE(form->isVisible());
    }

    // What the program does with a file named on its command line.
    void OpenAtStart(const QString& path)
    {
        form->OpenFileLater(QFile::encodeName(path).toStdString());
        // The opening waits for the event loop, which has to run before the caller's checks.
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
    // The caption is the one the Fill left, one less than its count of 20.
    EXPECT_EQ(form->windowTitle(), QString("19"));
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(OpenTest, LoadsPrintsAndEnablesSolveLeavingStatusAndCaption)
{
    Fill("20");
    // Turned off by hand: a Fill leaves Solve enabled, so the load's own enabling would not show.
    form->ButtonSolve->setEnabled(false);
    const TNumberArray numbers = Numbers;
    const QString status = form->LabelStatus->text();
    // A sign, a fraction, an exponent and a Windows line end in one file; 2e3 is printed as 2000.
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

// Decimal symbols beyond ASCII reach the output as the characters they are.
TEST_F(OpenTest, PrintsWithADecimalSymbolOfAnyWidth)
{
    // The second symbol lies above U+FFFF and takes two UTF-16 units in a QString, so a print that
    // treated it as one unit would break it.
    for (const char32_t* symbol : {U"\u066B", U"\U0001D7CE"}) {
        // Only the print uses the symbol; the file below still has points. SetUp puts "." back for
        // the next test.
        SetDecimalSymbol(symbol);
        Open(WriteFile("halves.txt", "1.5 -0.25 3"));
        const QString separator = QString::fromUcs4(symbol, 1);
        EXPECT_EQ(form->MemoOut->Text(), " 1" + separator + "5 -0" + separator + "25 3");
    }
}

TEST_F(OpenTest, AnEmptyFileGivesAnEmptyListAndEnablesSolve)
{
    // Five numbers first, so that a count of 0 afterwards is the load's doing.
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
        // The fake dialogs live through all the cases, so the box of the case before has to go.
        dialogs.errors.clear();
        const TNumberArray numbers = Numbers;
        const QString text = form->MemoOut->Text();
        Open(c.path);
        EXPECT_EQ(dialogs.errors, QStringList{c.error});
        // The whole array is compared: for "1 2 x 4" this shows that neither 1 nor 2 landed before
        // the x was met.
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
    // The first dialog has no earlier choice and offers an empty path; the second offers what the
    // first one returned.
    EXPECT_EQ(dialogs.offeredPaths, (QStringList{QString(), path}));
}

TEST_F(OpenTest, APrintTheOutputRefusesLeavesTheNewListAndSolveDisabled)
{
    // Each number takes three characters with its space: " 10 20" is 6 long, and " 30" would make
    // 9, past the capacity of 8.
    form->MemoOut->SetCapacity(8);
    Open(WriteFile("long.txt", "10 20 30 40 50"));
    EXPECT_EQ(dialogs.errors, QStringList{"Text exceeds memo capacity."});
    // The list is replaced before the print starts, so a refused print does not bring the old one
    // back.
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
    // No Fill has run, so the caption is still the one the window starts with.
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

// Records every dialog shown while it lives.
class ShownDialogs : public QObject
{
  public:
    // A filter on the application object sees the events of all objects in its thread, so dialogs
    // created later are counted too.
    ShownDialogs() { qApp->installEventFilter(this); }
    ~ShownDialogs() override { qApp->removeEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QDialog*>(watched))
            ++count;
        // False lets the event go on to its receiver.
        return false;
    }
};

// The delay is measured on the pump's clock: the same long file loads without the progress
// window while the clock stands still, and shows it once the clock has passed the delay.
TEST_F(OpenTest, TheProgressWindowShowsOnlyOnceTheLoadHasRunHalfASecond)
{
    QByteArray numbers;
    // The values run from -1000 (i = 0) to 999 (i = 1999) and start over, with a space before
    // each.
    for (int i = 0; i < MaxNumbers; ++i)
        numbers += ' ' + QByteArray::number(i % 2000 - 1000);
    const QString path = WriteFile("long.txt", numbers);
    // Static, so that the lambdas below can use it without a capture.
    static std::int64_t nowNs;
    const struct
    {
        PumpClock clock;
        int shown;
    } cases[] = {
        {[] { return nowNs; }, 0},
        {[] { return nowNs += 1'000'000'000; }, 1}, // a second passes at every reading
    };
    for (const auto& c : cases) {
        nowNs = 0;
        SetPumpClock(c.clock);
        const ShownDialogs shown;
        Open(path);
        // Taken off right after the load, so that nothing later runs on the made-up clock.
        SetPumpClock(nullptr);
        EXPECT_EQ(NumberCount, MaxNumbers);
        EXPECT_EQ(shown.count, c.shown);
    }
}

// A load that does not end by itself (an endless device, a pipe whose writer stays silent)
// shows its progress window after half a second; «Отмена» or Esc ends it without a trace, and no
// command starts inside it.
TEST_F(OpenTest, ACancelledLoadLeavesEverythingAsItWas)
{
    const QString pipe = folder.filePath("pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Opened for both reading and writing, which on Linux does not wait for another end. While
    // this descriptor is open the pipe has a writer, so a load that has read the few bytes meets
    // neither more data nor an end of file.
    const int silentWriter = open(QFile::encodeName(pipe).constData(), O_RDWR);
    ASSERT_GE(silentWriter, 0);
    ASSERT_EQ(write(silentWriter, "7 8 ", 4), 4);
    const struct
    {
        QString path;
        bool byEscape;
    } cases[] = {{"/dev/zero", false}, {"/dev/zero", true}, {pipe, false}, {pipe, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + (c.byEscape ? " Esc" : " Отмена"));
        Fill("20");
        form->ButtonSolve->setEnabled(false);
        const TNumberArray numbers = Numbers;
        const QString text = form->MemoOut->Text();
        const QString status = form->LabelStatus->text();

        // Filled while the window is shown and checked after Open, when it is gone.
        QString caption, shownText, button;
        QTimer cancel;
        int shownFor = 0;
        // Reset for each case, as exactly one beep is expected per load.
        dialogs.beeps = 0;
        QObject::connect(&cancel, &QTimer::timeout, [&] {
            QDialog* window = ProgressWindow();
            if (!window)
                return;
            // A command that reaches the event loop inside the load is refused, and what the
            // user types into the main window does not land.
            if (++shownFor == 1) {
                FillSoon("5");
                // Without the focus the key could not reach the output text anyway, and the check
                // of that text would prove nothing.
                form->MemoOut->setFocus();
                QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
                    form->windowHandle(), QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
            }
            // Cancelling waits for the fourth tick that finds the window, which gives the queued
            // Fill time to be handled first.
            if (shownFor < 4)
                return;
            cancel.stop();
            caption = window->windowTitle();
            auto* label = window->findChild<QLabel*>("text");
            auto* cancelButton = window->findChild<QPushButton*>("cancel");
            shownText = label ? label->text() : QString();
            button = cancelButton ? cancelButton->text() : QString();
            if (c.byEscape) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(window, &escape);
            } else if (cancelButton) {
                cancelButton->click();
            }
        });
        cancel.start(10);
        Open(c.path);

        EXPECT_EQ(caption, ApplicationTitle());
        // The counts differ from run to run, so only the form of the text is fixed.
        EXPECT_TRUE(
            QRegularExpression("^Прочитано байт: \\d+, чисел: \\d+$").match(shownText).hasMatch())
            << shownText.toStdString();
        EXPECT_EQ(button, QString("Отмена"));
        EXPECT_EQ(ProgressWindow(), nullptr) << "the window went away";
        EXPECT_TRUE(dialogs.errors.isEmpty());
        EXPECT_EQ(dialogs.beeps, 1);
        EXPECT_EQ(Numbers, numbers);
        EXPECT_EQ(NumberCount, 20);
        EXPECT_EQ(form->MemoOut->Text(), text);
        EXPECT_EQ(form->LabelStatus->text(), status);
        EXPECT_FALSE(form->ButtonSolve->isEnabled());
    }
    // Held open until here: with the last writer gone, a reader would meet the end of the file and
    // the load could end by itself.
    close(silentWriter);
}

// A close of the main window asked for during a load, before the progress window appears or
// while it is shown, takes effect once the load has ended, as during any command.
TEST_F(OpenTest, AskingToCloseBeforeTheProgressWindowClosesTheWindowAfterTheLoad)
{
    CloseDuringALoad(false);
}

TEST_F(OpenTest, AskingToCloseWhileTheProgressWindowIsShownClosesTheWindowAfterTheLoad)
{
    // The first tick that finds the window asks for the close, checks that the main window is
    // still there, and then cancels the load.
    CloseDuringALoad(true);
}
