// What a screen reader learns of the window, through Qt's accessibility layer in process: CI has
// no accessibility bus, so the test turns the layer on itself, as a bridge would when a screen
// reader starts.
#include <QAccessible>
#include <QKeyEvent>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <vector>

#include "window_fixture.h"

namespace {

// The notices the accessibility layer passes on to a screen reader while it is on.
class AccessibilityTest : public WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        layer_ = QGuiApplicationPrivate::platformIntegration()->accessibility();
        ASSERT_NE(layer_, nullptr);
        layer_->setActive(true);
        notices.clear();
        QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            notices.push_back({event->object(), event->type()});
        });
    }
    void TearDown() override
    {
        QAccessible::installUpdateHandler(nullptr);
        if (layer_)
            layer_->setActive(false);
        WindowTest::TearDown();
    }

    // How many notices of that kind concern object.
    static long Count(const QObject* object, QAccessible::Event type)
    {
        return std::count(notices.begin(), notices.end(), Notice{object, type});
    }

    using Notice = std::pair<const QObject*, QAccessible::Event>;
    static inline std::vector<Notice> notices;

  private:
    QPlatformAccessibility* layer_ = nullptr;
};

} // namespace

TEST_F(AccessibilityTest, AScreenReaderReadsTheStatusLineAndHearsEachNewText)
{
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(form->LabelStatus);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(QAccessible::Description), QString("Состояние"));

    Fill("3");
    const QString text = form->LabelStatus->text();
    ASSERT_TRUE(text.startsWith("Массив заполнился за ")) << text.toStdString();
    EXPECT_EQ(status->text(QAccessible::Name), text);
    // Fill sets the status twice: the fill time, then the print time appended.
    EXPECT_EQ(Count(form->LabelStatus, QAccessible::NameChanged), 2);

    notices.clear();
    form->ButtonSolve->click();
    EXPECT_EQ(status->text(QAccessible::Name), form->LabelStatus->text());
    EXPECT_TRUE(form->LabelStatus->text().contains(" Решение получено за "));
    EXPECT_EQ(Count(form->LabelStatus, QAccessible::NameChanged), 1);
}

// Solve selects the run in the output text and a screen reader hears of it; Right then drops the
// selection where the caret stands, and it hears that too, with no caret move.
TEST_F(AccessibilityTest, AScreenReaderHearsTheSolveSelectionAndItsEnd)
{
    Fill("20");
    notices.clear();
    form->ButtonSolve->click();
    ASSERT_GT(form->MemoOut->SelLength(), 0);
    EXPECT_EQ(Count(form->MemoOut, QAccessible::TextSelectionChanged), 1);
    EXPECT_GE(Count(form->MemoOut, QAccessible::TextCaretMoved), 1);

    notices.clear();
    const qsizetype caret = form->MemoOut->CaretPosition();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(form->MemoOut, &right);
    ASSERT_EQ(form->MemoOut->SelLength(), 0);
    ASSERT_EQ(form->MemoOut->CaretPosition(), caret);
    EXPECT_EQ(Count(form->MemoOut, QAccessible::TextSelectionChanged), 1);
    EXPECT_EQ(Count(form->MemoOut, QAccessible::TextCaretMoved), 0);
}
