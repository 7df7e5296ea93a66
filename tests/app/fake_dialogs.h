#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "app/dialogs.h"

// Records what the boxes said and answers the file dialog; runs whileOpen while a box is "open",
// as a modal loop would let events through.
struct FakeDialogs : Dialogs
{
    QStringList messages;
    QStringList errors;
    QStringList captions;
    std::optional<QString> fileAnswer;
    QStringList offeredPaths;
    std::function<void()> whileOpen;
    int beeps = 0;

    void ShowMessage(QWidget*, const QString& caption, const QString& text) override
    {
        captions << caption;
        messages << text;
        if (whileOpen)
            whileOpen();
    }
    void ShowError(QWidget*, const QString& caption, const QString& text) override
    {
        captions << caption;
        errors << text;
    }
    std::optional<QString> ChooseFile(QWidget*, const QString& initialPath) override
    {
        offeredPaths << initialPath;
        return fileAnswer;
    }
    void Beep() override { ++beeps; }
};
