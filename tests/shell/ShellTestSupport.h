#pragma once
// Shared helpers of the shell tests: temporary folders, desktop services that tests answer, and
// shell parts that record what the main window asks of them.
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>
#include <QStringList>

#include "kalvero/archive/DataModule.h"
#include "kalvero/frame/ShellParts.h"
#include "kalvero/frame/ShellServices.h"
#include "kalvero/model/Zmienna.h"
#include "kalvero/screens/ScreenPart.h"

#include "tests/support/TempDir.h"

namespace kalvero {
class TMainForm;
}

namespace kalvero::test {

// A fresh folder under the build tree, removed with the object.
class TempFolder : public test_support::TempDir {
public:
    TempFolder()
        : test_support::TempDir("tmp", std::string(KALVERO_BINARY_DIR) + "/tests/shell")
        , path_(test_support::TempDir::path().string())
    {
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    QString qpath() const { return QString::fromStdString(path_); }

private:
    std::string path_;
};

struct ShownMessage {
    QString title;
    QString text;
    MsgIcon icon;
    MsgButtons buttons;
};

// Records every box and answers with the queued results (mrOk, then the first button, when
// the queue is empty).
class FakeMessages final : public TMessageService {
public:
    int Show(QWidget*, const QString& title, const QString& text, MsgIcon icon, MsgButtons buttons) override
    {
        shown.push_back({title, text, icon, buttons});
        if (onShow)
            onShow(shown.back());
        if (!answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        // Unanswered, a box takes its default button.
        switch (buttons) {
        case MsgButtons::YesNo: return mrYes;
        case MsgButtons::YesNoCancel:
        case MsgButtons::YesNoDefaultNo: return mrNo;
        default: return mrOk;
        }
    }
    std::vector<ShownMessage> shown;
    std::deque<int> answers;
    // Runs while the box is "on screen", before it is answered.
    std::function<void(const ShownMessage&)> onShow;
};

// Runs a modal dialog by calling `onExec` with it (the test plays the user) and returns
// `result`; the dialog is never shown.
class FakeDialogs final : public TDialogRunner {
public:
    int Exec(QDialog& dialog) override
    {
        ++runs;
        if (onExec)
            onExec(dialog);
        return result;
    }
    std::function<void(QDialog&)> onExec;
    int result = QDialog::Accepted;
    int runs = 0;
};

// Answers each choice with the next queued folder (Cancel when the queue is empty or the
// folder text is empty) and records the calls.
class FakeFolders final : public TFolderChooser {
public:
    std::optional<QString> Choose(QWidget*, const QString& caption, const QString& start) override
    {
        captions.push_back(caption);
        starts.push_back(start);
        if (answers.empty())
            return std::nullopt;
        const QString a = answers.front();
        answers.pop_front();
        if (a.isEmpty())
            return std::nullopt;
        return a;
    }
    std::deque<QString> answers;
    std::vector<QString> captions;
    std::vector<QString> starts;
};

class FakeProcesses final : public TProcessStarter {
public:
    bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingFolder) override
    {
        programs.push_back(program);
        this->arguments.push_back(arguments);
        folders.push_back(workingFolder);
        return succeed;
    }
    bool succeed = true;
    std::vector<QString> programs;
    std::vector<QStringList> arguments;
    std::vector<QString> folders;
};

// The main window's parts as tests see them: a real event log and data folder (TDM1), real
// screen windows, and a trace of every call of the other parts, in order.
class RecordingParts : public TDataPart,
                       public TAlarmPart,
                       public TLinkPart,
                       public TViewPart,
                       public THarmonicsPart,
                       public TConfigEditorPart,
                       public TProgramDialogPart,
                       public TPortDialogPart,
                       public TWebPart,
                       public THelpPart {
public:
    explicit RecordingParts(const platform::Clock& clock) : dm(clock) {}

    // Only the parts the main window cannot do without.
    TShellParts RequiredParts()
    {
        TShellParts parts;
        parts.data = this;
        parts.alarms = this;
        parts.links = this;
        parts.screens = &screens;
        return parts;
    }
    // Every part: this one stands in for all but the screens.
    TShellParts Parts()
    {
        TShellParts parts = RequiredParts();
        parts.views = this;
        parts.harmonics = this;
        parts.configEditor = this;
        parts.programDialog = this;
        parts.portDialog = this;
        parts.web = this;
        parts.help = this;
        return parts;
    }
    // The view windows become MDI children of this window.
    void Attach(TMainForm& main);

    std::vector<std::string> calls;
    std::function<void(const std::string&)> onCall;

    void Note(std::string call)
    {
        if (onCall)
            onCall(call);
        calls.push_back(std::move(call));
    }
    // The calls whose text starts with prefix, in order.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }
    bool Called(const std::string& call) const
    {
        for (const auto& c : calls)
            if (c == call)
                return true;
        return false;
    }
    // Position of the first call equal to `call`, or -1.
    int IndexOf(const std::string& call) const
    {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == call)
                return static_cast<int>(i);
        return -1;
    }
    bool EventsOpen() const { return dm.EventsOpen(); }

    std::string OpenEvents(const std::filesystem::path& folder) override
    {
        Note("OpenEvents");
        return dm.OpenEvents(folder);
    }
    void LogEvent(int id, std::string_view user, std::string_view description) override
    {
        Note("LogEvent " + std::to_string(id) + " " + std::string(user));
        dm.LogEvent(id, user, description);
    }
    void PrepareTables(const std::filesystem::path& dataFolder) override
    {
        Note("PrepareTables " + dataFolder.filename().string());
        dm.PrepareDataFolder(dataFolder);
    }
    void CloseTables() override
    {
        Note("CloseTables");
        dm.CloseTables();
    }
    void RebuildVariableTable() override { Note("RebuildVariableTable"); }
    void RebuildAlarmTable() override { Note("RebuildAlarmTable"); }
    void WriteArchive(double) override { Note("WriteArchive"); }
    void DispatchEvents(double) override { Note("DispatchEvents"); }
    void PollDdeClientLinks(double) override { Note("PollDdeClientLinks"); }
    void ShowArchiveInfo() override { Note("ShowArchiveInfo"); }
    void ShowEvents() override { Note("ShowEvents"); }
    void CloseAlarmPopup() override { Note("CloseAlarmPopup"); }
    void CreateDdeServer() override
    {
        Note("CreateDdeServer");
        dde = true;
    }
    bool HasDdeServer() const override { return dde; }
    void DdeStart() override { Note("DdeStart"); }
    void DdeStop() override { Note("DdeStop"); }
    void DdeFreeItems() override { Note("DdeFreeItems"); }
    void FreeDdeServer() override { Note("FreeDdeServer"); }
    void OpenDdeClientLinks() override { Note("OpenDdeClientLinks"); }
    void CloseDdeClientLinks() override { Note("CloseDdeClientLinks"); }
    std::string StartTcpServer(std::string_view port) override
    {
        Note("StartTcpServer " + std::string(port));
        return {};
    }
    void OpenTcpClients() override { Note("OpenTcpClients"); }
    void CloseTcpClients() override { Note("CloseTcpClients"); }
    QWidget* CreateAlarmWindow() override;
    void ShowAlarmWindow() override { Note("ShowAlarmWindow"); }
    void AlarmWindowReopenTables(QWidget*) override { Note("AlarmWindowReopenTables"); }
    QWidget* CreateTrendWindow() override;
    QWidget* CreateTableWindow() override;
    void RebuildTableWindow(QWidget*) override { Note("RebuildTableWindow"); }
    void RebuildTrendWindow(QWidget*) override { Note("RebuildTrendWindow"); }
    void SaveTable(QWidget*) override { Note("SaveTable"); }
    void ShowHarmonics(TZmienna* first) override { Note(std::string("ShowHarmonics ") + (first ? first->Name() : "")); }
    void ShowStudio() override { Note("ShowStudio"); }
    void ShowProgramDialog(TZmienna* first) override
    {
        Note(std::string("ShowProgramDialog ") + (first ? first->Name() : ""));
    }
    void ShowPortDialog() override { Note("ShowPortDialog"); }
    void ShowWebSettings() override { Note("ShowWebSettings"); }
    void ShowHelp() override { Note("ShowHelp"); }

    bool dde = false;
    TDM1 dm;
    TScreenWindowsPart screens;

private:
    TMainForm* main_ = nullptr;
};

} // namespace kalvero::test
