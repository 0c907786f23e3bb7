#pragma once
// The picture's page of the element dialog ("Grafika"): the picture from the picture folder,
// another file or the clipboard, and the stretch and anchor flags.
#include "kalvero/screens/ElementPage.h"
#include "kalvero/screens/Picture.h"

class QCheckBox;
class QLabel;
class QListWidget;

namespace kalvero {

class TPicturePage : public TElementPageOf<QWidget> {
public:
    TPicturePage(TDialogObiekt& dialog, QWidget& element) : TElementPageOf(dialog, "Grafika", 1, element) {}
    void Build(QWidget& page) override;

    // Takes a picture file as the chosen one and shows it ("(brak)" when unreadable).
    void Choose(const QString& path);

protected:
    void FillFrom(QWidget& el) override;
    void WriteTo(QWidget& el) override;

private:
    QListWidget* files_ = nullptr;
    QLabel* path_ = nullptr;
    QLabel* preview_ = nullptr;
    QCheckBox* anchor_ = nullptr;
    QCheckBox* stretch_ = nullptr;
    QString picturePath_;
    // As stored: its bytes go back unchanged unless the user picks another picture.
    TPicture picture_;
    bool chosen_ = false;
};

} // namespace kalvero
