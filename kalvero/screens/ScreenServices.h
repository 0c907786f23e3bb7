#pragma once
// What the screens need of the program around them: the configuration's tree to resolve
// binding paths, the operator's answers (input boxes, pickers, message boxes) and the clock.
// The main window sets them once; tests answer the prompts themselves.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>
#include <QStringList>

#include "kalvero/screens/ScreenColors.h"

class QDialog;
class QWidget;

namespace platform {
class Clock;
}

namespace kalvero {

class TSystem;
class TZmienna;
struct TFontSpec;

class TScreenPrompts {
public:
    virtual ~TScreenPrompts();
    // An input box with OK and Cancel; the answer, or nothing on Cancel.
    virtual std::optional<QString> InputQuery(QWidget* parent, const QString& caption, const QString& prompt,
                                              const QString& value) = 0;
    // A box with only OK and no icon.
    virtual void Message(QWidget* parent, const QString& caption, const QString& text) = 0;
    // A warning box with OK and Cancel; true on OK.
    virtual bool Confirm(QWidget* parent, const QString& caption, const QString& text);
    // A warning box with Yes and No, kept on top of all windows; true on Yes.
    virtual bool AskYesNo(QWidget* parent, const QString& caption, const QString& text);
    // The application's error box (conversion errors and the like).
    virtual void Error(QWidget* parent, const QString& text) = 0;
    // The date and time pickers: the date picker starts at the whole day `day`, the time picker
    // at `time` (a fraction of a day plus one day). Returns the two pickers' values after OK.
    struct DateTimeAnswer {
        double day = 0;
        double time = 0;
    };
    virtual std::optional<DateTimeAnswer> PickDateTime(QWidget* parent, const QString& caption,
                                                       const QString& prompt, double day, double time) = 0;
    // A drop-down list of lines with `selected` chosen (-1: none). The index chosen after OK,
    // or nothing on Cancel or with no item chosen.
    virtual std::optional<int> PickIndex(QWidget* parent, const QString& caption, const QString& prompt,
                                         const QStringList& lines, int selected) = 0;

    // The designer's choosers; each changes its argument and returns true on OK.
    // The variable picker on the configuration's tree, starting from text; false without a tree.
    virtual bool PickVariable(QWidget* parent, QString& text);
    virtual bool PickFont(QWidget* parent, TFontSpec& font);
    virtual bool PickColor(QWidget* parent, TColor& color);
    // A picture file (gif, jpg, jpeg, bmp, ico, emf and the other images Qt reads), starting in
    // folder at file; the chosen path.
    virtual std::optional<QString> PickPictureFile(QWidget* parent, const QString& folder, const QString& file);
    // A plain modal window with a memo holding lines; true when they were changed (lines then
    // holds the new ones). Read-only shows them and never reports a change.
    virtual bool EditLines(QWidget* parent, QStringList& lines, bool readOnly);
    // Runs a modal dialog of the designer (the element dialog, the inspector); its result.
    virtual int RunDialog(QDialog& dialog);
};

// The real dialogs.
TScreenPrompts& DefaultScreenPrompts();

struct TScreenServices {
    TSystem* system = nullptr;          // none: every binding path stays unresolved
    TScreenPrompts* prompts = nullptr;  // none: the real dialogs
    const platform::Clock* clock = nullptr; // none: the system clock
    // The open configuration's folder ("konfiguracja.ooo" is read from it).
    QString configurationFolder;
    // The program folder (pictures are in its "Grafika"); empty: the executable's folder.
    QString programFolder;
    // Told when the user changed what the screens file keeps (closing then asks to save).
    std::function<void()> changed;
};

// The services every screen window uses.
TScreenServices& ScreenServices();
TScreenPrompts& Prompts();
double ScreenNow();

// Tells the program that the user changed the screens (see TScreenServices::changed).
void NoteScreenChange();

// The program folder's "Grafika".
QString PictureFolder();

// What the elements had to change of what a screens file holds (a table cut to the columns and
// rows it takes), gathered while the file is read so that the reader can tell the user. Notes
// go to the innermost collector that exists; with none they are only logged by their element.
class TReadNotes {
public:
    struct Note {
        QPointer<QWidget> element;
        QString text; // names the element and what was changed, e.g. "tabela Tabela1: ..."
    };
    TReadNotes();
    ~TReadNotes();
    TReadNotes(const TReadNotes&) = delete;
    TReadNotes& operator=(const TReadNotes&) = delete;

    static void Add(QWidget& element, const QString& text);
    // Takes the notes gathered so far.
    std::vector<Note> Take();

private:
    TReadNotes* outer_;
    std::vector<Note> notes_;
};

// A text of the string table as a QString.
QString ScreenStr(int id);

// A variable's value text (UTF-8), or empty.
QString ValueText(TZmienna& obj, double* value = nullptr);

// Sends text to the variable through its parent dictionary's WriteParam; a refusal shows its
// message in the "Komunikat" box. A variable without a parent is not written. True when the
// value was accepted.
bool WriteToParent(QWidget* parent, TZmienna& obj, const std::string& text);

// Runs the work of a Qt slot: an exception it throws is shown in an error box instead of
// leaving the slot (and ending the program with the unsaved screens). False when one was.
bool Guarded(QWidget* parent, const std::function<void()>& work);

} // namespace kalvero
