#include "app/load_progress.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/platform.h"

namespace {
// The text changes at most this often, events are handled at most this often.
constexpr qint64 TextEveryMs = 100;
constexpr qint64 PumpEveryMs = 20;
} // namespace

LoadProgressWindow::LoadProgressWindow(QWidget* parent) : parent_(parent)
{
    clock_.start();
}

LoadProgressWindow::~LoadProgressWindow() = default;

QString LoadProgressWindow::Text(const LoadProgress& progress)
{
    return QStringLiteral("Прочитано байт: ") + QString::number(progress.bytesRead) +
           QStringLiteral(", чисел: ") + QString::number(progress.numbersRead);
}

bool LoadProgressWindow::Step(const LoadProgress& progress)
{
    const qint64 now = clock_.elapsed();
    if (!window_) {
        if (now < ShowAfterMs)
            return true;
        Show();
    } else if (now - lastPumpMs_ < PumpEveryMs) {
        return !cancelled_;
    }
    if (now - lastTextMs_ >= TextEveryMs) {
        text_->setText(Text(progress));
        lastTextMs_ = now;
    }
    lastPumpMs_ = now;
    PumpStep();
    return !cancelled_;
}

void LoadProgressWindow::Show()
{
    // What came in while the load was silent is handled first, as it would be after a short load:
    // once the modal window blocks the main window, Qt would drop a request to close it.
    QCoreApplication::processEvents();
    window_ = std::make_unique<QDialog>(parent_);
    QDialog& window = *window_;
    window.setWindowTitle(ApplicationTitle());
    window.setWindowModality(Qt::ApplicationModal);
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
}
