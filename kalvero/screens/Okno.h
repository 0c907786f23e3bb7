#pragma once
// TOkno: a screen window, an MDI child of the main window holding one page control with its
// screen pages.
//
// This is the window as the main window uses it: made, given pages, switched between design
// and live state, written to and read from Obrazy.gfc, freed. The pages carry no elements
// yet. A window read from a file keeps the record's bytes and writes them back unchanged, so
// opening and saving a configuration never loses a screen this build cannot show.
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QTabWidget;

namespace platform {
class ByteReader;
class ByteWriter;
} // namespace platform

namespace kalvero {

class TOkno : public QWidget {
    Q_OBJECT
public:
    // Caption of a new window.
    static constexpr const char* kDefaultCaption = "Obrazy synoptyczne";

    // Makes the window an MDI child of area, shows it and makes it the current screen window
    // (Okno). Its name is "Okno", or "Okno_1", "Okno_2"... when another window has that name.
    explicit TOkno(QMdiArea& area);
    ~TOkno() override;

    // Adds a page captioned "Obraz " and its index; the active page stays.
    void Obraz1Click();
    // Design state in edit mode, live state in run mode; binds the pages' elements.
    void FormShow(bool designState);
    bool DesignState() const { return design_; }

    // Appends the window's screen record.
    void SaveToStream(platform::ByteWriter& out);
    // Reads one screen record into this new window; throws screens::ScreenStreamError on a
    // damaged record (the caller then frees the window).
    void LoadFromStream(platform::ByteReader& in);

    // Frees the window with its MDI frame.
    void Free();

    QMdiSubWindow* SubWindow() const { return frame_; }
    int PageCount() const;
    QString PageCaption(int index) const;
    QTabWidget* Pages() const { return pages_; }

private:
    QMdiSubWindow* frame_ = nullptr;
    QTabWidget* pages_ = nullptr;
    bool design_ = false;
    // The record as read, written back as it is.
    std::optional<std::vector<uint8_t>> storedRecord_;
};

// The current screen window; cleared when it is freed.
extern QPointer<TOkno> Okno;

// The screen window inside an MDI frame, or null.
TOkno* ScreenWindowOf(QMdiSubWindow* frame);

} // namespace kalvero
