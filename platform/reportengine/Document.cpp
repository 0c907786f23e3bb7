/*
 * Factory functions that each build a Block of one kind and set only the members that kind reads,
 * moving the text, columns, rows or image in; every other member keeps its default, so a table's
 * style stays 9 points, not bold.
 */
#include "platform/reportengine/Document.h"

#include <utility>

namespace platform::reportengine {

Block Block::paragraph(QString text, TextStyle style, Align align)
{
    Block b;
    b.kind = Kind::Text;
    b.text = std::move(text);
    b.style = style;
    b.align = align;
    return b;
}

Block Block::table(std::vector<TableColumn> columns, std::vector<QStringList> rows)
{
    Block b;
    b.kind = Kind::Table;
    b.columns = std::move(columns);
    b.rows = std::move(rows);
    return b;
}

Block Block::picture(QByteArray svg, QSizeF size)
{
    Block b;
    b.kind = Kind::Picture;
    b.svg = std::move(svg);
    b.size = size;
    return b;
}

} // namespace platform::reportengine
