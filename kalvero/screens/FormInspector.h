#pragma once
// TFormInspector ("Object Inspector"): lists the properties of a component and of the
// components it owns, and writes every accepted change to the live object at once. Screen
// elements, pages and the page control are listed from their class tables (the properties the
// screen file stores); any other object (the screen window, the table window) from its Qt
// properties.
#include <QDialog>
#include <QPointer>

class QComboBox;
class QTabBar;
class QTableWidget;

namespace kalvero {

class TFormInspector : public QDialog {
    Q_OBJECT
public:
    explicit TFormInspector(QWidget* owner = nullptr);

    // Lists the control and every component it owns (its child widgets) and shows the first.
    void Inspect(QObject* control);
    // Appends one component to the list.
    void AddComponent(QObject* control);
    // Lists the properties of the selected component.
    void ComboBox1Change();
    // Writes the text of data row r's value cell to its property; a refused text is put back.
    void ValueListEditor1Validate(int row);
    // The editor behind the ellipsis button of data row r.
    void ValueListEditor1EditButtonClick(int row);
    // Expands or collapses a class-typed data row.
    void ValueListEditor1MouseDown(int row);
    // Empties the picture of a picture row.
    void ClearPicture(int row);

    QComboBox* ComboBox1() const { return combo_; }
    QTableWidget* ValueListEditor1() const { return grid_; }

    enum EditStyle { esSimple, esEllipsis, esPickList };

private:
    QObject* Current() const;
    void AddRow(int at, const QString& key, const QString& value, int kind, const QStringList& picks,
                const QString& description);
    void SetCell(int row, const QString& text);
    // Shows every listed row's value as the object now holds it.
    void ShowValues();
    bool eventFilter(QObject* watched, QEvent* e) override;

    QComboBox* combo_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QTableWidget* grid_ = nullptr;
    bool filling_ = false;
};

} // namespace kalvero
