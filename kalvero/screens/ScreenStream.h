#pragma once
// The binary component streams that screen records are made of ("TPF0", then one component:
// class name, component name, property list, child list). This reader walks a stream without
// knowing the classes: it keeps what the main window needs of a record (the page control's
// Hint, its pages and their captions) and the record's bytes as read, so a window can write
// its record back unchanged.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
class ByteReader;
class ByteWriter;
} // namespace platform

namespace kalvero::screens {

// A damaged, truncated or too deeply nested stream.
class ScreenStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One component as the walker sees it: its names, the text properties asked for and its
// children.
struct StreamComponent {
    std::string className;
    std::string name;
    std::string hint;    // the Hint property as UTF-8 (empty when not stored)
    std::string caption; // the Caption property as UTF-8
    std::vector<StreamComponent> children;
};

// Reads one component stream at the reader's position; throws ScreenStreamError.
StreamComponent ReadComponentStream(platform::ByteReader& in);

// What a screen record held: the page control and its pages, in page order.
struct ScreenRecordInfo {
    StreamComponent pageControl;
    std::vector<StreamComponent> pages; // the page streams
};

// Reads one screen record: the page control's stream, then one stream per page it created.
// Throws ScreenStreamError; the reader's position is then undefined.
ScreenRecordInfo ReadScreenRecord(platform::ByteReader& in);

// Writes the record of a window that holds only empty pages: the page control
// "PageControl1" with its Hint and one "TPTabSheet" child per caption, then one stream per
// page. Texts are UTF-8.
void WriteEmptyScreenRecord(platform::ByteWriter& out, const std::string& hint,
                            const std::vector<std::string>& pageCaptions);

} // namespace kalvero::screens
