#include "app/form_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <limits>
#include <utility>

#include "app/application.h"
#include "app/list_state.h"
#include "app/load_progress.h"
#include "app/memo_lines.h"
#include "core/count_text.h"
#include "core/number_file.h"
#include "core/number_printer.h"
#include "core/number_text.h"
#include "core/run_search.h"
#include "memo/memo_edit.h"
#include "memo/utf16_qt.h"

namespace {

// The window as designed at 96 pixels per inch.
constexpr QPoint DesignedPosition(227, 122);
constexpr QSize DesignedFrameSize(624, 420);
constexpr QSize DesignedClientSize(616, 386);
constexpr int TickerPeriodMs = 1;
// The caption reaches the window system at most this often; a display shows no more.
constexpr int CaptionIntervalMs = 16;

// Where a file is read before it becomes the list, so that a failed or cancelled load leaves
// Numbers as shown. Static: 800 KB would not belong on the stack, where a few Opens nested in
// prints would overflow it, and loading never allocates.
TNumberArray LoadedNumbers{};

QString Decimal(int value)
{
    return QString::number(value);
}

QPushButton* MakeButton(QWidget* parent, const QString& text, QRect geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setGeometry(geometry);
    button->setAccessibleName(text);
    return button;
}

} // namespace

TFormMain::TFormMain(Dialogs& dialogs)
    : OD(dialogs), Timer1(TickerPeriodMs), dialogs_(dialogs),
      // Queued: the notice comes in the midst of the window system's event handling.
      destroyedWatch_(
          *this, [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); })
{
    setWindowTitle(QStringLiteral("Тарвеко"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tarveko.svg")));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    move(DesignedPosition);
    resize(DesignedClientSize);

    LabelStatus = new QLabel(this);
    LabelStatus->setTextFormat(Qt::PlainText);
    // No accessible name: a screen reader then reads the status text itself as the name, and Qt
    // announces each new text as a change of it. The role stays a description.
    LabelStatus->setAccessibleDescription(QStringLiteral("Состояние"));
    LabelStatus->move(5, 360);
    SetStatus(QString());

    ButtonOPen = MakeButton(this, QStringLiteral("Открыть"), {40, 8, 75, 25});

    MemoOut = new MemoEdit(this);
    MemoOut->setGeometry(8, 48, 601, 297);
    MemoOut->setAccessibleName(QStringLiteral("Вывод"));

    ButtonSolve = MakeButton(this, QStringLiteral("Решить"), {328, 8, 75, 25});
    ButtonSolve->setEnabled(false);

    ButtonFill = MakeButton(this, QStringLiteral("Заполнить"), {120, 8, 75, 25});

    EditCount = new QLineEdit(this);
    EditCount->setGeometry(200, 8, 121, 21);
    EditCount->setMaxLength(std::numeric_limits<int>::max());
    EditCount->setAccessibleName(QStringLiteral("Количество"));

    captionTimer_.setSingleShot(true);
    captionTimer_.setInterval(CaptionIntervalMs);
    connect(&captionTimer_, &QTimer::timeout, this, [this] {
        captionHeld_ = false;
        FlushCaption();
    });

    setTabOrder(ButtonOPen, MemoOut);
    setTabOrder(MemoOut, ButtonSolve);
    setTabOrder(ButtonSolve, ButtonFill);
    setTabOrder(ButtonFill, EditCount);
    ButtonOPen->setFocus();
    setAcceptDrops(true);

    connect(ButtonOPen, &QPushButton::clicked, this,
            [this] { RunCommand([this] { ButtonOPenClick(); }); });
    connect(ButtonSolve, &QPushButton::clicked, this,
            [this] { RunCommand([this] { ButtonSolveClick(); }); });
    connect(ButtonFill, &QPushButton::clicked, this,
            [this] { RunCommand([this] { ButtonFillClick(); }); });
    connect(&Timer1, &Ticker::Tick, this, [this] { Guarded([this] { Timer1Timer(); }); });
}

TFormMain::~TFormMain() = default;

void TFormMain::Guarded(const std::function<void()>& handler)
{
    ++runningHandlers_;
    PumpFullStepNext();
    if (const std::optional<QString> failure = FailureOf(handler))
        ShowFailure(*failure);
    --runningHandlers_;
    // A close asked for while a command ran takes effect once the outermost one has ended.
    if (runningHandlers_ == 0 && closePending_) {
        closePending_ = false;
        close();
    }
}

void TFormMain::RunCommand(const std::function<void()>& command)
{
    // The bound keeps the stack of nested event loops far from its end; a load's progress window
    // is modal, and a command queued before it (a drop) must not run inside the load either.
    if (runningCommands_ >= MaxNestedCommands || loading_) {
        dialogs_.Beep();
        return;
    }
    ++runningCommands_;
    Guarded(command);
    --runningCommands_;
}

void TFormMain::ShowFailure(const QString& message)
{
    dialogs_.ShowError(this, ApplicationTitle(), ErrorBoxText(message));
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    if (runningHandlers_ > 0) {
        closePending_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TFormMain::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        ReadDecimalSymbol();
    QWidget::changeEvent(event);
}

void TFormMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FitDesignedFrame();
}

void TFormMain::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // The window manager reports its frame once it has framed the window, with a move.
    FitDesignedFrame();
}

void TFormMain::FitDesignedFrame()
{
    // The designed size is the outer one; once the window system reports a frame, fit it once.
    if (frameFitted_ || !isVisible())
        return;
    const QSize frame = frameGeometry().size() - size();
    if (frame.isEmpty())
        return;
    frameFitted_ = true;
    resize(DesignedFrameSize - frame);
}

void TFormMain::SetCaption(int position)
{
    pendingCaption_ = position;
    if (!captionHeld_)
        FlushCaption();
}

void TFormMain::FlushCaption()
{
    if (!pendingCaption_)
        return;
    setWindowTitle(Decimal(*std::exchange(pendingCaption_, std::nullopt)));
    captionHeld_ = true;
    captionTimer_.start();
}

void TFormMain::SetStatus(const QString& text)
{
    LabelStatus->setText(text);
    const QSize hint = LabelStatus->sizeHint();
    LabelStatus->resize(std::max(3, hint.width()), std::max(13, hint.height()));
}

void TFormMain::PrintList()
{
    MemoLines lines(*MemoOut);
    PrintNumbers(Numbers, NumberCount, lines, PumpStep);
}

void TFormMain::ButtonFillClick()
{
    ElapsedMs = 0;
    Timer1.Start();
    const QString text = EditCount->text();
    if (text.isEmpty())
        return;
    const int count = CountFromText(text.toStdString());
    if (count < 1 || count > MaxNumbers)
        return;
    NumberCount = count;
    // The loop keeps its own end: a nested command may change NumberCount meanwhile.
    for (int k = 0; k < count; ++k) {
        PumpStep();
        Numbers[k] = FillValueFromFraction(Generator.NextFraction());
        SetCaption(k);
    }
    FlushCaption();
    SetStatus(QStringLiteral("Массив заполнился за ") + Decimal(ElapsedMs) + QStringLiteral(" мс"));
    ElapsedMs = 0;
    PrintList();
    SetStatus(LabelStatus->text() + QStringLiteral(" Массив напечатался за ") + Decimal(ElapsedMs) +
              QStringLiteral(" мс"));
    Timer1.Stop();
    ButtonSolve->setEnabled(true);
}

std::string DroppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return {};
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile())
        return {};
    // As QUrl::toLocalFile puts it together, but from the bytes: decoding to text would put
    // U+FFFD in place of bytes that are not UTF-8.
    std::string path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
    if (!url.host().isEmpty())
        path = "//" + url.host(QUrl::FullyEncoded).toStdString() + path;
    std::error_code noFolder;
    if (path.empty() || std::filesystem::is_directory(path, noFolder))
        return {};
    return path;
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event)
{
    // While a box or the file dialog is open the window takes no input, drops included.
    if (!QApplication::activeModalWidget() && !DroppedFile(event->mimeData()).empty())
        event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event)
{
    const std::string path = DroppedFile(event->mimeData());
    if (path.empty() || QApplication::activeModalWidget())
        return;
    event->acceptProposedAction();
    // Opened once the drop has been answered, so the drag source does not wait for the print.
    OpenFileLater(path);
}

void TFormMain::OpenFileLater(const std::string& path)
{
    QMetaObject::invokeMethod(
        this, [this, path] { RunCommand([this, path] { OpenFile(path); }); }, Qt::QueuedConnection);
}

void TFormMain::ButtonOPenClick()
{
    if (OD.Execute(this))
        OpenFile(QFile::encodeName(OD.FileName).toStdString());
}

void TFormMain::OpenFile(const std::string& path)
{
    int count = 0;
    try {
        const QScopedValueRollback loading(loading_, true);
        LoadProgressWindow progress(this);
        count = LoadNumbers(path, LoadedNumbers,
                            [&progress](const LoadProgress& p) { return progress.Step(p); });
    } catch (const LoadCancelled&) {
        return; // the user stopped it: nothing changes, and nothing is shown
    }
    Q_ASSERT(0 <= count && count <= MaxNumbers); // the reader stores at most MaxNumbers
    std::copy_n(LoadedNumbers.begin(), count, Numbers.begin());
    NumberCount = count;
    PrintList();
    ButtonSolve->setEnabled(true);
}

void TFormMain::ButtonSolveClick()
{
    ElapsedMs = 0;
    Timer1.Start();
    int start = 0;
    int finish = 0;
    const double sum = FindClosestRun(Numbers, 0, NumberCount - 1, start, finish, PumpStep);
    dialogs_.ShowMessage(this, ApplicationTitle(),
                         QStringLiteral("Результат: ") + QString::fromStdString(NumberText(sum)) +
                             QStringLiteral(", начало последовательности: ") + Decimal(start) +
                             QStringLiteral(", конец последовательности: ") + Decimal(finish));
    MemoOut->setFocus();
    const TextRange run = RunSelection(View(MemoOut->Text()), start, finish);
    MemoOut->SetSelStart(qsizetype(run.start));
    MemoOut->SetSelLength(qsizetype(run.end) - qsizetype(run.start));
    SetStatus(LabelStatus->text() + QStringLiteral(" Решение получено за ") + Decimal(ElapsedMs) +
              QStringLiteral(" мс"));
    Timer1.Stop();
}

void TFormMain::Timer1Timer()
{
    // Wraps like the 32-bit counter it is, after about 24 days of ticking.
    ElapsedMs = static_cast<int>(static_cast<unsigned>(ElapsedMs) + 10u);
}
