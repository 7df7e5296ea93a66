#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QStringView>

// A multi-line, word-wrapping plain-text editor built to stay fast on one very long line that grows
// by appends. Vertical scroll bar only. Offsets are in UTF-16 code units.
class MemoEdit : public QAbstractScrollArea
{
    Q_OBJECT

  public:
    static constexpr qsizetype DefaultCapacity = qsizetype(64) * 1024 * 1024;

    explicit MemoEdit(QWidget* parent = nullptr);
    ~MemoEdit() override;

    QString Text() const;
    // Replaces the whole text; caret to the start, view to the top. Returns false and keeps the
    // text when the new text would exceed the capacity.
    bool SetText(const QString& text);
    void Clear();
    // Same as SetText(Text() + suffix), at the cost of the suffix.
    bool Append(QStringView suffix);
    qsizetype Length() const;

    qsizetype Capacity() const;
    void SetCapacity(qsizetype capacity);

    // Setting the start leaves an empty selection with the caret there.
    void SetSelStart(qsizetype start);
    // Extends the selection from its start, puts the caret at its end and scrolls it into view.
    void SetSelLength(qsizetype length);
    qsizetype SelStart() const;
    qsizetype SelLength() const;
    qsizetype CaretPosition() const;

  signals:
    void TextChanged();
};
