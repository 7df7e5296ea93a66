#include "app/dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "memo/memo_edit.h"

namespace {

// What the frame's close button and margins take beside the caption.
constexpr int CaptionButtonsRoom = 64;

// Qt's own file dialog, but Open gets the file typed in the file name field. While a name is
// typed, Qt selects in the list the file the text names so far (a file "b" once "…/b" is typed)
// and can miss deselecting it as typing goes on; on Enter that stale selection would win over the
// typed name. So when the field names one file, the list's selection is dropped before Qt
// decides, and Qt handles the typed name as ever (a typed folder is opened in the dialog).
class TypedNameFileDialog : public QFileDialog
{
  public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const auto* list = findChild<QAbstractItemView*>(QStringLiteral("listView"));
        // Qt writes several names as "a" "b"; one name has no quote.
        if (field && list && !field->text().isEmpty() && !field->text().contains(u'"'))
            list->selectionModel()->clearSelection();
        QFileDialog::accept();
    }
};

// The file dialog's list as Qt's file system model gives it, but each header section's decoration
// the same icon every time: the model makes a new image for it at every paint of the header, and
// the style keeps a pixmap of each one in Qt's pixmap cache.
class SameHeaderDecorationModel : public QIdentityProxyModel
{
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        const QVariant data = QIdentityProxyModel::headerData(section, orientation, role);
        if (role != Qt::DecorationRole || orientation != Qt::Horizontal ||
            !data.canConvert<QPixmap>())
            return data;
        QIcon& icon = decorations_[section];
        if (icon.isNull())
            icon = QIcon(qvariant_cast<QPixmap>(data));
        return icon;
    }

  private:
    mutable std::map<int, QIcon> decorations_;
};

// What the frame's title bar and edges may take beside the box's own size.
constexpr int FrameRoom = 48;
// The first prefix of a text that is measured; each next one is twice as long.
constexpr qsizetype FirstMeasuredPrefix = 4096;

// Whether text, wrapped at width, stays within width and height (a word longer than a line does
// not). Measures growing prefixes, so a text far too long is turned down after measuring about as
// much of it as a screen can show.
bool FitsIn(const QFontMetrics& metrics, const QString& text, int width, int height)
{
    for (qsizetype prefix = FirstMeasuredPrefix;; prefix *= 2) {
        const qsizetype measured = std::min(prefix, text.size());
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, width, 0), Qt::TextWordWrap, text.left(measured));
        if (needed.width() > width || needed.height() > height)
            return false;
        if (measured == text.size())
            return true;
    }
}

} // namespace

MessageBox::MessageBox(QWidget* parent, const QString& caption, const QString& text, Icon icon)
    : QDialog(parent), text_(text)
{
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    // A title and a close button only: the box has a fixed size and cannot be minimised.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* row = new QHBoxLayout;
    if (icon == Icon::Stop) {
        auto* iconLabel = new QLabel;
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        iconLabel->setPixmap(
            style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(size, size));
        iconLabel->setAlignment(Qt::AlignTop);
        row->addWidget(iconLabel);
    }

    // The button's text is given here, so it stays "OK" in every language.
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName("ok");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // At most half the screen wide; the text gets the height the screen leaves beside the
    // button, the margins and the frame.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const int widest = available.width() / 2;
    const QMargins margins = layout->contentsMargins();
    const int tallest = available.height() - FrameRoom - margins.top() - margins.bottom() -
                        layout->spacing() - ok->sizeHint().height();

    if (!FitsIn(fontMetrics(), text, widest, tallest)) {
        // Too long for the screen: a read-only, scrollable area of the output text control.
        auto* area = new MemoEdit;
        area->setObjectName("text");
        area->setFixedSize(widest, tallest); // before the text, so it is wrapped once
        area->SetCapacity(std::max(area->Capacity(), text.size()));
        area->SetText(text);
        // Keys it has no use for (Enter, Esc, Copy with nothing selected) go on to the box.
        area->SetReadOnly(true);
        row->addWidget(area, 1);
        ok->setFocus();
        return;
    }
    auto* label = new QLabel(text);
    label->setObjectName("text");
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Clicking the text leaves the focus on the button, so Ctrl+C always reaches the box.
    label->setFocusPolicy(Qt::NoFocus);
    // As wide as the longest line, up to half the screen; longer lines wrap. Wide enough too
    // for the caption beside the frame's buttons, so a short text does not cut the caption.
    int natural = 0;
    for (const QString& line : text.split(u'\n'))
        natural = std::max(natural, label->fontMetrics().horizontalAdvance(line) + 1);
    const int forCaption =
        label->fontMetrics().horizontalAdvance(caption) * 5 / 4 + CaptionButtonsRoom;
    label->setMinimumWidth(std::min(std::max(natural, forCaption), widest));
    label->setMaximumWidth(widest);
    row->addWidget(label, 1);
}

void MessageBox::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        // The part the user selected, or else the whole text.
        QString selected;
        if (const auto* label = findChild<QLabel*>("text"))
            selected = label->selectedText();
        else if (const auto* area = findChild<MemoEdit*>("text"))
            selected = area->SelectedText();
        QGuiApplication::clipboard()->setText(selected.isEmpty() ? text_ : selected);
        return;
    }
    // Esc rejects through QDialog; both ends close the box the same way.
    QDialog::keyPressEvent(event);
}

void MessageBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const QScreen* s = screen();
    if (!s)
        return;
    if (auto* area = findChild<MemoEdit*>("text")) {
        // Where the frame turns out taller than allowed for, the text area gives up the
        // difference; a text of a few lines (one word too long for a line) keeps only their height.
        const int excess = std::max(0, frameGeometry().height() - s->availableGeometry().height());
        const int textHeight =
            area->CharacterRect(area->Length()).bottom() + 1 + area->CharacterRect(0).top();
        const int height = std::min(area->height() - excess,
                                    textHeight + area->height() - area->viewport()->height());
        if (height < area->height()) {
            area->setFixedHeight(height);
            adjustSize();
        }
    }
    QRect frame = frameGeometry();
    frame.moveCenter(s->availableGeometry().center());
    move(frame.topLeft());
}

bool TOpenDialog::Execute(QWidget* parent)
{
    const std::optional<QString> chosen = dialogs_.ChooseFile(parent, FileName);
    if (!chosen || chosen->isEmpty())
        return false;
    FileName = *chosen;
    return true;
}

void QtDialogs::ShowMessage(QWidget* parent, const QString& caption, const QString& text)
{
    MessageBox(parent, caption, text, MessageBox::Icon::None).exec();
}

void QtDialogs::ShowError(QWidget* parent, const QString& caption, const QString& text)
{
    MessageBox(parent, caption, text, MessageBox::Icon::Stop).exec();
}

void Dialogs::Beep()
{
    QApplication::beep();
}

QtDialogs::QtDialogs() = default;

QtDialogs::~QtDialogs()
{
    delete fileDialog_;
}

std::optional<QString> QtDialogs::ChooseFile(QWidget* parent, const QString& initialPath)
{
    // Every file listed, the default title, one file; a typed name of a missing file is
    // accepted and handed on.
    // Qt's own dialog: a native one may insist that the file exists.
    if (!fileDialog_) {
        fileDialog_ = new TypedNameFileDialog(parent);
        fileDialog_->setOption(QFileDialog::DontUseNativeDialog);
        fileDialog_->setAcceptMode(QFileDialog::AcceptOpen);
        fileDialog_->setFileMode(QFileDialog::AnyFile);
        fileDialog_->setProxyModel(new SameHeaderDecorationModel(fileDialog_));
    } else if (fileDialog_->parentWidget() != parent) {
        fileDialog_->setParent(parent, fileDialog_->windowFlags());
    }
    if (!initialPath.isEmpty())
        fileDialog_->selectFile(initialPath);
    if (fileDialog_->exec() != QDialog::Accepted || fileDialog_->selectedFiles().isEmpty())
        return std::nullopt;
    return fileDialog_->selectedFiles().constFirst();
}
