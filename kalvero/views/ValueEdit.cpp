/*
 * Helpers for the table window's cell editing. They turn editor text into the written value, write
 * it through the variable's owning dictionary, build a cell's hint and join a selection into text.
 * Each works only on its arguments and keeps no state between calls.
 */
#include "kalvero/views/ValueEdit.h"

#include "kalvero/model/Slownik.h"
#include "kalvero/model/Zmienna.h"
#include "platform/format/Format.h"

namespace kalvero {

std::string EditorValueText(std::string text)
{
    // Only the first comma changes: "1,5" becomes "1.5", and "1,2,3" becomes "1.2,3".
    if (const size_t comma = text.find(','); comma != std::string::npos)
        text[comma] = '.';
    return text;
}

TWriteResult WriteVariable(TZmienna& obj, const std::string& text)
{
    TWriteResult r;
    TSlownik* parent = obj.Parent();
    if (!parent)
        return r;
    // The dictionaries' messages fit the 100 characters the window gave them.
    const int status = parent->WriteParam(-obj.id, text.c_str(), r.message);
    // Only a status of 1 counts as written. Any other status leaves written false and keeps the
    // dictionary's message.
    r.written = status == 1;
    if (r.message.size() > 99)
        r.message.resize(99);
    return r;
}

std::string CellHint(TZmienna& obj)
{
    std::string hint = "(";
    if (TSlownik* parent = obj.Parent())
        hint += parent->Name();
    hint += ")";
    hint += obj.Description();
    // FormatDateTime may throw for the stamp, and the hint then keeps just the dictionary and
    // description.
    try {
        hint += platform::FormatDateTime("' 'hh:nn:ss", obj.TimeStamp());
    } catch (const std::exception&) {
        // A time stamp outside the calendar shows no time.
    }
    return hint;
}

std::string SelectionText(int top, int left, int bottom, int right,
                          const std::function<std::string(int row, int col)>& cell)
{
    std::string text;
    // For rows 0 to 1 and columns 0 to 1 this gives "a\tb\r\nc\td". When top exceeds bottom the
    // result is empty.
    for (int r = top; r <= bottom; ++r) {
        if (r > top)
            text += "\r\n";
        for (int c = left; c <= right; ++c) {
            if (c > left)
                text += '\t';
            text += cell(r, c);
        }
    }
    return text;
}

} // namespace kalvero
