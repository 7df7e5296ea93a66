#pragma once

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "app/form_main.h"
#include "app/list_state.h"
#include "core/number_text.h"
#include "fake_dialogs.h"
#include "memo/memo_edit.h"
#include "qt_print.h"
#include "qt_wait.h"

// A fresh main window over reset list state, shown on the offscreen platform.
class WindowTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        Numbers.fill(0.0);
        NumberCount = 0;
        ElapsedMs = 0;
        Generator.Seed(12345);
        SetDecimalSymbol(U".");
        dialogs = FakeDialogs{};
        form = std::make_unique<TFormMain>(dialogs);
        form->show();
        QApplication::processEvents();
    }

    void TearDown() override { form.reset(); }

    void Fill(const QString& count)
    {
        form->EditCount->setText(count);
        form->ButtonFill->click();
    }

    // Clicks Fill through the event queue, nested inside whatever command runs then: at the next
    // full event processing, which is a command's first pump step, or a step once the pump's bound
    // has passed.
    void FillSoon(const QString& count)
    {
        QMetaObject::invokeMethod(
            form.get(), [this, count] { Fill(count); }, Qt::QueuedConnection);
    }

    // The output text a print of the current list gives.
    static QString PrintedList(int from, int to)
    {
        QString text;
        for (int k = from; k < to; ++k)
            text += u' ' + QString::fromStdString(NumberText(Numbers[k]));
        return text;
    }

    FakeDialogs dialogs;
    std::unique_ptr<TFormMain> form;
};

// A window test with a temporary folder for the number files it opens.
class FileWindowTest : public WindowTest
{
  protected:
    // Writes a new file of the folder; its path.
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    QTemporaryDir folder;
};
