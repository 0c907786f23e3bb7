#pragma once
// The element dialog's own pages, used without an element: the empty page, the configuration
// folder chooser (mode 5), the alignment of a multi-selection (12) and "Zamień" (14). Their
// "OK" writes what they show into the dialog's fields for the caller.
#include "kalvero/screens/ElementPage.h"

class QGroupBox;
class QLineEdit;
class QTimer;
class QTreeView;

namespace kalvero {

class TEmptyPage : public TDialogPage {
public:
    explicit TEmptyPage(TDialogObiekt& dialog) : TDialogPage(dialog, "Pusta", 0) {}
    void Build(QWidget&) override {}
};

class TFolderPage : public TDialogPage {
public:
    explicit TFolderPage(TDialogObiekt& dialog) : TDialogPage(dialog, "Katalog", 5) {}
    void Build(QWidget& page) override;
    void WriteBack() override;

protected:
    void Fill() override;

private:
    // Opens the tree down to the configuration folder, selects it and scrolls it to the middle.
    void Reveal();

    QLineEdit* folder_ = nullptr;
    QTreeView* tree_ = nullptr;
    QTimer* revealLater_ = nullptr;
    bool revealing_ = false;
    bool moving_ = false; // Reveal itself opens and scrolls the tree
};

class TAlignPage : public TDialogPage {
public:
    explicit TAlignPage(TDialogObiekt& dialog) : TDialogPage(dialog, "AlignSize", 9) {}
    void Build(QWidget& page) override;
    void WriteBack() override;

private:
    QGroupBox* horizontal_ = nullptr;
    QGroupBox* vertical_ = nullptr;
};

class TReplacePage : public TDialogPage {
public:
    explicit TReplacePage(TDialogObiekt& dialog) : TDialogPage(dialog, "Zamien", 11) {}
    void Build(QWidget& page) override;
    void WriteBack() override;

private:
    QLineEdit* find_ = nullptr;
    QLineEdit* replace_ = nullptr;
};

} // namespace kalvero
