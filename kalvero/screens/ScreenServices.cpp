/*
 * Connects the screens to the surrounding program through a process-wide TScreenServices record,
 * the Qt dialogs behind TScreenPrompts, a stack of read-note collectors, and helpers that read and
 * write variables through CP1250 text. Prompts, ScreenNow and PictureFolder each use the
 * configured service when one is set. Otherwise they fall back to the real dialogs, the system
 * clock or the executable's folder. Guarded wraps slot work so that an exception ends in an error
 * box.
 */
#include "kalvero/screens/ScreenServices.h"

#include <new>
#include <utility>

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QPlainTextEdit>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "kalvero/frame/ShellServices.h"
#include "kalvero/frame/VariablePicker.h"
#include "kalvero/model/Flags.h"
#include "kalvero/model/Slownik.h"
#include "kalvero/model/Zmienna.h"
#include "kalvero/screens/elements/gauge/PGauge.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"
#include "platform/datetime/Clock.h"
#include "platform/datetime/DateTime.h"

namespace kalvero {

namespace {

// The dialog of the pickers and the list: the message and room below it, OK and Cancel.
class PromptDialog : public QDialog {
public:
    PromptDialog(QWidget* parent, const QString& caption, const QString& prompt) : QDialog(parent)
    {
        setWindowTitle(caption);
        layout_ = new QVBoxLayout(this);
        layout_->addWidget(new QLabel(prompt, this));
    }
    // The label comes first, widgets added here follow in order, and Run appends the buttons last,
    // so Add must be called before Run.
    void Add(QWidget* w) { layout_->addWidget(w); }
    bool Run()
    {
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout_->addWidget(buttons);
        return exec() == QDialog::Accepted;
    }

private:
    QVBoxLayout* layout_;
};

QDateTime ToQDateTime(double days)
{
    // Counts days from 1899-12-30 midnight, with the fraction as the time of day: 1.5 gives
    // 1899-12-31 12:00, rounded to whole milliseconds.
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return epoch.addMSecs(static_cast<qint64>(std::llround(days * 86400000.0)));
}

double FromQDateTime(const QDateTime& t)
{
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    // Inverse of ToQDateTime: 1899-12-31 06:00 gives 1.25.
    return static_cast<double>(epoch.msecsTo(t)) / 86400000.0;
}

class RealPrompts : public TScreenPrompts {
public:
    std::optional<QString> InputQuery(QWidget* parent, const QString& caption, const QString& prompt,
                                      const QString& value) override
    {
        bool ok = false;
        const QString answer = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value, &ok);
        // ok is false when the box was cancelled or closed.
        if (!ok)
            return std::nullopt;
        return answer;
    }
    void Message(QWidget* parent, const QString& caption, const QString& text) override
    {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
        box.exec();
    }
    void Error(QWidget* parent, const QString& text) override
    {
        QMessageBox::critical(parent, QString::fromUtf8(kAppTitle), text);
    }
    std::optional<DateTimeAnswer> PickDateTime(QWidget* parent, const QString& caption, const QString& prompt,
                                               double day, double time) override
    {
        PromptDialog dlg(parent, caption, prompt);
        auto* date = new QDateEdit(ToQDateTime(day).date(), &dlg);
        date->setCalendarPopup(true);
        auto* clock = new QTimeEdit(ToQDateTime(time).time(), &dlg);
        clock->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        dlg.Add(date);
        dlg.Add(clock);
        if (!dlg.Run())
            return std::nullopt;
        // The date picker's answer is taken at midnight, so the returned day is a whole number.
        const QDateTime dayTime(date->date(), QTime(0, 0));
        // The time picker keeps its day (the start's one day) and only its time changes.
        const QDateTime timeTime(ToQDateTime(time).date(), clock->time());
        // Trace: time 1.25 starts the picker at 06:00 on 1899-12-31; choosing 08:00 returns about
        // 1.3333, keeping the whole-day part.
        return DateTimeAnswer{FromQDateTime(dayTime), FromQDateTime(timeTime)};
    }
    std::optional<int> PickIndex(QWidget* parent, const QString& caption, const QString& prompt,
                                 const QStringList& lines, int selected) override
    {
        PromptDialog dlg(parent, caption, prompt);
        auto* list = new QComboBox(&dlg);
        list->addItems(lines);
        // An out-of-range selected value, like a negative one, leaves the box with no current
        // item, which OK then reports as nothing.
        list->setCurrentIndex(selected >= 0 && selected < lines.size() ? selected : -1);
        list->setFixedWidth(130);
        dlg.Add(list);
        if (!dlg.Run() || list->currentIndex() < 0)
            return std::nullopt;
        return list->currentIndex();
    }
};

} // namespace

TScreenPrompts::~TScreenPrompts() = default;

bool TScreenPrompts::Confirm(QWidget* parent, const QString& caption, const QString& text)
{
    // Closing the box by Escape or the title bar also gives Cancel, so only an explicit OK
    // confirms.
    return QMessageBox::warning(parent, caption, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

bool TScreenPrompts::PickVariable(QWidget* parent, QString& text)
{
    TSystem* root = ScreenServices().system;
    // Without a configured tree the picker is not opened and text stays as it was.
    return root && OpenVariablePicker(parent, *root, text);
}

bool TScreenPrompts::PickFont(QWidget* parent, TFontSpec& font)
{
    QFontDialog dialog(parent);
    dialog.setCurrentFont(font.ToQFont());
    // A part the dialog still shows as it began was not changed: it keeps its exact value (a
    // family this desktop lacks, a Height between two point sizes), so OK alone changes nothing.
    const QFont shown = dialog.currentFont();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QFont f = dialog.selectedFont();
    if (f.family() != shown.family())
        font.name = f.family();
    // pointSize is -1 for a font sized in pixels, and 10 points is used then.
    if (f.pointSize() != shown.pointSize())
        font.height = FontHeightOfSize(f.pointSize() > 0 ? f.pointSize() : 10);
    // Each style flag is copied only when the user toggled it, as with the family and size above.
    auto take = [](bool& part, bool was, bool now) {
        if (now != was)
            part = now;
    };
    take(font.bold, shown.bold(), f.bold());
    take(font.italic, shown.italic(), f.italic());
    take(font.underline, shown.underline(), f.underline());
    take(font.strikeOut, shown.strikeOut(), f.strikeOut());
    return true;
}

bool TScreenPrompts::PickColor(QWidget* parent, TColor& color)
{
    const QColor c = QColorDialog::getColor(ToQColor(color), parent);
    if (!c.isValid())
        return false;
    // Packs red low and blue in the third byte with a zero top byte. A system colour chosen here
    // therefore comes back as the fixed colour the palette showed.
    color = TColor(c.red() | (c.green() << 8) | (c.blue() << 16));
    return true;
}

std::optional<QString> TScreenPrompts::PickPictureFile(QWidget* parent, const QString& folder, const QString& file)
{
    // The dialog opens at file inside folder; an empty result means it was cancelled.
    const QString path = QFileDialog::getOpenFileName(
        parent, QString(), QDir(folder).filePath(file),
        QStringLiteral("Obrazy (*.gif *.jpg *.jpeg *.bmp *.ico *.emf *.png);;Wszystkie (*)"));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

bool TScreenPrompts::EditLines(QWidget* parent, QStringList& lines, bool readOnly)
{
    QDialog dlg(parent);
    auto* memo = new QPlainTextEdit(lines.join(QLatin1Char('\n')), &dlg);
    memo->setReadOnly(readOnly);
    auto* layout = new QVBoxLayout(&dlg);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memo);
    dlg.resize(400, 300);
    // The window has no buttons, so however it was closed, only the document's modified flag
    // decides whether the lines changed.
    dlg.exec();
    if (readOnly || !memo->document()->isModified())
        return false;
    // Splits on the same newline used to join, so untouched lines come back as they went in.
    lines = memo->toPlainText().split(QLatin1Char('\n'));
    return true;
}

int TScreenPrompts::RunDialog(QDialog& dialog) { return dialog.exec(); }

bool TScreenPrompts::AskYesNo(QWidget* parent, const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return box.exec() == QMessageBox::Yes;
}

TScreenPrompts& DefaultScreenPrompts()
{
    // Created on first use and kept until the program ends.
    static RealPrompts prompts;
    return prompts;
}

TScreenServices& ScreenServices()
{
    static TScreenServices services;
    return services;
}

TScreenPrompts& Prompts()
{
    TScreenPrompts* p = ScreenServices().prompts;
    // A test can set prompts to answer dialogs itself; otherwise the real ones are used.
    return p ? *p : DefaultScreenPrompts();
}

double ScreenNow()
{
    const platform::Clock* c = ScreenServices().clock;
    // A configured clock takes precedence over the system one.
    return c ? c->now() : platform::systemClock().now();
}

QString PictureFolder()
{
    // An empty programFolder means the executable's directory.
    const QString program = ScreenServices().programFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                                      : ScreenServices().programFolder;
    return QDir(program).filePath(QStringLiteral("Grafika"));
}

namespace {
// Top of a stack of live collectors; each TReadNotes links through outer_ to the one it hid.
TReadNotes* innermostNotes = nullptr;
} // namespace

// Construction pushes and destruction pops, so collectors must end in reverse order of creation,
// as scoped objects do.
TReadNotes::TReadNotes() : outer_(innermostNotes) { innermostNotes = this; }

TReadNotes::~TReadNotes() { innermostNotes = outer_; }

void TReadNotes::Add(QWidget& element, const QString& text)
{
    // With no collector alive the note is dropped here.
    if (!innermostNotes)
        return;
    // A count stored twice (the grid's own property and its param) is told once.
    for (const Note& n : innermostNotes->notes_)
        if (n.element == &element && n.text == text)
            return;
    innermostNotes->notes_.push_back({&element, text});
}

// Leaves the collector empty, so each call returns only notes added since the previous one.
std::vector<TReadNotes::Note> TReadNotes::Take() { return std::exchange(notes_, {}); }

QString ScreenStr(int id) { return QString::fromStdString(LoadStrUtf8(id)); }

QString ValueText(TZmienna& obj, double* value)
{
    std::string text;
    // GetValue fills text in CP1250, which is converted to UTF-8 for Qt.
    const double v = obj.GetValue(&text);
    if (value)
        *value = v;
    return QString::fromStdString(platform::cp1250ToUtf8(text));
}

bool WriteToParent(QWidget* parent, TZmienna& obj, const std::string& text)
{
    TSlownik* dict = obj.Parent();
    if (!dict)
        return false;
    std::string message;
    const std::string ansi = platform::utf8ToCp1250(text);
    // The text is sent in CP1250 under the negated id. Only a result of 1 counts as accepted;
    // anything else shows the dictionary's message.
    if (dict->WriteParam(-obj.id, ansi.c_str(), message) == 1)
        return true;
    Prompts().Message(parent, ScreenStr(40032), QString::fromStdString(platform::cp1250ToUtf8(message)));
    return false;
}

void NoteScreenChange()
{
    // Without a listener a change goes unreported.
    if (ScreenServices().changed)
        ScreenServices().changed();
}

bool Guarded(QWidget* parent, const std::function<void()>& work)
{
    QString text;
    try {
        work();
        return true;
    } catch (const std::bad_alloc&) {
        text = QStringLiteral("Za mało pamięci do wykonania polecenia.");
    } catch (const std::exception& e) {
        text = QStringLiteral("Błąd: %1").arg(QString::fromUtf8(e.what()));
    } catch (...) {
        text = QStringLiteral("Nieznany błąd.");
    }
    // The error box itself must not throw out of the slot either.
    try {
        Prompts().Error(parent, text);
    } catch (...) {
    }
    return false;
}

} // namespace kalvero
