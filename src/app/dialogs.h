#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <optional>

class QFileDialog;
class QWidget;

// The boxes and the file dialog the window opens; tests put their own in place.
class Dialogs
{
  public:
    virtual ~Dialogs() = default;
    // The plain message box: no icon, one "OK"; returns once it is closed.
    virtual void ShowMessage(QWidget* parent, const QString& caption, const QString& text) = 0;
    // The error box: the stop icon and one "OK".
    virtual void ShowError(QWidget* parent, const QString& caption, const QString& text) = 0;
    // The file-open dialog: the chosen path, or nothing when cancelled. Offers initialPath as
    // the file name when it is not empty.
    virtual std::optional<QString> ChooseFile(QWidget* parent, const QString& initialPath) = 0;
    // The system beep of a refused click.
    virtual void Beep();
};

// The real boxes and dialog.
class QtDialogs : public Dialogs
{
  public:
    QtDialogs();
    ~QtDialogs() override;
    QtDialogs(const QtDialogs&) = delete;
    QtDialogs& operator=(const QtDialogs&) = delete;

    void ShowMessage(QWidget* parent, const QString& caption, const QString& text) override;
    void ShowError(QWidget* parent, const QString& caption, const QString& text) override;
    std::optional<QString> ChooseFile(QWidget* parent, const QString& initialPath) override;

  private:
    // One file dialog for the run, made when first shown (each new one would keep the pixmaps of
    // its icons for the run); it goes with the window it is shown over, or else with these.
    QPointer<QFileDialog> fileDialog_;
};

// The file-open dialog component: remembers the path chosen last and offers it next time.
class TOpenDialog
{
  public:
    explicit TOpenDialog(Dialogs& dialogs) : dialogs_(dialogs) {}
    // Shows the dialog; true when a file was chosen, which is then FileName.
    bool Execute(QWidget* parent);
    QString FileName;

  private:
    Dialogs& dialogs_;
};

// A modal box of plain (never rich) text with one "OK" button that is both default and escape
// button; at most half the screen wide, centred on the screen, never larger than the screen's
// available area: a text too long for it is shown in a read-only, scrollable area. Ctrl+C copies
// the selected part of the text, or else all of it.
class MessageBox : public QDialog
{
    Q_OBJECT

  public:
    enum class Icon { None, Stop };
    MessageBox(QWidget* parent, const QString& caption, const QString& text, Icon icon);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QString text_;
};
