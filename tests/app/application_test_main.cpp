// The program's application object and its last-resort guard. This test program makes that object
// itself, as the one application object of its process, instead of the plain one of the other
// GUI suites.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QSettings>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

#include "app/application.h"
#include "core/failures.h"
#include "fake_dialogs.h"

namespace {

FakeDialogs* boxes = nullptr;

// An object whose handler of user events fails as a command would.
class FailingObject : public QObject
{
  public:
    std::function<void()> fail;
    int handled = 0;

    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++handled;
        fail();
        return true;
    }
};

} // namespace

TEST(ApplicationGuard, ShowsAFailureEscapingAHandlerAndTheLoopGoesOn)
{
    const struct
    {
        const char* what;
        std::function<void()> fail;
        QString shown;
    } cases[] = {
        {"a failure with a message", [] { throw std::runtime_error("File not found"); },
         "File not found."},
        {"a failure quoting a NUL", [] { throw EInvalidInteger(std::string("1\0002", 3)); },
         QString("'1") + QChar(0) + "2' is not a valid integer value."},
        {"anything else thrown", [] { throw 42; }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        *boxes = FakeDialogs{};
        FailingObject target;
        target.fail = c.fail;

        QEvent sent(QEvent::User);
        EXPECT_FALSE(QCoreApplication::sendEvent(&target, &sent))
            << "a failed handler handled nothing";
        // Posted events, as the event loop delivers them: the next one is delivered too.
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        QCoreApplication::processEvents();

        EXPECT_EQ(target.handled, 3);
        EXPECT_EQ(boxes->errors, QStringList(3, c.shown));
        EXPECT_EQ(boxes->captions, QStringList(3, ApplicationTitle()));
    }
}

TEST(ApplicationGuard, LeavesEventsThatRunThroughAlone)
{
    *boxes = FakeDialogs{};
    FailingObject target;
    target.fail = [] {};
    QEvent sent(QEvent::User);
    EXPECT_TRUE(QCoreApplication::sendEvent(&target, &sent));
    EXPECT_TRUE(boxes->errors.isEmpty());
}

TEST(Application, NamesTheDesktopEntryThatIsInstalled)
{
    const QString name = QGuiApplication::desktopFileName();
    EXPECT_EQ(name, QString("org.tarveko.Tarveko"));
    EXPECT_TRUE(QFile::exists(QStringLiteral(TARVEKO_SOURCE_DIR "/data/") + name + ".desktop"));
}

// The program keeps no settings, and Qt's file dialog would keep its folders in the user's: from
// start-up on, Qt's user settings can be neither read nor written.
TEST(Application, KeepsNoUserSettings)
{
    QSettings settings(QSettings::UserScope, QStringLiteral("tarveko-test"));
    EXPECT_TRUE(settings.fileName().startsWith("/dev/null/")) << settings.fileName().toStdString();
    settings.setValue("written", 1);
    settings.sync();
    EXPECT_EQ(settings.status(), QSettings::AccessError);
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    FakeDialogs dialogs;
    boxes = &dialogs;
    TApplication application(argc, argv, dialogs);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
