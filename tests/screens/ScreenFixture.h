/*
 * Builds the screen tests' world: SetUp initialises a system, adds three variables to the values
 * list and a fake device dictionary holding a fourth, then points the global ScreenServices at the
 * system, the scripted prompts and a manual clock. FakeDevice records every WriteParam call and
 * answers with a status and message the test sets. ScriptedPrompts stands in for every dialog:
 * each call logs what it started from and returns an answer the test queued or set, an empty
 * answer meaning Cancel. TearDown deletes the area's windows first, then resets ScreenServices to
 * a default so no pointer into the fixture outlives the test.
 */
#pragma once
// A configuration tree with the variables the screens bind to, a device dictionary whose
// writes the test answers, an MDI area for the windows, and prompts answered by the test.
#include <deque>
#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRect>

#include <gtest/gtest.h>

#include "kalvero/model/FixedLists.h"
#include "kalvero/model/Slownik.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/screens/ScreenServices.h"
#include "kalvero/screens/elements/gauge/PGauge.h"
#include "platform/datetime/Clock.h"

// Readable QStrings and rectangles in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// Prints a rectangle as "x,y widthxheight", for example "5,6 120x70".
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace kalvero::test {

// A device dictionary: remembers what it was asked to write and answers as told.
class FakeDevice : public TSlownik {
public:
    // Named "Dev", so its variables are reached as "$Dev.<name>", as $Dev.U1 is.
    FakeDevice() : TSlownik("Dev", "test device", 0) {}
    // Logs the index and text, copies answerMessage into message and returns answerStatus, which
    // is 1 unless the test changes it.
    int WriteParam(int index, const char* text, std::string& message) override
    {
        writes.push_back({index, text});
        message = answerMessage;
        return answerStatus;
    }
    struct Write {
        int index;
        std::string text;
    };
    std::vector<Write> writes;
    int answerStatus = 1;
    std::string answerMessage;
};

class ScriptedPrompts : public TScreenPrompts {
public:
    // Every call is logged; answers are used from the front, and an empty queue or a null QString
    // gives nullopt, the Cancel answer, while an empty but non-null QString answers an empty text.
    std::optional<QString> InputQuery(QWidget*, const QString& caption, const QString& prompt,
                                      const QString& value) override
    {
        queries.push_back({caption, prompt, value});
        if (answers.empty())
            return std::nullopt;
        const QString a = answers.front();
        answers.pop_front();
        if (a.isNull())
            return std::nullopt;
        return a;
    }
    void Message(QWidget*, const QString& caption, const QString& text) override
    {
        messages.push_back({caption, text});
    }
    void Error(QWidget*, const QString& text) override { errors.push_back(text); }
    // Confirm and AskYesNo share one log and one answer, so the log alone does not tell which was
    // asked.
    bool Confirm(QWidget*, const QString& caption, const QString& text) override
    {
        confirms.push_back({caption, text});
        return confirmAnswer;
    }
    bool AskYesNo(QWidget*, const QString& caption, const QString& text) override
    {
        confirms.push_back({caption, text});
        return confirmAnswer;
    }
    // Logs the day and time the picker started from and returns dateAnswer, which is nullopt,
    // Cancel, unless set.
    std::optional<DateTimeAnswer> PickDateTime(QWidget*, const QString&, const QString&, double day,
                                               double time) override
    {
        pickerStarts.push_back({day, time});
        return dateAnswer;
    }
    // Logs the lines and the preselected index; indexAnswer stays nullopt, Cancel, unless the test
    // sets it.
    std::optional<int> PickIndex(QWidget*, const QString&, const QString&, const QStringList& lines,
                                 int selected) override
    {
        listShown.push_back({lines, selected});
        return indexAnswer;
    }

    struct Query {
        QString caption, prompt, value;
    };
    struct Shown {
        QString caption, text;
    };
    struct ListShown {
        QStringList lines;
        int selected;
    };
    std::deque<QString> answers; // a null QString answers Cancel
    std::vector<Query> queries;
    std::vector<Shown> messages;
    std::vector<Shown> confirms;
    // Every confirmation and yes-no question is refused unless the test sets this.
    bool confirmAnswer = false;
    std::vector<QString> errors;
    std::vector<DateTimeAnswer> pickerStarts;
    std::optional<DateTimeAnswer> dateAnswer;
    std::vector<ListShown> listShown;
    std::optional<int> indexAnswer;

    // The designer's choosers: each records where it started and answers as told (nothing: Cancel).
    bool PickVariable(QWidget*, QString& text) override { return Answer(variableStarts, text, variableAnswer); }
    // With fontDialog set the start is logged and the base class runs its own dialog; otherwise
    // the answer comes from fontAnswer.
    bool PickFont(QWidget* parent, TFontSpec& font) override
    {
        if (fontDialog) {
            fontStarts.push_back(font);
            return TScreenPrompts::PickFont(parent, font);
        }
        return Answer(fontStarts, font, fontAnswer);
    }
    bool PickColor(QWidget*, TColor& color) override { return Answer(colorStarts, color, colorAnswer); }
    std::optional<QString> PickPictureFile(QWidget*, const QString&, const QString& file) override
    {
        pictureStarts.push_back(file);
        return pictureAnswer;
    }
    // The lines are logged first; read-only editing or no answer returns false and leaves the
    // lines untouched.
    bool EditLines(QWidget*, QStringList& lines, bool readOnly) override
    {
        linesShown.push_back(lines);
        if (readOnly || !linesAnswer)
            return false;
        lines = *linesAnswer;
        return true;
    }
    // Runs the dialog's scene instead of a user; Cancel without one.
    int RunDialog(QDialog& dialog) override { return runDialog ? runDialog(dialog) : 0; }

    // Logs the starting value, then replaces it only when an answer is set; on Cancel the value is
    // left as it was.
    template <class T> static bool Answer(std::vector<T>& starts, T& value, const std::optional<T>& answer)
    {
        starts.push_back(value);
        if (!answer)
            return false;
        value = *answer;
        return true;
    }
    std::vector<QString> variableStarts;
    std::optional<QString> variableAnswer;
    std::vector<TFontSpec> fontStarts;
    std::optional<TFontSpec> fontAnswer;
    bool fontDialog = false; // the program's own font dialog, for the test to answer
    std::vector<TColor> colorStarts;
    std::optional<TColor> colorAnswer;
    std::vector<QString> pictureStarts;
    std::optional<QString> pictureAnswer;
    std::vector<QStringList> linesShown;
    std::optional<QStringList> linesAnswer;
    std::function<int(QDialog&)> runDialog;
};

// $Exp.Moc (writable, 12.5), $Exp.Stan (read-only, 3), $Exp.Czas (writable date-time) and
// $Dev.U1 (writable, on the fake device).
class ScreenFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        system.Init();
        // The values list is cast to a dictionary; a missing list stops SetUp here, before any
        // variable is added.
        values = static_cast<TSlownik*>(system.FindList(kKindValuesList));
        ASSERT_NE(values, nullptr);
        // Ids 1, 2, 3 and 7 are the ones stored on the variables; Stan gets no flags, so it is
        // read-only.
        moc = AddVariable(*values, "Moc", 1, zfWritable);
        moc->Update(12.5);
        stan = AddVariable(*values, "Stan", 2, 0);
        stan->Update(3);
        czas = AddVariable(*values, "Czas", 3, zfWritable | zfDateTime);
        device = new FakeDevice;
        system.InsertAfter(device);
        u1 = AddVariable(*device, "U1", 7, zfWritable);
        u1->Update(230);
        // ScreenServices now points at this fixture's members, so TearDown must reset it before
        // they are destroyed.
        ScreenServices().system = &system;
        ScreenServices().prompts = &prompts;
        ScreenServices().clock = &clock;
    }
    void TearDown() override
    {
        // Windows are deleted while ScreenServices still points at the fixture's members, and only
        // then reset.
        for (QMdiSubWindow* w : area.subWindowList())
            delete w;
        ScreenServices() = TScreenServices{};
    }

    TZmiennaNum* AddVariable(TSlownik& dict, const char* name, int32_t id, uint32_t flags)
    {
        auto* v = new TZmiennaNum();
        v->SetName(name);
        v->id = id;
        // Both flags are first passed with 0 and then the requested ones with 1, so each variable
        // ends with just the flags asked for.
        v->SetFlags(zfWritable | zfDateTime, 0);
        v->SetFlags(flags, 1);
        dict.AddChild(v);
        return v;
    }

    TSystem system;
    TSlownik* values = nullptr;
    TZmiennaNum* moc = nullptr;
    TZmiennaNum* stan = nullptr;
    TZmiennaNum* czas = nullptr;
    FakeDevice* device = nullptr;
    TZmiennaNum* u1 = nullptr;
    ScriptedPrompts prompts;
    platform::ManualClock clock{46000.25};
    QMdiArea area;
};

} // namespace kalvero::test
