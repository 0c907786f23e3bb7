#pragma once
// TDialogObiekt ("Edycja"): the designer's dialog for one element, page or screen window. The
// element's exact class picks the notebook page; the page is filled from the element when
// shown and written back on "OK". Without an element the caller's mode picks the page: the
// alignment of a multi-selection (12), the texts of "Zamień" (14) and the configuration folder
// chooser of the main window (5).
//
// "OK" checks every field before it writes anything, so a number that does not convert leaves
// the element as it was and the dialog open.
#include <array>
#include <optional>

#include <QDialog>
#include <QImage>
#include <QPointer>

#include "kalvero/screens/PGauge.h"
#include "kalvero/shell/ShellServices.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QStackedWidget;
class QTableWidget;
class QTreeView;
class QFileSystemModel;

namespace kalvero {

class TDialogObiekt : public QDialog {
    Q_OBJECT
public:
    explicit TDialogObiekt(QWidget* owner = nullptr);
    ~TDialogObiekt() override;

    QString PictureFolder;
    QString PicturePath;
    QString ConfigFolder;
    QPointer<QWidget> Element;
    int DialogMode = 0;
    int AlignHorizontal = 0;
    int AlignVertical = 0;

    // Picks the mode and the page and fills it; called when the dialog is shown.
    void FormShow();
    // Writes the page back to the element; accepts the dialog unless a field was refused.
    void OKBtnClick();
    // The notebook page shown (0-12).
    int PageIndex() const;
    // The help topic of "Pomoc" for the current mode.
    int HelpTopic() const;
    // Opens a help topic by number; without it "Pomoc" does nothing.
    static std::function<void(int topic)> HelpHook;

    // Page 1: takes a picture file as the chosen one and shows it ("(brak)" when unreadable).
    void ChoosePicture(const QString& path);
    // Page 8: "Wstaw wiersz", "Usuń wiersz" and "Zmienne..." on the current row.
    void InsertRow();
    void DeleteRow();
    void PickRowVariable();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildPages();
    void ShowSample(QLabel* sample, QLabel* fontName, const TFontSpec& font, TColor back);
    void SetPreview(QLabel* preview, const QImage& image);
    // Checks every field of the mode; the message of the first refused one, or nothing.
    std::optional<QString> Check() const;
    void Write();

    QStackedWidget* notebook_ = nullptr;
    std::array<QWidget*, 13> pages_{};
    bool shown_ = false;

    // Samples of pages 2, 4 and 12: their fonts and colours are what "OK" writes.
    struct Sample {
        QLabel* label = nullptr;
        QLabel* fontName = nullptr;
        TFontSpec font;
        TColor back = clBtnFace;
    };
    Sample textSample_, gaugeSample_, msgSample_;
    void Refresh(Sample& s);
    void AddSampleButtons(QWidget* page, Sample& s, const char* fontCaption, const char* backCaption,
                          const char* foreCaption);

    QImage picture_;      // page 1's preview
    QImage buttonImage_;  // page 6's preview
};

// The main window's folder chooser as the dialog's mode 5.
class TObjectDialogFolders : public TFolderChooser {
public:
    std::optional<QString> Choose(QWidget* parent, const QString& caption, const QString& start) override;
};

} // namespace kalvero
