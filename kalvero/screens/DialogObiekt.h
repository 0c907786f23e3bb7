#pragma once
// TDialogObiekt ("Edycja"): the designer's dialog for one element, page or screen window. The
// element's exact class picks the notebook page; the page is filled from the element when
// shown and written back on "OK". Without an element the caller's mode picks the page: the
// alignment of a multi-selection (12), the texts of "Zamień" (14) and the configuration folder
// chooser of the main window (5).
//
// "OK" checks every field before it writes anything, so a number that does not convert leaves
// the element as it was and the dialog open. It writes a property back only when its field was
// changed: "OK" on an untouched page leaves the element (and the saved screens) as they were.
#include <array>
#include <map>
#include <optional>

#include <QDialog>
#include <QImage>
#include <QPointer>

#include "kalvero/screens/PGauge.h"
#include "kalvero/screens/Picture.h"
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
    void SetPreview(QLabel* preview, const TPicture& picture);
    // Remembers what every field shows once the page is filled.
    void TakeShownValues();
    // True when the named field differs from what it showed when the page was filled.
    bool Changed(const char* name) const;
    // Checks every field of the mode; the message of the first refused one, or nothing.
    std::optional<QString> Check() const;
    // Page 8's rows as key=value lines.
    QStringList RowLines() const;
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
        // As filled from the element.
        TFontSpec shownFont;
        TColor shownBack = clBtnFace;
        bool FontChanged() const { return !(font == shownFont); }
        bool ForeChanged() const { return font.color != shownFont.color; }
        bool BackChanged() const { return back != shownBack; }
    };
    Sample textSample_, gaugeSample_, msgSample_;
    void Refresh(Sample& s);
    void AddSampleButtons(QWidget* page, Sample& s, const char* fontCaption, const char* backCaption,
                          const char* foreCaption);

    // Pictures as stored: their bytes go back unchanged unless the user picks another one.
    TPicture picture_;       // page 1's preview
    TPicture buttonPicture_; // page 6's preview
    bool pictureChosen_ = false;
    bool stripChosen_ = false;
    std::map<QString, QString> shownValues_;
    // The line break of the element's param text, kept when the rows are written back.
    QString paramBreak_;
    QStringList shownRows_;
};

// The main window's folder chooser as the dialog's mode 5.
class TObjectDialogFolders : public TFolderChooser {
public:
    std::optional<QString> Choose(QWidget* parent, const QString& caption, const QString& start) override;
};

} // namespace kalvero
