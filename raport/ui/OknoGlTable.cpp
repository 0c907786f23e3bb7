// The main window's Tabela command: builds the table view of the last generation, shows it
// modally and frees it.
#include "raport/ui/OknoGl.h"

#include "platform/ansi/Cp1250.h"
#include "raport/core/TableView.h"
#include "raport/core/WorkTable.h"
#include "raport/ui/OknoTab.h"
#include "raport/ui/UiTexts.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

#include <memory>

namespace raport::ui {

// Turns the rows of the last generation into the text the table window shows from its Podsumowanie
// button.
QString TOknoGl::BuildSummaryText() const { return QString::fromStdString(raport::BuildSummaryText(Rows)); }

void TOknoGl::BtnTabelaClick()
{
    delete OknoTab; // a window left over
    // The unique_ptr frees the new window on every return, whether Fill failed or the modal run
    // ended.
    std::unique_ptr<TOknoTab> w(new TOknoTab(services_, this));
    TableViewInput in;
    in.WorkDir = WorkDir;
    in.title = EditTitle->text();
    in.reportType = ComboTyp->currentIndex();
    in.grid = gridRows();
    in.rowRecords = Rows.Rows.size();
    in.editFormat = platform::utf8ToCp1250(EditFormat->text().toStdString());
    in.StartTime = StartTime;
    in.EndTime = EndTime;
    in.summary = BuildSummaryText();
    std::string error;
    if (!w->Fill(in, error)) {
        const int type = in.reportType;
        // For every other report type a failed fill is told as the work table file in WorkDir not
        // being made, and the generated node is forgotten.
        if (type != rtZmienne && type != rtZestawienie && type != rtNTabela) {
            message(QString::fromUtf8(raport::text::TempFileFailed.data(),
                                      static_cast<qsizetype>(raport::text::TempFileFailed.size())) +
                        WorkDir + QString::fromLatin1(raport::kWorkTableFile),
                    QString::fromUtf8(text::Blad.data(), static_cast<qsizetype>(text::Blad.size())), MsgIcon::Error);
            GeneratedNode = nullptr;
            LockGenerate(false);
        } else {
            // For these three types the reason Fill wrote into error is shown as it stands.
            message(QString::fromStdString(error),
                    QString::fromUtf8(text::Blad.data(), static_cast<qsizetype>(text::Blad.size())), MsgIcon::Error);
        }
        return;
    }
    // Runs the window modally; it is freed when this method returns.
    w->exec();
}

} // namespace raport::ui
