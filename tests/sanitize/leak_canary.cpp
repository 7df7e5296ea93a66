// Leaks on purpose inside a Qt event handler, where every command of the program runs. The
// sanitizer pass expects the leak checker to report exactly this leak: suppressions broad enough
// to hide it (a whole Qt library, say) would hide the program's own leaks too.
#include <QApplication>
#include <QTimer>

namespace {

// 1234 bytes, a size nothing else leaks, so that the report can be told apart.
[[gnu::noinline]] void LeakInAHandler()
{
    char* lost = new char[1234];
    lost[0] = 1;
    asm volatile("" : : "r"(lost) : "memory"); // the allocation stays, the pointer is gone
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QTimer::singleShot(0, [] {
        LeakInAHandler();
        QCoreApplication::quit();
    });
    return application.exec();
}
