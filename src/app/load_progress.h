#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

#include "app/pump.h"
#include "core/number_file.h"

class QDialog;
class QEvent;
class QLabel;
class QWidget;

// The progress step of a load started from the window. For the first half second it does
// nothing at all, so a short load hands no control to the event loop. Then it shows a small
// window with the bytes and numbers read so far and «Отмена», and handles events at the
// display's pace while the load goes on; «Отмена», Esc and the window's close button stop it.
// While it is shown the user's input reaches no other window; a request to close the main window
// is handled as during any command.
class LoadProgressWindow : public QObject
{
  public:
    explicit LoadProgressWindow(QWidget* parent);
    LoadProgressWindow(const LoadProgressWindow&) = delete;
    LoadProgressWindow& operator=(const LoadProgressWindow&) = delete;
    ~LoadProgressWindow();

    // False once the user has cancelled.
    bool Step(const LoadProgress& progress);

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

  private:
    void Show();

    QWidget* parent_;
    std::int64_t startNs_ = PumpClockNs();
    PacedPump pump_;
    qint64 lastTextMs_ = 0;
    std::unique_ptr<QDialog> window_;
    QLabel* text_ = nullptr;
    bool cancelled_ = false;
};
