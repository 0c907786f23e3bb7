#pragma once
// TOknoGl, the main window of the report program: its members (folders, the selected report and
// the generated one), the pages, the command frame (menus and two tool bars) and the Generate and
// busy states. It composes the parts that carry a concern of their own and hold their controls
// (the report tree, the template editor, the time range, the variable grid, the event filter
// lists, the generation and its outputs) and wires their commands; the dialogs see it only
// through the interfaces of RaportParts.h.
//
// Commands whose windows are not built yet (help) stand in the menus and tool bars, disabled,
// with a tooltip saying that they are not available yet.
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "raport/core/Generation.h"
#include "raport/core/Template.h"
#include "raport/ui/EventListsPart.h"
#include "raport/ui/RaportParts.h"
#include "raport/ui/ReportCommands.h"
#include "raport/ui/ReportGenerationPart.h"
#include "raport/ui/ReportTreePart.h"
#include "raport/ui/TemplateEditorPart.h"
#include "raport/ui/TimeRangePart.h"
#include "raport/ui/UiServices.h"
#include "raport/ui/VariableGrid.h"

class QAction;
class QDialog;
class QMenu;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidgetItem;

namespace raport::ui {

class TDlgAbout;
class TDlgAlarm;
class TDlgMode;

class TOknoGl : public QMainWindow,
                public RaportHost,
                public ReportNodes,
                public StartupHint,
                public GenerationWindow {
    Q_OBJECT
public:
    // Item data of a report node of the tree (a child of a group): its TRap.
    static constexpr int RoleTemplateFile = ReportTreePart::RoleTemplateFile;
    static constexpr int RoleDataDir = ReportTreePart::RoleDataDir;
    static constexpr int RoleImage = ReportTreePart::RoleImage;
    // Adds a report node under a group node, as the tree reader does.
    static QTreeWidgetItem* addReportNode(QTreeWidgetItem* group, const QString& name, const QString& templateFile,
                                          const QString& dataDir)
    {
        return ReportTreePart::addReportNode(group, name, templateFile, dataDir);
    }

    explicit TOknoGl(const RaportServices& services, QWidget* owner = nullptr);
    ~TOknoGl() override;
    // The windows created after this one, by their owner; none owned here but the about box.
    void attachWindows(TDM* dm, TDlgWykonuje* progress, TDlgAbout* about);

    // ---- members shared by the program's windows ----
    QString WorkDir;     // program folder with a trailing "/"; holds "~temp.db"
    QString ConfigDir;   // report configuration folder with a trailing "/"
    QString DataDir;     // data folder of the selected report
    QString NodeName, TemplatePath, NodeDataDir;
    int HintOff = 0;
    int ConfigMode = 0;
    bool TreeReady = false;
    bool TreeModified = false;
    bool TemplateModified = false;
    bool TemplateEditing = false;
    bool ReportSelected = false;
    // The report whose results the last generation left; the tree commands forget it.
    QTreeWidgetItem* GeneratedNode = nullptr;
    QTimer* SplashTimer = nullptr;
    QString BuildDate;
    QString ReportProjectFile; // RvProject1's project file

    // ---- operations ----
    void FormShow();
    void SplashTimerTick();
    void FormClick();
    // Koniec: the window closes, which offers a changed template for saving and writes a changed
    // tree; the program stays while either cannot be done.
    void BtnKoniecClick();
    // The end by a signal (a logout, `kill`): a running report is stopped, every box and dialog
    // closed unanswered, and the window closes asking nothing and saving nothing, so that every
    // table is closed as at a normal end.
    void EndWithoutAsking();
    void LockGenerate(bool lock);
    void SetBusy(bool busy);
    // Generate, run by the generation part.
    void BtnRaportClick()
    {
        if (!endSignalled_)
            generation_->generate();
    }
    ReportGenerationPart& generation() { return *generation_; }
    // Tabela: the results of the last generation in the modal table view; nothing unless their
    // report is the one selected.
    void BtnTabelaClick();
    QString BuildSummaryText() const;
    // Wykres: the chart view of the last generation, on the same terms.
    void BtnWykresClick();
    // Podgląd/Drukuj: the generated report (or the plain layout when another node is selected)
    // through the print options to the preview, a printer or a file.
    void BtnPodgladDrukujClick();
    // The event filter lists from the Alarm table of DataDir, every item checked.
    bool FillEventLists() { return lists_->fill(DataDir); }

    void SetConfigMode(int mode);
    void SetTemplateEditing(bool on);
    void EditSelectedTemplate();

    // ---- the report tree ("raport.drz" of a configuration folder) ----
    bool ReadReportTree(const QString& folder);
    // False (after telling the user) when the file could not be written.
    bool WriteReportTree(const QString& folder);
    // TemplatePath (a bare file name) is used by no other report; with `newNode` false the
    // selected report's own name is allowed.
    bool IsTemplateFileUnique(bool newNode) const;
    static void setNodeImage(QTreeWidgetItem* node, int image) { ReportTreePart::setNodeImage(node, image); }
    void NodeGrAddmClick();
    void NodeAddmClick();
    void NodeEditmClick();
    void TemplEditmClick();
    void NodeDelmClick();
    void BtnEditClick();
    void BtnKonfiguracjaClick();
    void OpcjeKonfigExecute();
    void OpcjeRaportExecute();
    void SpeedSciezkaClick();
    // The event viewer: the check button opens and closes it, the menu entry shows it.
    void BtnAlarmClick();
    void RaportZdarzeniaExecute();
    void ViewerClosed(QWidget* viewer);

    // ---- the template editor ----
    void ComboTypChange();
    void RadioCzasClick();
    void ModifyTempl();
    void CheckAAutoClick(QObject* sender) { editor_->autoClicked(0, sender); }
    void CheckAMinMaxClick() { editor_->limitOfferClicked(0); }
    // The variable grid's row dragged by its header, and its menu about to open.
    void StringGridPktRowMoved(int from, int to) { grid_->rowMoved(from, to); }
    void PopupMenuPopup() { grid_->menuAboutToShow(); }
    // "Zmienne...": the variable browser on the data folder's Variable table.
    void TabelaClick();

    // ---- start-up hint, about box, help ----
    void mShowClick();
    void OpcjePokazExecute();
    void Image1Click();
    // The selection handling of the report tree.
    void RapTreeClick();
    // A time parameter changed (pickers, period fields, interval list).
    void ChangeChange();

    // Templates: the file into the controls and back. False when the file was not read: the
    // editor is then cleared, and the user told unless the file could not be opened at all.
    bool LoadTemplate(const QString& path);
    // False (after telling the user) when nothing was written.
    bool SaveTemplate(const QString& path);
    // Whether the template's edits may leave the editor: there are none, "Tak" to the question
    // saved them, or "Nie" drops them. "Anuluj" and a save that failed keep them, and with them
    // the editor: the command that asked goes no further.
    bool templateEditsSettled();
    void ResetTemplate();
    int LoadNodeTemplate(const QString& fileName);
    static std::string CheckListToText(const QListWidget* list) { return EventListsPart::checkListToText(list); }
    static void CheckListFromText(QListWidget* list, std::string_view text)
    {
        EventListsPart::checkListFromText(list, text);
    }
    void BtnOtworzClick();
    void BtnZapiszClick();
    void BtnZapiszJakoClick();
    void BtnNowyClick();
    void TabSheet3Hide();

    // ---- what the generation part sees (GenerationWindow) ----
    bool readTimeRange(raport::TimeMs& start, raport::TimeMs& end, QString* error) const override;
    raport::ReportTemplate generationInput() const override;
    bool generateReleased() const override;
    void lockGenerate(bool lock) override { LockGenerate(lock); }
    void setBusy(bool busy) override { SetBusy(busy); }
    void generationEnded() override;
    void showViews(std::optional<bool> table, std::optional<bool> chart) override;


    // ---- what the dialogs see (RaportParts.h) ----
    QWidget* hostWindow() override { return this; }
    const RaportServices& services() const override { return services_; }
    void message(const QString& text, const QString& caption, MsgIcon icon) override;
    MsgResult ask(const QString& text, MsgResult defaultButton) override;
    int runModal(QDialog& d) override;
    QString selectFolder(QWidget* owner, const QString& initial, const QString& pattern,
                         const QString& title) override;
    const QString& programFolder() const override { return WorkDir; }
    const QString& configFolder() const override { return ConfigDir; }
    const QString& dataFolder() const override { return DataDir; }
    const QString& buildDate() const override { return BuildDate; }
    ReportNodes& reportNodes() override { return *this; }
    TemplateVariables& templateVariables() override { return *grid_; }
    TemplateEventLists& templateEventLists() override { return *lists_; }
    StartupHint& startupHint() override { return *this; }
    TDM* dataModule() override { return dm_; }
    TDlgWykonuje* progressWindow() override { return progress_; }
    QString nodeName() const override { return NodeName; }
    void setNodeName(const QString& name) override { NodeName = name; }
    QString nodeTemplateFile() const override { return TemplatePath; }
    void setNodeTemplateFile(const QString& file) override { TemplatePath = file; }
    QString nodeDataFolder() const override { return NodeDataDir; }
    void setNodeDataFolder(const QString& folder) override { NodeDataDir = folder; }
    bool isTemplateFileUnique(bool newNode) const override { return IsTemplateFileUnique(newNode); }
    int hintOff() const override { return HintOff; }
    void setHintOff(int off) override { HintOff = off; }

protected:
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // ---- the pages, the report page's header, menus and tool bars ----
    QTabWidget* PageControl1;
    QWidget* TabSheet1; // "RAPORT"
    QWidget* TabTyp;    // "Typ raportu"
    QWidget* TabSheet3; // "Parametry raportu"
    QWidget* TabWykres; // "Wykres"
    QWidget* TabZdarzenia;
    QWidget* TabOkresy; // "Okresy szczytów"

    QPlainTextEdit* Memo2; // the selected report's header, or its file and folder

    QToolBar *ToolBar1, *ToolBar2;
    QToolButton *BtnRaport, *BtnTabela, *BtnWykres, *BtnPodglad, *BtnAlarm, *BtnCfgDir;
    QToolButton *BtnKonfiguracja, *BtnEdit, *BtnNowy, *BtnOtworz, *BtnZapisz, *BtnZapiszJako;
    QAction *mSciezka, *mZmienne, *mNowy, *mOtworz, *mZapisz, *mZapiszJako, *mKoniec;
    QAction *mTrybRaport, *mTrybKonfig, *mPokaz;
    QAction *mGenerujrap, *mTabela, *mWykres, *mZdarzenia, *mPodglad;
    QAction *mOprogramie, *mPomoc, *mPodpowiedz, *mShowHidden;
    QMenu* RapTreeMnu;
    QAction *NodeGrAddm, *NodeAddm, *NodeEditm, *TemplEditm, *NodeDelm;
    QToolButton* Image1; // the logo in the top right corner: the about box

    void buildMenus();
    void buildToolBars();
    QWidget* buildReportPage();
    QWidget* buildTypePage();
    QWidget* buildParametersPage();
    QWidget* buildEventsPage();

    enum class ApplyMode { Load, Reset };
    void applyTemplate(const raport::ReportTemplate& t, ApplyMode mode);
    // The controls as a template; with `strict` false, numbers that do not convert give 0
    // instead of a message.
    bool templateFromControls(raport::ReportTemplate& t, bool strict);
    std::vector<raport::TemplateRow> gridRows() const { return grid_->rows(); }
    void applyTypeLayout(int type);
    void showTab(QWidget* page, bool visible);
    // The template editor's pages of the type besides "Typ raportu".
    void showTypeTabs(int type);
    raport::TemplateError loadTemplateFrom(const QString& path);
    bool saveTemplateTo(const QString& path, bool noteMarkKept);

    void buildTreeMenu();
    QTreeWidgetItem* selectedNode() const;
    // The generated report's results are gone: Generate again.
    void outputsGone();
    // `node` is the generated report and its run left results to view and print.
    bool hasResults(const QTreeWidgetItem* node) const;
    // The tree's selection as the report commands see it, and those commands set by it.
    ReportSelection currentSelection() const;
    void applyReportCommands();
    // A file read at start-up or with a new configuration folder that could not be used: told
    // at once once the window is shown, until then kept for FormShow.
    void tellFileProblem(const QString& text);

    RaportServices services_;
    TDM* dm_ = nullptr;
    TDlgWykonuje* progress_ = nullptr;
    TDlgAbout* about_ = nullptr;
    TDlgMode* mode_ = nullptr; // the start-up hint, from the first showing on
    QPointer<TDlgAlarm> viewer_; // the event viewer while it is open
    std::unique_ptr<ReportOutputs> outputs_;
    std::unique_ptr<ReportGenerationPart> generation_;
    std::unique_ptr<TemplateEditorPart> editor_;
    std::unique_ptr<EventListsPart> lists_;
    std::unique_ptr<TimeRangePart> time_;
    std::unique_ptr<ReportTreePart> tree_;
    std::unique_ptr<VariableGrid> grid_;
    bool shown_ = false;
    QStringList fileProblems_; // told by FormShow
    bool clickHandler_ = true;
    int loading_ = 0; // > 0 while controls are set from a template: no ChangeChange
    bool templateLoaded_ = false; // the selected report's template was read (reporting mode)
    bool ending_ = false;       // the window closes: what it held was settled
    bool endSignalled_ = false; // the program ends on a signal: nothing more is asked or saved
    bool busy_ = false;         // a report is being generated
    void finishEnd();
};

} // namespace raport::ui
