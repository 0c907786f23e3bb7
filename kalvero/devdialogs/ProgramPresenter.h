#pragma once
// What the device parameter dialog shows and does, without widgets: the devices that may have
// a parameter tree, the visible groups of the chosen one, the parameter lines of the chosen
// group, the value box and the status line, the writes and the two file commands. Everything
// goes through the parameter tree operations of the device (ParamName, ReadParam, WriteParam).
// Texts are the object model's (Windows-1250); the dialog converts them for its widgets.
#include <functional>
#include <string>
#include <vector>

#include "kalvero/devdialogs/ParamFile.h"

namespace kalvero {

class TSlownik;
class TZmienna;

// Whether the device box offers top-level objects of the kind.
bool HasParameterTree(int kind);

class TProgramPresenter {
public:
    struct TItem {
        std::string text;
        int index = 0; // group or parameter index
    };
    // What "Zastosuj" came to.
    enum class TApply { Nothing, Written, Refused, SaveFile, LoadFile };

    // The list of top-level objects, before Show.
    void SetObjects(TZmienna* first) { first_ = first; }

    // Showing the dialog: the device box filled, the current device (or the first) chosen.
    void Show();
    // The device box's line `row` chosen (-1 none): its visible groups.
    void ChooseDevice(int row);
    // The group box's line `row` chosen: the group read and its parameter lines. Also what
    // "Odśwież" runs, with the group still chosen.
    void ChooseGroup(int row);
    void Refresh() { ChooseGroup(groupRow_); }
    // The parameter line `row` chosen: the value box holds its value and pick list.
    void ChooseParam(int row);
    // "Zastosuj" with the value box's text: the write of the chosen line, or the file command
    // the text names when no line is chosen.
    TApply Apply(const std::string& valueText);

    // "DoPliku": the file's bytes for the shown group (values from the cache).
    std::string SaveFileBytes();
    // "ZPliku": writes the values of a file to the device. `progress` is told the status text
    // after every line. The summary text of the message box.
    std::string LoadFile(std::string_view bytes, const std::function<void(const std::string&)>& progress = {});

    const std::vector<TItem>& Devices() const { return devices_; }
    const std::vector<TItem>& Groups() const { return groups_; }
    const std::vector<TItem>& Lines() const { return lines_; }
    const std::vector<std::string>& ValueItems() const { return valueItems_; }
    const std::string& ValueText() const { return valueText_; }
    const std::string& Status() const { return status_; }
    int DeviceRow() const { return deviceRow_; }
    int GroupRow() const { return groupRow_; }
    int LineRow() const { return lineRow_; }
    TSlownik* CurrentDevice() const { return current_; }

private:
    // "%s\t%s  %s" of a parameter: name, value text and unit from the cache.
    std::string LineText(int index);
    // The text a value write sends: the first comma a point.
    static std::string WriteText(std::string text);
    // The text is a number, or an entry of the parameter's pick list.
    bool AcceptedText(int index, const std::string& text);

    TZmienna* first_ = nullptr;
    TSlownik* current_ = nullptr;
    std::vector<TSlownik*> deviceObjects_;
    std::vector<TItem> devices_, groups_, lines_;
    std::vector<std::string> valueItems_;
    std::string valueText_, status_;
    int deviceRow_ = -1, groupRow_ = -1, lineRow_ = -1;
};

} // namespace kalvero
