#include "kalvero/screens/Okno.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QVBoxLayout>

#include "kalvero/screens/ScreenStream.h"
#include "platform/binio/ByteStream.h"

namespace kalvero {

QPointer<TOkno> Okno;

namespace {

bool NameTaken(const QString& name, const TOkno* self)
{
    for (QWidget* w : QApplication::allWidgets())
        if (w != self && qobject_cast<TOkno*>(w) && w->objectName() == name)
            return true;
    return false;
}

QString FreeName(const QString& base, const TOkno* self)
{
    if (!NameTaken(base, self))
        return base;
    for (int i = 1;; ++i) {
        const QString name = QStringLiteral("%1_%2").arg(base).arg(i);
        if (!NameTaken(name, self))
            return name;
    }
}

bool ValidIdentifier(const QString& name)
{
    if (name.isEmpty() || !(name[0].isLetter() || name[0] == QLatin1Char('_')))
        return false;
    for (QChar c : name)
        if (c.unicode() > 127 || !(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    return true;
}

} // namespace

TOkno::TOkno(QMdiArea& area)
{
    setObjectName(FreeName(QStringLiteral("Okno"), this));
    setWindowTitle(QString::fromUtf8(kDefaultCaption));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(pages_);
    frame_ = area.addSubWindow(this);
    frame_->setAttribute(Qt::WA_DeleteOnClose);
    frame_->resize(480, 360);
    frame_->show();
    Okno = this;
}

TOkno::~TOkno() = default;

void TOkno::Obraz1Click()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet%1").arg(pages_->count() + 1));
    const int current = pages_->currentIndex();
    pages_->addTab(page, QStringLiteral("Obraz %1").arg(pages_->count()));
    if (current >= 0)
        pages_->setCurrentIndex(current);
    // A window read from a file keeps writing the record it was read from: its elements
    // matter more than a page added to it here.
}

void TOkno::FormShow(bool designState)
{
    // Binding the elements comes with the elements themselves.
    design_ = designState;
}

int TOkno::PageCount() const { return pages_->count(); }

QString TOkno::PageCaption(int index) const { return pages_->tabText(index); }

void TOkno::SaveToStream(platform::ByteWriter& out)
{
    if (storedRecord_) {
        out.bytes(storedRecord_->data(), storedRecord_->size());
        return;
    }
    std::vector<std::string> captions;
    for (int i = 0; i < pages_->count(); ++i)
        captions.push_back(pages_->tabText(i).toStdString());
    const std::string hint = (objectName() + QLatin1Char('\n') + windowTitle()).toStdString();
    screens::WriteEmptyScreenRecord(out, hint, captions);
}

void TOkno::LoadFromStream(platform::ByteReader& in)
{
    const size_t start = in.pos();
    platform::ByteReader walker = in;
    const screens::ScreenRecordInfo info = screens::ReadScreenRecord(walker);
    const size_t length = walker.pos() - start;
    std::vector<uint8_t> record(length);
    in.bytes(record.data(), length);

    for (const auto& page : info.pages) {
        auto* w = new QWidget;
        w->setObjectName(QString::fromStdString(page.name));
        pages_->addTab(w, QString::fromStdString(page.caption));
    }
    // Name and caption travel in the page control's Hint: "name\ncaption".
    QString hint = QString::fromStdString(info.pageControl.hint);
    const qsizetype lf = hint.indexOf(QLatin1Char('\n'));
    if (lf >= 0) {
        const QString name = hint.left(lf);
        hint = hint.mid(lf + 1);
        if (!name.isEmpty()) {
            // A name that cannot be taken keeps the window's own name and default caption.
            if (!ValidIdentifier(name) || NameTaken(name, this))
                hint.clear();
            else
                setObjectName(name);
        }
    }
    if (!hint.isEmpty())
        setWindowTitle(hint);
    storedRecord_ = std::move(record);
}

void TOkno::Free()
{
    if (frame_)
        delete frame_; // owns this window
    else
        delete this;
}

TOkno* ScreenWindowOf(QMdiSubWindow* frame)
{
    return frame ? qobject_cast<TOkno*>(frame->widget()) : nullptr;
}

} // namespace kalvero
