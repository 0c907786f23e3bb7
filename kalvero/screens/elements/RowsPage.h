#pragma once
// The page of the table and the trend in the element dialog ("ListValue"): the element's param
// text as key=value rows, with a menu to insert and delete rows and to pick a row's variable.
#include <QStringList>

#include "kalvero/screens/ElementPage.h"

class QTableWidget;

namespace kalvero {

class TRowsPage : public TElementPageOf<QWidget> {
public:
    void Build(QWidget& page) override;

    // "Wstaw wiersz", "Usuń wiersz" and "Zmienne..." on the current row.
    void InsertRow();
    void DeleteRow();
    void PickRowVariable();

protected:
    TRowsPage(TDialogObiekt& dialog, QWidget& element) : TElementPageOf(dialog, "ListValue", 8, element) {}
    void FillFrom(QWidget& el) override;
    void WriteTo(QWidget& el) override;
    // After changed rows were written.
    virtual void Written(QWidget&) {}
    // The rows as key=value lines.
    QStringList RowLines() const;

    QTableWidget* rows_ = nullptr;
    QStringList shownRows_;

private:
    // The line break of the element's param text, kept when the rows are written back.
    QString paramBreak_;
};

class TGridRowsPage : public TRowsPage {
public:
    TGridRowsPage(TDialogObiekt& dialog, QWidget& element) : TRowsPage(dialog, element) {}

protected:
    std::optional<QString> CheckFields(QWidget& el) const override;
};

class TChartRowsPage : public TRowsPage {
public:
    TChartRowsPage(TDialogObiekt& dialog, QWidget& element) : TRowsPage(dialog, element) {}

protected:
    void Written(QWidget& el) override;
};

} // namespace kalvero
