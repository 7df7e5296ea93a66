// The program's memory over many rounds of Fill, Solve and Open in a shown window, with the real
// boxes and file dialog (each answered as soon as it is open): the heap in use and the resident
// size after the first round and as the rounds go on, and the growth per round after the first.
// Run with QT_QPA_PLATFORM=offscreen (the default here) or on a real display. Argument: rounds
// (300 when none is given).
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <unistd.h>
#include <utility>

#include "app/dialogs.h"
#include "app/form_main.h"

namespace {

constexpr int Values = 1000;

struct Memory
{
    double heapKb, residentKb;
};

Memory MemoryNow()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return {double(mallinfo2().uordblks) / 1024,
            double(resident) * double(sysconf(_SC_PAGESIZE)) / 1024};
}

// Answers each box and dialog once it has painted, as a user would see it: the file dialog with
// fileName, a box with OK.
class Answerer : public QObject
{
  public:
    explicit Answerer(QString fileName) : fileName_(std::move(fileName))
    {
        qApp->installEventFilter(this);
        connect(&timer_, &QTimer::timeout, this, [this] { Answer(); });
        timer_.start(1);
    }
    int answered = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget &&
            widget->window() == QApplication::activeModalWidget())
            painted_ = widget->window();
        return false;
    }

  private:
    void Answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal != painted_)
            return;
        painted_ = nullptr;
        ++answered;
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            if (auto* field = dialog->findChild<QLineEdit*>("fileNameEdit"))
                field->setText(fileName_);
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        } else if (auto* box = qobject_cast<QDialog*>(modal)) {
            box->accept();
        }
    }

    QString fileName_;
    QTimer timer_;
    QWidget* painted_ = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;

    QTemporaryDir folder;
    const QString file = folder.filePath("numbers.txt");
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        for (int k = 0; k < Values; ++k)
            out.write(QByteArray::number(k % 2000 - 1000) + ' ');
    }

    QtDialogs dialogs;
    TFormMain form(dialogs);
    form.show();
    QCoreApplication::processEvents();
    Answerer answerer(file);

    Memory first{};
    std::printf("%-8s %12s %14s\n", "round", "heap KB", "resident KB");
    for (int round = 1; round <= rounds; ++round) {
        form.EditCount->setText(QString::number(Values));
        form.ButtonFill->click();
        form.ButtonSolve->click();
        form.ButtonOPen->click();
        QCoreApplication::processEvents();
        const Memory now = MemoryNow();
        if (round == 1)
            first = now;
        if (round == 1 || round % 50 == 0 || round == rounds)
            std::printf("%-8d %12.0f %14.0f\n", round, now.heapKb, now.residentKb);
        if (round == rounds && rounds > 1)
            std::printf("growth per round after the first: heap %.2f KB, resident %.2f KB\n",
                        (now.heapKb - first.heapKb) / (rounds - 1),
                        (now.residentKb - first.residentKb) / (rounds - 1));
    }
    // Two a round: Solve's box and the file dialog.
    if (answerer.answered != 2 * rounds) {
        std::fprintf(stderr, "answered %d boxes and dialogs, not %d\n", answerer.answered,
                     2 * rounds);
        return 1;
    }
    return 0;
}
