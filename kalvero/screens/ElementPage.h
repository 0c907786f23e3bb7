#pragma once
// One page of the element dialog ("Edycja"). A page lays out its fields once, fills them when
// the dialog is shown, checks every field on "OK" before anything is written (a refused field
// leaves the element as it was) and then writes back only the fields that were changed, so
// that "OK" on an untouched page leaves the element and the saved screens as they were.
//
// An element class names its page in its class table (ElementClass::dialogPage); the dialog's
// own modes without an element (folder, alignment, replace) have theirs in the dialog.
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

namespace kalvero {

class TDialogObiekt;

// What every field of a page shows, as taken when the page was filled.
class TShownFields {
public:
    // Remembers the fields under page.
    void Take(const QWidget& page);
    // True when the field shows something else now (or was not there when taken).
    bool Changed(const QObject* field) const;

private:
    std::map<const QObject*, QString> shown_;
};

class TDialogPage {
public:
    // name: the page's object name; formIndex: its place in the form's notebook, which
    // TDialogObiekt::PageIndex reports.
    TDialogPage(TDialogObiekt& dialog, const char* name, int formIndex)
        : dialog_(dialog), name_(name), formIndex_(formIndex)
    {
    }
    virtual ~TDialogPage() = default;
    TDialogPage(const TDialogPage&) = delete;
    TDialogPage& operator=(const TDialogPage&) = delete;

    const char* Name() const { return name_; }
    int FormIndex() const { return formIndex_; }

    // Lays out the fields on page, a widget with a grid layout; called once.
    virtual void Build(QWidget& page) = 0;
    // Fills the fields and remembers what each shows.
    void Show(const QWidget& page)
    {
        Fill();
        shown_.Take(page);
    }
    // The message of the first refused field (an empty one keeps the dialog open without a
    // message), or nothing when every field may be written.
    virtual std::optional<QString> Check() const { return std::nullopt; }
    // Writes back the changed fields.
    virtual void WriteBack() {}

protected:
    virtual void Fill() {}
    bool Changed(const QObject* field) const { return shown_.Changed(field); }

    TDialogObiekt& dialog_;

private:
    const char* name_;
    int formIndex_;
    TShownFields shown_;
};

// The page of one element of class W (QWidget for the pages that edit stored properties by
// name and so also serve components kept as read). Once the element is gone the page fills,
// checks and writes nothing.
template <class W> class TElementPageOf : public TDialogPage {
public:
    TElementPageOf(TDialogObiekt& dialog, const char* name, int formIndex, QWidget& element)
        : TDialogPage(dialog, name, formIndex), element_(&element)
    {
    }

    std::optional<QString> Check() const final
    {
        W* w = Element();
        return w ? CheckFields(*w) : std::nullopt;
    }
    void WriteBack() final
    {
        if (W* w = Element())
            WriteTo(*w);
    }

protected:
    virtual void FillFrom(W& w) = 0;
    virtual std::optional<QString> CheckFields(W&) const { return std::nullopt; }
    virtual void WriteTo(W& w) = 0;
    W* Element() const { return static_cast<W*>(element_.data()); }

private:
    void Fill() final
    {
        if (W* w = Element())
            FillFrom(*w);
    }
    QPointer<QWidget> element_;
};

using TPageMaker = std::function<std::unique_ptr<TDialogPage>(TDialogObiekt&, QWidget& element)>;

// The maker of page P for an element class's table.
template <class P> TPageMaker PageMaker()
{
    return [](TDialogObiekt& dialog, QWidget& element) -> std::unique_ptr<TDialogPage> {
        return std::make_unique<P>(dialog, element);
    };
}

} // namespace kalvero
