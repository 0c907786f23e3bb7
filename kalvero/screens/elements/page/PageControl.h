#pragma once
// The containers of a screen window: the page control, its pages (TPTabSheet) and panels.
#include <optional>

#include <QRect>
#include <QTabWidget>
#include <QWidget>

#include "kalvero/screens/ScreenColors.h"

namespace kalvero {

class TPTabSheet : public QWidget {
    Q_OBJECT
public:
    explicit TPTabSheet(QWidget* parent = nullptr);

    // The tab text; the page control shows it.
    QString Caption() const { return caption_; }
    void SetCaption(const QString& text);
    // 1 on the active page's tab, 0 on the others.
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    void tabShow() { SetImageIndex(1); }
    void tabHide() { SetImageIndex(0); }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QString caption_;
    int imageIndex_ = 0;
};

class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr);

    // Appends a page as the last tab; the active page stays.
    void AddPage(TPTabSheet* page);
    int PageCount() const { return count(); }
    TPTabSheet* Page(int index) const;
    TPTabSheet* ActivePage() const;
    // Shows the tab texts and images of the pages again.
    void RefreshTab(TPTabSheet* page);
    // Gives every hidden page the size of the page shown and places its aligned elements for
    // it: a hidden page is sized only when it is shown, and the file keeps the bounds its
    // elements have meanwhile.
    void FitHiddenPages();

    // Owner-drawn tabs: the active tab on light red (0x8080FF), the caption at 2, 2.
    bool OwnerDraw() const { return ownerDraw_; }
    void SetOwnerDraw(bool on);

    QString Hint;

    // The bounds the screens file keeps. The page control fills its window, so its size follows
    // the window and nothing reads the stored one back; it is kept as read (or as first stored)
    // so that a window moved, resized or maximised does not change the file.
    QRect StoredBounds() const;
    void SetStoredBounds(const QRect& r) { storedBounds_ = r; }

private:
    bool ownerDraw_ = false;
    mutable std::optional<QRect> storedBounds_;
};

class TPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent = nullptr);
    QString Caption;
    QString Hint;
    TColor Color = clBtnFace;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* e) override;
};

} // namespace kalvero
