// Qt's standard dialogs in Polish once the translations are installed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include "platform/qtlocale/QtTranslations.h"

namespace {

QStringList ButtonTexts(const QWidget& w)
{
    QStringList texts;
    for (const QPushButton* b : w.findChildren<QPushButton*>())
        texts << b->text().remove(QLatin1Char('&'));
    return texts;
}

// Runs with only an empty temporary folder to install from, so the call must report false, and the
// message box built afterwards must still carry Qt's own untranslated "Yes".
TEST(QtTranslations, AFolderWithoutThemLeavesQtsTextsAsTheyAre)
{
    QTemporaryDir empty;
    EXPECT_FALSE(platform::installPolishQtTranslations(empty.path()));
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(ButtonTexts(box).contains(QStringLiteral("Yes")));
}

TEST(QtTranslations, TheFileDialogAndMessageBoxesSpeakPolish)
{
    // The call without a folder argument must find and install the translations; every check below
    // depends on it.
    ASSERT_TRUE(platform::installPolishQtTranslations());

    QMessageBox box(QMessageBox::Question, QString(), QString(),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const QStringList boxButtons = ButtonTexts(box);
    for (const char* polish : {"Tak", "Nie", "Anuluj"})
        EXPECT_TRUE(boxButtons.contains(QString::fromUtf8(polish))) << boxButtons.join(u',').toStdString();

    QFileDialog dialog;
    // Qt's own widget dialog is forced, since a native dialog has no Qt buttons or labels among
    // its children to collect.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QStringList dialogButtons = ButtonTexts(dialog);
    for (const char* polish : {"Zachowaj", "Anuluj"})
        EXPECT_TRUE(dialogButtons.contains(QString::fromUtf8(polish))) << dialogButtons.join(u',').toStdString();
    QStringList labels;
    for (const QLabel* l : dialog.findChildren<QLabel*>())
        labels << l->text();
    // "Look in:" is Qt's untranslated label; its absence shows the labels were translated along
    // with the buttons.
    EXPECT_FALSE(labels.contains(QStringLiteral("Look in:"))) << labels.join(u',').toStdString();
}

} // namespace
