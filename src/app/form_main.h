#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "app/dialogs.h"
#include "app/pump.h"
#include "app/window_watch.h"

class QLabel;
class QMimeData;
class QLineEdit;
class QPushButton;
class MemoEdit;

// The one local file, not a folder, that a drag carries, as the bytes of its name (the URL's
// percent-decoded path, so a name that is not UTF-8 keeps its bytes); empty for anything else.
std::string DroppedFile(const QMimeData* data);

// The main window.
class TFormMain : public QWidget
{
    Q_OBJECT

  public:
    explicit TFormMain(Dialogs& dialogs);
    ~TFormMain() override;

    // Controls and components.
    TOpenDialog OD;
    QPushButton* ButtonOPen;
    MemoEdit* MemoOut;
    QPushButton* ButtonSolve;
    QPushButton* ButtonFill;
    Ticker Timer1;
    QLabel* LabelStatus;
    QLineEdit* EditCount;

    // Event handlers.
    void ButtonOPenClick();
    void ButtonSolveClick();
    void ButtonFillClick();
    void Timer1Timer();

    // At most this many commands (Fill, Open, Solve, drops) run nested inside each other.
    static constexpr int MaxNestedCommands = 32;

    // Runs a handler inside the guard: any failure is shown in the error box and the program goes
    // on; what the handler changed stays changed.
    void Guarded(const std::function<void()>& handler);
    // Runs a command inside the guard, unless it would nest one command too many or start inside
    // a load: then it is refused with the system beep.
    void RunCommand(const std::function<void()>& command);
    void ShowFailure(const QString& message);
    // Opens the file of that name (bytes, as the system names it) as Open does with the name the
    // dialog delivered, inside the guard, once the event loop runs: a file given at start or
    // dropped onto the window.
    void OpenFileLater(const std::string& path);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void SetStatus(const QString& text);
    // Sets the caption to a position, passing it on to the window system at the display rate:
    // Fill sets it once per value, and a title change per value would flood the window manager.
    // Its text is made only when it is passed on. FlushCaption passes on the latest one at once.
    void SetCaption(int position);
    void FlushCaption();
    void FitDesignedFrame();
    void PrintList();
    // Loads a file into the list, prints it and enables Solve; Numbers stays as it was on failure.
    void OpenFile(const std::string& path);

    Dialogs& dialogs_;
    int runningHandlers_ = 0;
    int runningCommands_ = 0;
    bool loading_ = false;
    bool closePending_ = false;
    bool frameFitted_ = false;
    std::optional<int> pendingCaption_;
    // Set for the interval after a caption went out; captions set meanwhile wait for the timer.
    bool captionHeld_ = false;
    QTimer captionTimer_;
    // Another X client destroying the window closes it, as the close button would.
    WindowDestroyedWatch destroyedWatch_;
};
