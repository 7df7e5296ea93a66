#include "app/load_progress.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/application.h"
#include "app/pump.h"

namespace {
// Shown once a load has run this long; until then a load hands no control to the event loop.
constexpr qint64 ShowAfterMs = 500;
// The text changes at most this often.
constexpr qint64 TextEveryMs = 100;

QString Text(const LoadProgress& progress)
{
    return QStringLiteral("Прочитано байт: ") + QString::number(progress.bytesRead) +
           QStringLiteral(", чисел: ") + QString::number(progress.numbersRead);
}

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}
} // namespace

LoadProgressWindow::LoadProgressWindow(QWidget* parent) : parent_(parent) {}

LoadProgressWindow::~LoadProgressWindow()
{
    qApp->removeEventFilter(this);
}

bool LoadProgressWindow::Step(const LoadProgress& progress)
{
    const qint64 now = (PumpClockNs() - startNs_) / 1'000'000;
    if (!window_) {
        if (now < ShowAfterMs)
            return true;
        Show();
    }
    if (now - lastTextMs_ >= TextEveryMs) {
        text_->setText(Text(progress));
        lastTextMs_ = now;
    }
    pump_.Step();
    return !cancelled_;
}

bool LoadProgressWindow::eventFilter(QObject* receiver, QEvent* event)
{
    // Modal by hand: the user's input to any other window is dropped. Qt's own modality would
    // also drop a request to close the main window, which must take effect after the load.
    const auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || widget->window() == window_.get())
        return false;
    // A click on another window activates it; the keyboard goes back to the progress window.
    if (event->type() == QEvent::WindowActivate && widget->isWindow())
        QTimer::singleShot(0, window_.get(), &QWidget::activateWindow);
    return IsUserInput(event->type());
}

void LoadProgressWindow::Show()
{
    window_ = std::make_unique<QDialog>(parent_);
    QDialog& window = *window_;
    window.setObjectName("loadProgress");
    window.setWindowTitle(ApplicationTitle());
    window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    text_ = new QLabel;
    text_->setObjectName("text");
    text_->setTextFormat(Qt::PlainText);
    // Room for the longest text, so the window does not change its size as the figures grow.
    text_->setMinimumWidth(
        text_->fontMetrics().horizontalAdvance(Text({std::uint64_t{1} << 40, MaxNumbers})));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"));
    cancel->setObjectName("cancel");
    cancel->setDefault(true);
    // «Отмена», Esc and the close button all reject the window.
    QObject::connect(cancel, &QPushButton::clicked, &window, &QDialog::reject);
    QObject::connect(&window, &QDialog::rejected, [this] { cancelled_ = true; });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(text_);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    window.show();
    window.activateWindow();
    qApp->installEventFilter(this);
}
